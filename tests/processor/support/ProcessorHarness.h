#pragma once

#include "processor/ParameterGesture.h"
#include "processor/ZBProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Drives a ZBProcessor as a host does: sets its buses, prepares it, changes parameters and feeds blocks.
namespace harness
{
using Set = juce::AudioChannelSet;

inline juce::AudioProcessor::BusesLayout layoutOf (const Set& main, const Set& link = Set::disabled())
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (main);
    layout.inputBuses.add (link);
    layout.outputBuses.add (main);
    return layout;
}

inline void prepare (ZBProcessor& processor, const Set& main, const Set& link = Set::disabled(),
                     double sampleRate = 48000.0, int blockSize = 512)
{
    ASSERT_TRUE (processor.setBusesLayout (layoutOf (main, link)));
    processor.prepareToPlay (sampleRate, blockSize);
}

// Sets a parameter by plain value, as a host gesture.
inline void setPlain (ZBProcessor& processor, const juce::String& id, float plain)
{
    auto* parameter = processor.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    zbparams::setAsGesture (*parameter, parameter->convertTo0to1 (plain));
}

// Sets the same plain value on both units, e.g. forBoth (p, "ratio", 5).
inline void forBoth (ZBProcessor& processor, const juce::String& suffix, float plain)
{
    setPlain (processor, "a_" + suffix, plain);
    setPlain (processor, "b_" + suffix, plain);
}

inline void fillSine (juce::AudioBuffer<float>& buffer, int channel, float amplitude, double cyclesPerSample)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (channel, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * cyclesPerSample * i));
}

inline void fillNoise (juce::AudioBuffer<float>& buffer, int channel, float amplitude, int seed)
{
    juce::Random random (seed);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (channel, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
}

struct Meters
{
    float grA = 0, grB = 0;
    int ledA = 0, ledB = 0;
};

// Processes the buffer in place in host blocks of blockSize samples; returns what each block published.
inline std::vector<Meters> processInBlocks (ZBProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize)
{
    std::vector<Meters> published;
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int length = std::min (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        processor.processBlock (block, midi);
        published.push_back ({ processor.channels[0].grMeter.load(), processor.channels[1].grMeter.load(),
                               processor.channels[0].colourLed.load(), processor.channels[1].colourLed.load() });
    }
    return published;
}

inline bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    if (a.getNumSamples() != b.getNumSamples())
        return false;
    for (int i = 0; i < a.getNumSamples(); ++i)
        if (a.getSample (channel, i) != b.getSample (channel, i))
            return false;
    return true;
}
} // namespace harness
