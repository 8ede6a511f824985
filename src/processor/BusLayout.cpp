#include "processor/ZBProcessor.h"

#include <algorithm>

namespace
{
bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}

} // namespace

bool ZBProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainSet = layouts.getMainInputChannelSet();
    if (mainSet != layouts.getMainOutputChannelSet() || ! isMonoOrStereo (mainSet))
        return false;

    const auto linkSet = layouts.getChannelSet (true, 1);
    return linkSet.isDisabled() || isMonoOrStereo (linkSet);
}

void ZBProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    preparedChannels = std::max (1, getBusCount (true) > 0 ? getChannelCountOfBus (true, 0) : 0);

    // A host announcing no block size still gets buffers of one sample, so slicing always advances.
    preparedBlockSize = std::max (1, maximumExpectedSamplesPerBlock);

    // One 2x half-band IIR stage at maximum quality; the fractional latency is rounded when reported, not compensated.
    oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
        (size_t) preparedChannels, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    mainOversampling.prepare (preparedChannels, preparedBlockSize);
    linkOversampling.prepare (2, preparedBlockSize);

    // The framework tells the host only when the value actually changes.
    setLatencySamples (juce::roundToInt (oversampler->getLatencyInSamples()));

    // The bypassed signal is delayed by what the host compensates, whatever that is.
    constexpr double kBypassFadeSeconds = 0.01;
    bypass.prepare (preparedChannels, getLatencySamples(), preparedBlockSize, juce::roundToInt (kBypassFadeSeconds * sampleRate));

    for (auto& unit : channels)
        unit.reset (2.0 * sampleRate);

    // A host sends the plug-in's edits back within a second of audio.
    echoWindow.store ((uint32_t) sampleRate, std::memory_order_relaxed);
    openHostLink();
}
