#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <string>

namespace zbrender
{
// The frames an input file really holds, as far as its header and its size tell: a WAV whose data size is
// unknown (0xFFFFFFFF, as a streamed file has it) holds what follows its header, a WAV or AIFF cut short
// holds what is left, a FLAC file what its frames decode to. `note` says why, when it differs from what
// the reader believed (lengthInSamples); empty otherwise.
struct PresentLength
{
    juce::int64 frames = 0;
    std::string note;
};

PresentLength presentLength (const juce::File& file, const juce::AudioFormatReader& reader);

// What in a WAV file's chunks the framework's reader would mishandle, as a clause ("it has 9 channels..."),
// or empty: a chunk other than the data that claims more bytes than the file holds (the reader allocates and
// walks what it claims), and more than two channels (it builds their layout with undefined behaviour).
std::string wavHeaderFault (const juce::File& file);
} // namespace zbrender
