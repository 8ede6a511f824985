#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using harness::Set;

namespace
{
struct LayoutCase
{
    const char* name;
    Set input, output, link;
    bool withLinkBus;
    bool accepted;
};

const LayoutCase kLayouts[] = {
    { "mono", Set::mono(), Set::mono(), Set::disabled(), true, true },
    { "stereo", Set::stereo(), Set::stereo(), Set::disabled(), true, true },
    { "mono with mono Link In", Set::mono(), Set::mono(), Set::mono(), true, true },
    { "mono with stereo Link In", Set::mono(), Set::mono(), Set::stereo(), true, true },
    { "stereo with mono Link In", Set::stereo(), Set::stereo(), Set::mono(), true, true },
    { "stereo with stereo Link In", Set::stereo(), Set::stereo(), Set::stereo(), true, true },
    { "stereo without a Link In bus", Set::stereo(), Set::stereo(), Set::disabled(), false, true },
    { "mono in, stereo out", Set::mono(), Set::stereo(), Set::disabled(), true, false },
    { "stereo in, mono out", Set::stereo(), Set::mono(), Set::disabled(), true, false },
    { "5.1", Set::create5point1(), Set::create5point1(), Set::disabled(), true, false },
    { "main bus disabled", Set::disabled(), Set::disabled(), Set::stereo(), true, false },
    { "stereo in, no output", Set::stereo(), Set::disabled(), Set::disabled(), true, false },
    { "three-channel Link In", Set::stereo(), Set::stereo(), Set::createLCR(), true, false },
    { "5.1 Link In", Set::mono(), Set::mono(), Set::create5point1(), true, false },
};

struct LatencyCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++notifications;
    }

    int notifications = 0;
};
} // namespace

TEST (BusLayout, AcceptsOnlyMatchingMonoOrStereoMainBusesAndAMonoOrStereoLinkIn)
{
    ZBProcessor processor;
    for (const auto& c : kLayouts)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        if (c.withLinkBus)
            layout.inputBuses.add (c.link);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted) << c.name;

        // The framework's own layout change defers to the same check.
        if (c.withLinkBus)
        {
            EXPECT_EQ (processor.setBusesLayout (layout), c.accepted) << c.name;
        }
    }
}

TEST (BusLayout, LatencyIsReportedOnceAndDoesNotDependOnRateOrBlockSize)
{
    ZBProcessor processor;
    LatencyCounter counter;
    processor.addListener (&counter);
    EXPECT_EQ (processor.getLatencySamples(), 0);

    processor.prepareToPlay (48000.0, 512);
    const int latency = processor.getLatencySamples();
    EXPECT_GT (latency, 0);
    EXPECT_EQ (counter.notifications, 1);

    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int block : { 1, 64, 512, 8192 })
        {
            processor.prepareToPlay (rate, block);
            EXPECT_EQ (processor.getLatencySamples(), latency) << rate << " Hz, block " << block;
        }

    harness::prepare (processor, Set::mono());
    EXPECT_EQ (processor.getLatencySamples(), latency);
    EXPECT_EQ (counter.notifications, 1);
    processor.removeListener (&counter);
}

TEST (BusLayout, PreparingAgainStartsFromSilenceWithFreshUnits)
{
    juce::AudioBuffer<float> history (2, 4000), probe (2, 2048);
    harness::fillSine (history, 0, 0.9f, 0.01);
    harness::fillNoise (history, 1, 0.8f, 1);
    harness::fillNoise (probe, 0, 0.5f, 2);
    harness::fillSine (probe, 1, 0.7f, 0.003);

    ZBProcessor used, fresh;
    used.prepareToPlay (48000.0, 512);
    harness::processInBlocks (used, history, 512);
    used.prepareToPlay (48000.0, 512);
    fresh.prepareToPlay (48000.0, 512);

    auto fromUsed = probe, fromFresh = probe;
    const auto metersUsed = harness::processInBlocks (used, fromUsed, 512);
    const auto metersFresh = harness::processInBlocks (fresh, fromFresh, 512);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_TRUE (harness::sameSamples (fromUsed, fromFresh, ch)) << "channel " << ch;
    EXPECT_EQ (metersUsed.front().grA, metersFresh.front().grA);
    EXPECT_EQ (metersUsed.front().grB, metersFresh.front().grB);
}

TEST (BusLayout, PreparationAppliesTheSettingsWithoutRamps)
{
    ZBProcessor processor, reference;
    juce::AudioBuffer<float> warmUp (2, 2048);
    harness::fillSine (warmUp, 0, 0.5f, 0.01);
    harness::fillSine (warmUp, 1, 0.5f, 0.01);
    processor.prepareToPlay (48000.0, 256);
    harness::processInBlocks (processor, warmUp, 256);

    // Switched off while stopped: the first sample after preparation is already the dry signal.
    harness::setPlain (processor, "a_on", 0.0f);
    harness::setPlain (processor, "b_mix", 40.0f);
    processor.prepareToPlay (48000.0, 256);

    harness::setPlain (reference, "a_mix", 0.0f);
    reference.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> signal (2, 256);
    harness::fillNoise (signal, 0, 0.9f, 3);
    harness::fillNoise (signal, 1, 0.9f, 4);
    auto out = signal, dry = signal;
    harness::processInBlocks (processor, out, 256);
    harness::processInBlocks (reference, dry, 256);

    EXPECT_TRUE (harness::sameSamples (out, dry, 0));
    EXPECT_EQ (processor.channels[0].bypassGain, 0.0);
    EXPECT_DOUBLE_EQ (processor.channels[1].mixSmoothed, 0.4);
}
