#pragma once

#include "SteppedTone.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace zbtest
{

// Loads the first plug-in the format finds for an identifier (a bundle path or a URI).
inline std::unique_ptr<juce::AudioPluginInstance> loadPlugin (juce::AudioPluginFormat& format, const juce::String& identifier,
                                                              double sampleRate, int blockSize, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, identifier);

    if (found.isEmpty())
    {
        error = "no plug-in found for " + identifier;
        return nullptr;
    }

    return format.createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);
}

// Plays the stepped tone through the plug-in's main bus as a host would, block by block, and
// returns the plug-in's main outputs.
inline juce::AudioBuffer<float> playSteppedTone (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize, int numBlocks)
{
    plugin.prepareToPlay (sampleRate, blockSize);

    const auto numSamples = blockSize * numBlocks;
    const auto tone = steppedTone (sampleRate, (size_t) numSamples);
    const auto numChannels = std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::AudioBuffer<float> output (plugin.getMainBusNumOutputChannels(), numSamples);
    juce::MidiBuffer midi;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        block.clear();

        for (int c = 0; c < std::min (2, plugin.getMainBusNumInputChannels()); ++c)
            block.copyFrom (c, 0, tone[(size_t) c].data() + start, blockSize);

        plugin.processBlock (block, midi);

        for (int c = 0; c < output.getNumChannels(); ++c)
            output.copyFrom (c, start, block, c, 0, blockSize);
    }

    plugin.releaseResources();
    return output;
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;

    return true;
}

} // namespace zbtest
