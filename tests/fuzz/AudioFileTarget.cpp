#include "FuzzTargets.h"

#include "presets/TemporaryHome.h"
#include "render/AudioFiles.h"
#include "render/RenderError.h"

#include <iostream>

namespace zbfuzz
{
std::string audioFile (const uint8_t* data, size_t size)
{
    static TemporaryHome home;
    const auto file = home.work.getChildFile ("input.wav");
    if (! file.replaceWithData (data, size))
        return "the input file could not be written";

    // The renderer's warnings about headers are expected here; they would only flood the fuzzer's output.
    auto* const errorOutput = std::cerr.rdbuf (nullptr);
    std::unique_ptr<juce::AudioFormatReader> reader;
    try
    {
        reader = zbrender::openAudioInput (file, "input");
    }
    catch (const zbrender::RenderError&)
    {
    }
    std::cerr.rdbuf (errorOutput);
    std::cerr.clear();
    if (reader == nullptr)
        return {};

    const auto length = reader->lengthInSamples;
    const auto bytesPerFrame = (juce::int64) (reader->numChannels * reader->bitsPerSample / 8);
    if (length < 0)
        return "a negative length: " + std::to_string (length);
    if (reader->getFormatName() != "FLAC file" && bytesPerFrame > 0 && length > (juce::int64) size / bytesPerFrame)
        return "the reader claims " + std::to_string (length) + " frames of " + std::to_string (bytesPerFrame)
             + " bytes in a file of " + std::to_string (size) + " bytes";

    // Read as the renderer does, block by block (the first million frames: enough to meet every header's data).
    juce::AudioBuffer<float> block ((int) reader->numChannels, 4096);
    for (juce::int64 position = 0; position < std::min<juce::int64> (length, 1 << 20); position += block.getNumSamples())
        reader->read (&block, 0, (int) std::min<juce::int64> (block.getNumSamples(), length - position), position, true, true);
    return {};
}
} // namespace zbfuzz
