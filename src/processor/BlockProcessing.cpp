#include "processor/ZBProcessor.h"
#include "processor/ParameterTable.h"

#include "engine/UnitBlock.h"
#include "engine/UnitRest.h"

#include <algorithm>

zbs::ChannelSettings ZBProcessor::readUnit (int unit) const
{
    const auto& values = unitValues[unit == 0 ? 0 : 1];
    zbs::ChannelSettings s;
    for (size_t k = 0; k < values.size(); ++k)
        zbparams::kUnitParameters[k].land (s, values[k]->load());
    return s;
}

ZBProcessor::LinkSource ZBProcessor::linkSourceFor (int cables, const juce::AudioBuffer<float>& buffer) const
{
    if (cables == 0)
        return LinkSource::otherUnit;

    if (cables != 2 || getBusCount (true) < 2)
        return LinkSource::none;

    // A disabled "Link In", or a buffer that does not carry its channels, leaves the link inputs silent.
    const int count = getChannelCountOfBus (true, 1);
    const bool present = count > 0 && getChannelIndexInProcessBlockBuffer (true, 1, count - 1) < buffer.getNumChannels();
    return present ? LinkSource::sidechain : LinkSource::none;
}

void ZBProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processMain (buffer, false);
}

void ZBProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processMain (buffer, true);
}

void ZBProcessor::processMain (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    juce::ScopedNoDenormals noDenormals;
    audioThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
    applyLinkWorkOnAudioThread();
    announceRestoredValues();

    const int n = buffer.getNumSamples();
    const int mainChannels = getBusCount (true) > 0 ? getChannelCountOfBus (true, 0) : 0;
    const int nCh = std::min ({ preparedChannels, mainChannels, buffer.getNumChannels() });
    if (n <= 0 || nCh <= 0)
        return;

    audioClock.fetch_add ((uint32_t) n, std::memory_order_relaxed);

    // Settings are sampled once per host block; both units follow them even when B has no channel.
    channels[0].configure (readUnit (0));
    channels[1].configure (readUnit (1));

    const auto source = linkSourceFor ((int) cablesValue->load(), buffer);

    // Silence into a plug-in at rest comes out as the same silence, which is already in the buffer.
    if (restsOnSilence (buffer, n, nCh, source, bypassed))
    {
        rest.passResting (channels[0], channels[1]);
    }
    else
    {
        // The oversamplers hold at most the prepared block size, so a longer block goes through in pieces.
        // The units run in bypass too: their state follows the signal, so switching back is as clean as switching off.
        for (int start = 0; start < n; start += preparedBlockSize)
        {
            const int length = std::min (preparedBlockSize, n - start);
            float* main[] { buffer.getWritePointer (0, start), nCh > 1 ? buffer.getWritePointer (1, start) : nullptr };
            bypass.capture (main, nCh, length);
            processSlice (buffer, start, length, nCh, source);
            bypass.mix (main, nCh, length, bypassed);
        }
    }

    // A non-finite input sample must not silence the units for good: reset the ones it reached, and the
    // oversampling filters, whose carried-over samples would bring it into the next block.
    const bool recoveredA = channels[0].recoverIfNonFinite();
    const bool recoveredB = channels[1].recoverIfNonFinite();
    if (recoveredA || recoveredB)
    {
        mainOversampling.reset();
        linkOversampling.reset();
    }
    channels[0].publishMeters();
    channels[1].publishMeters();
}

void ZBProcessor::processSlice (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, int numChannels,
                                LinkSource source)
{
    const float* scL = nullptr;
    const float* scR = nullptr;

    if (source == LinkSource::sidechain)
    {
        const int first = getChannelIndexInProcessBlockBuffer (true, 1, 0);
        const int second = getChannelCountOfBus (true, 1) > 1 ? first + 1 : first; // a mono sidechain feeds both units

        const float* link[] { buffer.getReadPointer (first, startSample), buffer.getReadPointer (second, startSample) };
        linkOversampling.processUp (link, 2, numSamples);
        scL = linkOversampling.upsampled (0);
        scR = linkOversampling.upsampled (1);
    }

    float* main[] { buffer.getWritePointer (0, startSample), numChannels > 1 ? buffer.getWritePointer (1, startSample) : nullptr };
    mainOversampling.processUp (main, numChannels, numSamples);
    float* upL = mainOversampling.upsampled (0);
    float* upR = numChannels > 1 ? mainOversampling.upsampled (1) : nullptr;

    // Both detector signals of a sample exist before either unit computes its output; the units'
    // output mix feeds the downsampler as it goes.
    const auto down = mainOversampling.beginDown (main, numChannels);
    zbs::runUnits (channels[0], channels[1],
                   zbs::UnitStreams<float> { upL, upR, routeOf (source), scL, scR, 2 * (size_t) numSamples, down, &rest });
    mainOversampling.endDown (numChannels);
}

zbs::LinkRoute ZBProcessor::routeOf (LinkSource source)
{
    return source == LinkSource::otherUnit   ? zbs::LinkRoute::crossed
           : source == LinkSource::sidechain ? zbs::LinkRoute::external
                                             : zbs::LinkRoute::none;
}

bool ZBProcessor::restsOnSilence (const juce::AudioBuffer<float>& buffer, int numSamples, int numChannels, LinkSource source,
                                  bool bypassed) const
{
    // Music is told at its first sample, before the units' state is compared.
    for (int c = 0; c < numChannels; ++c)
        if (! zbs::silent (buffer.getReadPointer (c), (size_t) numSamples))
            return false;

    if (! rest.holds (channels[0], channels[1], routeOf (source), numChannels > 1) || ! mainOversampling.restsOnSilence()
        || ! bypass.restsOnSilence (bypassed))
        return false;

    if (source != LinkSource::sidechain)
        return true;

    const int first = getChannelIndexInProcessBlockBuffer (true, 1, 0);
    const int last = first + getChannelCountOfBus (true, 1) - 1;
    for (int c = first; c <= last; ++c)
        if (! zbs::silent (buffer.getReadPointer (c), (size_t) numSamples))
            return false;
    return linkOversampling.restsOnSilence();
}
