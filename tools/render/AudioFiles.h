#pragma once

#include "render/Interruption.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace zbrender
{
// Opens a mono or stereo WAV, AIFF or FLAC file; throws RenderError naming `role` ("input",
// "sidechain") when the file is missing, unreadable or has another channel count.
std::unique_ptr<juce::AudioFormatReader> openAudioInput (const juce::File& file, const juce::String& role);

// The rendered file. Samples go to a temporary file beside the target, which commit() checks and moves
// into place; without a commit (an error, or an interrupting signal) the target stays as it was and the
// temporary file is removed.
class AudioOutput
{
public:
    // Throws RenderError when the target cannot be written in this format and depth, or is one of `inputs`.
    AudioOutput (const juce::File& target, double sampleRate, int numChannels, int bitsPerSample,
                 const juce::Array<juce::File>& inputs);

    void write (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples);
    void commit (juce::int64 expectedSamples);

private:
    juce::File target;
    RemovedOnInterrupt interruption; // outlives the temporary file, so no signal finds it unguarded
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::FileOutputStream* stream = nullptr; // owned by the writer
};
} // namespace zbrender
