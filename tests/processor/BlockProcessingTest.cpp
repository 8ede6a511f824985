#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using harness::Set;

namespace
{
constexpr float kDetNorm = 0, kDetHpBand = 3, kDetLink = 4, kDetLinkHpBand = 7;
constexpr float kDist3 = 4;
constexpr float kConnected = 0, kDisconnected = 1, kSidechain = 2;

struct Render
{
    juce::AudioBuffer<float> audio;
    std::vector<harness::Meters> meters;
};

// Runs a fresh processor, set up by setUp, over a copy of input (main channels, then any "Link In" channels).
Render render (const Set& main, const Set& link, const juce::AudioBuffer<float>& input,
               const std::function<void (ZBProcessor&)>& setUp, int blockSize = 480)
{
    ZBProcessor processor;
    setUp (processor);
    harness::prepare (processor, main, link);
    Render result { input, {} };
    result.meters = harness::processInBlocks (processor, result.audio, blockSize);
    return result;
}

float largestReduction (const std::vector<harness::Meters>& meters, int unit)
{
    float largest = 0;
    for (const auto& m : meters)
        largest = std::max (largest, unit == 0 ? m.grA : m.grB);
    return largest;
}

// Delay (in samples) and gain of a steady sine of the given frequency in a channel, measured over whole periods.
std::pair<double, double> delayAndGain (const juce::AudioBuffer<float>& out, int channel, double cyclesPerSample,
                                        float amplitude, int start, int length)
{
    const double w = 2.0 * juce::MathConstants<double>::pi * cyclesPerSample;
    double inPhase = 0, quadrature = 0;
    for (int n = start; n < start + length; ++n)
    {
        inPhase += out.getSample (channel, n) * std::sin (w * n);
        quadrature += out.getSample (channel, n) * std::cos (w * n);
    }
    const double gain = 2.0 * std::hypot (inPhase, quadrature) / length / amplitude;
    return { std::atan2 (-quadrature, inPhase) / w, gain };
}
} // namespace

TEST (BlockProcessing, EmptyBlocksAndUnpreparedProcessorsChangeNothing)
{
    juce::AudioBuffer<float> signal (2, 512);
    harness::fillNoise (signal, 0, 0.9f, 1);
    harness::fillNoise (signal, 1, 0.9f, 2);
    juce::MidiBuffer midi;

    ZBProcessor unprepared;
    unprepared.channels[0].grMeter = 3.0f;
    unprepared.channels[1].colourLed = 2;
    auto out = signal;
    unprepared.processBlock (out, midi);
    EXPECT_TRUE (harness::sameSamples (out, signal, 0));
    EXPECT_TRUE (harness::sameSamples (out, signal, 1));
    EXPECT_EQ (unprepared.channels[0].grMeter.load(), 3.0f);
    EXPECT_EQ (unprepared.channels[1].colourLed.load(), 2);

    ZBProcessor prepared, neverEmpty;
    prepared.prepareToPlay (48000.0, 512);
    neverEmpty.prepareToPlay (48000.0, 512);
    prepared.channels[0].grMeter = 3.0f;
    juce::AudioBuffer<float> empty (out.getArrayOfWritePointers(), 2, 0, 0);
    prepared.processBlock (empty, midi);
    EXPECT_EQ (prepared.channels[0].grMeter.load(), 3.0f);

    // Nothing of the empty block reached the units or the oversamplers.
    auto a = signal, b = signal;
    harness::processInBlocks (prepared, a, 512);
    harness::processInBlocks (neverEmpty, b, 512);
    EXPECT_TRUE (harness::sameSamples (a, b, 0));
    EXPECT_TRUE (harness::sameSamples (a, b, 1));
}

TEST (BlockProcessing, DryOutputIsDelayedByTheReportedLatency)
{
    constexpr double cycles = 0.005; // 200-sample period
    constexpr float amplitude = 0.5f;
    juce::AudioBuffer<float> in (2, 24000);
    harness::fillSine (in, 0, amplitude, cycles);
    harness::fillSine (in, 1, amplitude, cycles);

    // Unit A at mix 0 and unit B switched off both pass the dry signal, through the oversampler only.
    ZBProcessor processor;
    harness::setPlain (processor, "a_mix", 0.0f);
    harness::setPlain (processor, "b_on", 0.0f);
    processor.prepareToPlay (48000.0, 512);
    harness::processInBlocks (processor, in, 512);

    const int latency = processor.getLatencySamples();
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto [delay, gain] = delayAndGain (in, ch, cycles, amplitude, 4000, 20000);
        EXPECT_NEAR (delay, latency, 0.5) << "channel " << ch;
        EXPECT_NEAR (gain, 1.0, 1.0e-3) << "channel " << ch;
    }
}

// The host's bypass gives the input delayed by the reported latency, exactly, whatever the host's blocks:
// shorter than the delay, or longer than the processor was prepared for and so cut into slices.
TEST (BlockProcessing, BypassedBlocksAreTheInputDelayedByTheReportedLatency)
{
    constexpr int prepared = 128;
    for (const auto& main : { Set::mono(), Set::stereo() })
        for (const int blockSize : { 1, 100, 2000 })
        {
            SCOPED_TRACE (main.getDescription() + ", blocks of " + juce::String (blockSize));
            ZBProcessor processor;
            harness::prepare (processor, main, Set::disabled(), 48000.0, prepared);
            const int latency = processor.getLatencySamples();
            ASSERT_GT (latency, 0);

            juce::AudioBuffer<float> in (main.size(), 6000);
            for (int ch = 0; ch < main.size(); ++ch)
                harness::fillNoise (in, ch, 0.8f, 40 + ch);
            auto out = in;
            juce::MidiBuffer midi;
            for (int start = 0; start < out.getNumSamples(); start += blockSize)
            {
                juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), main.size(), start, std::min (blockSize, out.getNumSamples() - start));
                processor.processBlockBypassed (block, midi);
            }

            for (int ch = 0; ch < main.size(); ++ch)
                for (int i = 0; i < out.getNumSamples(); ++i)
                    ASSERT_EQ (out.getSample (ch, i), i < latency ? 0.0f : in.getSample (ch, i - latency)) << "channel " << ch << ", sample " << i;
        }
}

TEST (BlockProcessing, MonoTrackRunsOnlyUnitA)
{
    juce::AudioBuffer<float> in (1, 9600);
    harness::fillSine (in, 0, 0.7f, 0.01);

    ZBProcessor processor;
    harness::setPlain (processor, "b_ratio", 2);
    harness::prepare (processor, Set::mono());
    Render mono { in, {} };
    mono.meters = harness::processInBlocks (processor, mono.audio, 480);

    EXPECT_GT (largestReduction (mono.meters, 0), 3.0f);
    EXPECT_EQ (largestReduction (mono.meters, 1), 0.0f);
    for (const auto& m : mono.meters)
        EXPECT_EQ (m.ledB, 0);
    // B never sees a sample but still follows its settings, ready for a stereo track.
    EXPECT_EQ (processor.channels[1].detectorIn, 0.0);
    EXPECT_TRUE (processor.channels[1].configured);
    EXPECT_EQ (processor.channels[1].settings.ratioIndex, 2);

    // Unit A in a Link mode hears silence from the missing unit B, whichever way the cables go.
    auto linkedWith = [] (float cables) {
        return [cables] (ZBProcessor& p) {
            harness::setPlain (p, "a_det", kDetLink);
            harness::setPlain (p, "cables", cables);
        };
    };
    const auto connected = render (Set::mono(), Set::disabled(), in, linkedWith (kConnected));
    const auto disconnected = render (Set::mono(), Set::disabled(), in, linkedWith (kDisconnected));
    EXPECT_TRUE (harness::sameSamples (connected.audio, disconnected.audio, 0));
    EXPECT_LT (largestReduction (connected.meters, 0), largestReduction (mono.meters, 0));
}

TEST (BlockProcessing, MonoTrackLinkDetectorHearsTheSidechain)
{
    // A sidechain carrying the track itself, at an input gain of 0 dB, makes the Link average equal the own signal.
    juce::AudioBuffer<float> in (2, 9600);
    harness::fillSine (in, 0, 0.8f, 0.01);
    in.copyFrom (1, 0, in, 0, 0, in.getNumSamples());

    auto unityInput = [] (float det, float cables) {
        return [det, cables] (ZBProcessor& p) {
            harness::setPlain (p, "a_in", 3.75f);
            harness::setPlain (p, "a_det", det);
            harness::setPlain (p, "cables", cables);
        };
    };
    const auto ownSignal = render (Set::mono(), Set::mono(), in, unityInput (kDetNorm, kDisconnected));
    const auto linked = render (Set::mono(), Set::mono(), in, unityInput (kDetLink, kSidechain));
    const auto silentLink = render (Set::mono(), Set::mono(), in, unityInput (kDetLink, kDisconnected));

    ASSERT_GT (largestReduction (ownSignal.meters, 0), 3.0f);
    EXPECT_LT (largestReduction (silentLink.meters, 0), largestReduction (ownSignal.meters, 0) - 1.0f);
    for (size_t b = 0; b < linked.meters.size(); ++b)
        EXPECT_NEAR (linked.meters[b].grA, ownSignal.meters[b].grA, 1.0e-4) << "block " << b;
    for (int i = 0; i < in.getNumSamples(); ++i)
        ASSERT_NEAR (linked.audio.getSample (0, i), ownSignal.audio.getSample (0, i), 1.0e-5) << "sample " << i;
}

TEST (BlockProcessing, StereoLinkInputsFollowTheCables)
{
    enum class Sidechain { disabled, silentStereo, rightOnly, mono };
    struct Case
    {
        const char* name;
        float cables;
        Sidechain sidechain;
        bool bReduces;     // B's own channel is silent: it reduces only when its link input carries something
        bool aAsUnlinked;  // A hears only half its own signal, as with the cables disconnected
    };
    const Case cases[] = {
        { "connected", kConnected, Sidechain::disabled, true, true },
        { "disconnected", kDisconnected, Sidechain::disabled, false, true },
        { "external, Link In disabled", kSidechain, Sidechain::disabled, false, true },
        { "external, silent Link In", kSidechain, Sidechain::silentStereo, false, true },
        { "external, Link In right only", kSidechain, Sidechain::rightOnly, true, true },
        { "external, mono Link In", kSidechain, Sidechain::mono, true, false },
    };

    juce::AudioBuffer<float> in (4, 9600); // main L, main R (silent), Link In L, Link In R
    in.clear();
    harness::fillSine (in, 0, 0.7f, 0.01);

    auto linkMode = [] (float cables) {
        return [cables] (ZBProcessor& p) {
            harness::forBoth (p, "det", kDetLink);
            harness::setPlain (p, "cables", cables);
        };
    };
    const auto unlinked = render (Set::stereo(), Set::disabled(), in, linkMode (kDisconnected));
    ASSERT_GT (largestReduction (unlinked.meters, 0), 3.0f);

    for (const auto& c : cases)
    {
        auto signal = in;
        Set link = Set::stereo();
        switch (c.sidechain)
        {
            case Sidechain::disabled: link = Set::disabled(); break;
            case Sidechain::silentStereo: break;
            case Sidechain::rightOnly: harness::fillNoise (signal, 3, 0.9f, 7); break;
            case Sidechain::mono: link = Set::mono(); harness::fillNoise (signal, 2, 0.9f, 7); break;
        }

        const auto r = render (Set::stereo(), link, signal, linkMode (c.cables));
        if (c.bReduces)
            EXPECT_GT (largestReduction (r.meters, 1), 1.0f) << c.name;
        else
            EXPECT_EQ (largestReduction (r.meters, 1), 0.0f) << c.name;
        EXPECT_EQ (harness::sameSamples (r.audio, unlinked.audio, 0), c.aAsUnlinked) << c.name;
    }
}

TEST (BlockProcessing, MonoLinkInFeedsBothUnitsTheSameSignal)
{
    juce::AudioBuffer<float> in (3, 9600); // silent stereo track, mono Link In
    in.clear();
    harness::fillNoise (in, 2, 0.9f, 11);

    const auto r = render (Set::stereo(), Set::mono(), in, [] (ZBProcessor& p) {
        harness::forBoth (p, "det", kDetLink);
        harness::setPlain (p, "cables", kSidechain);
    });
    ASSERT_GT (largestReduction (r.meters, 0), 1.0f);
    for (const auto& m : r.meters)
        EXPECT_EQ (m.grA, m.grB);
}

TEST (BlockProcessing, ConnectedLinkUnitsReduceEquallyFromDifferentChannels)
{
    juce::AudioBuffer<float> in (2, 19200);
    harness::fillSine (in, 0, 0.9f, 0.004);
    harness::fillNoise (in, 1, 0.2f, 5);

    auto withDetector = [] (float det) {
        return [det] (ZBProcessor& p) {
            harness::forBoth (p, "det", det);
            harness::forBoth (p, "ratio", 3);
            harness::forBoth (p, "att", 2.0f);
        };
    };
    const auto linked = render (Set::stereo(), Set::disabled(), in, withDetector (kDetLinkHpBand));
    const auto independent = render (Set::stereo(), Set::disabled(), in, withDetector (kDetHpBand));

    ASSERT_GT (largestReduction (linked.meters, 0), 1.0f);
    for (size_t b = 0; b < linked.meters.size(); ++b)
        EXPECT_EQ (linked.meters[b].grA, linked.meters[b].grB) << "block " << b;
    EXPECT_NE (largestReduction (independent.meters, 0), largestReduction (independent.meters, 1));
}

TEST (BlockProcessing, MetersShowEachBlocksLargestReduction)
{
    juce::AudioBuffer<float> in (2, 48000);
    in.clear();
    juce::AudioBuffer<float> burst (in.getArrayOfWritePointers(), 2, 0, 4800);
    harness::fillSine (burst, 0, 0.9f, 0.01);
    harness::fillSine (burst, 1, 0.9f, 0.01);

    ZBProcessor processor;
    processor.prepareToPlay (48000.0, 480);
    const auto meters = harness::processInBlocks (processor, in, 480);

    EXPECT_GT (meters[5].grA, 5.0f);
    // Each block publishes its own peak, so the meter falls with the release after the burst.
    EXPECT_LT (meters[20].grA, meters[9].grA);
    EXPECT_LT (meters.back().grA, 0.1f);
    EXPECT_EQ (processor.channels[0].grPeak, 0.0);
    EXPECT_EQ (meters[5].grA, meters[5].grB);
}

TEST (BlockProcessing, DistortionIndicatorFollowsTheColourCircuit)
{
    // Dist 3 without compression at unity input gain: the indicator depends on the level only.
    const std::pair<float, int> levels[] = { { 0.0f, 0 }, { 0.05f, 0 }, { 0.2f, 1 }, { 0.6f, 2 } };
    for (const auto& [amplitude, expected] : levels)
    {
        juce::AudioBuffer<float> in (2, 9600);
        harness::fillSine (in, 0, amplitude, 0.01);
        harness::fillSine (in, 1, amplitude, 0.01);
        const auto r = render (Set::stereo(), Set::disabled(), in, [] (ZBProcessor& p) {
            harness::forBoth (p, "audio", kDist3);
            harness::forBoth (p, "ratio", 0);
            harness::forBoth (p, "in", 3.75f);
        });
        EXPECT_EQ (r.meters.back().ledA, expected) << "amplitude " << amplitude;
        EXPECT_EQ (r.meters.back().ledB, expected) << "amplitude " << amplitude;
    }
}

TEST (BlockProcessing, BypassedUnitPublishesNoReductionAndADarkIndicator)
{
    juce::AudioBuffer<float> in (2, 9600);
    harness::fillSine (in, 0, 0.9f, 0.01);
    harness::fillSine (in, 1, 0.9f, 0.01);

    ZBProcessor processor;
    harness::forBoth (processor, "audio", kDist3);
    harness::setPlain (processor, "a_on", 0.0f);
    processor.prepareToPlay (48000.0, 480);
    const auto meters = harness::processInBlocks (processor, in, 480);

    EXPECT_EQ (largestReduction (meters, 0), 0.0f);
    EXPECT_GT (largestReduction (meters, 1), 5.0f);
    for (const auto& m : meters)
        EXPECT_EQ (m.ledA, 0);
    EXPECT_GT (meters.back().ledB, 0);
    EXPECT_GT (processor.channels[0].grDb, 5.0); // the bypassed unit still follows its input
}

TEST (BlockProcessing, LongBlocksEqualTheSameAudioInSmallBlocks)
{
    constexpr int prepared = 128, longBlock = 2000, shortBlock = 100;
    juce::AudioBuffer<float> in (4, 3 * longBlock); // stereo track and stereo Link In
    harness::fillSine (in, 0, 0.8f, 0.01);
    harness::fillNoise (in, 1, 0.5f, 21);
    harness::fillNoise (in, 2, 0.9f, 22);
    harness::fillSine (in, 3, 0.9f, 0.002);

    auto run = [&] (int blockSize) {
        ZBProcessor processor;
        harness::forBoth (processor, "det", kDetLink);
        harness::forBoth (processor, "audio", kDist3);
        harness::setPlain (processor, "cables", kSidechain);
        harness::prepare (processor, Set::stereo(), Set::stereo(), 48000.0, prepared);
        Render r { in, {} };
        r.meters = harness::processInBlocks (processor, r.audio, blockSize);
        return r;
    };
    const auto sliced = run (longBlock);
    const auto small = run (shortBlock);

    EXPECT_TRUE (harness::sameSamples (sliced.audio, small.audio, 0));
    EXPECT_TRUE (harness::sameSamples (sliced.audio, small.audio, 1));
    EXPECT_TRUE (harness::sameSamples (sliced.audio, in, 2)); // "Link In" is read, never written
    EXPECT_TRUE (harness::sameSamples (sliced.audio, in, 3));

    // Meters are published once per host block, over all of its slices.
    constexpr int perLong = longBlock / shortBlock;
    ASSERT_EQ ((int) sliced.meters.size(), 3);
    for (int b = 0; b < 3; ++b)
    {
        const std::vector<harness::Meters> part (small.meters.begin() + b * perLong, small.meters.begin() + (b + 1) * perLong);
        EXPECT_EQ (sliced.meters[(size_t) b].grA, largestReduction (part, 0)) << "block " << b;
        EXPECT_EQ (sliced.meters[(size_t) b].grB, largestReduction (part, 1)) << "block " << b;
        EXPECT_GT (sliced.meters[(size_t) b].grB, 0.0f);
    }
}

TEST (BlockProcessing, ProcessBlockDoesNotAllocate)
{
    {
        alloccount::ScopedAllocationCount probe;
        std::vector<int> viaNew (16);
        juce::HeapBlock<float> viaMalloc (16);
        ASSERT_GE (probe.allocations(), 2); // the counter sees both routes to the heap
    }

    for (const auto& link : { Set::mono(), Set::stereo() })
    {
        ZBProcessor processor;
        harness::prepare (processor, Set::stereo(), link, 48000.0, 256);
        juce::AudioBuffer<float> buffer (2 + link.size(), 1000); // longer than prepared
        juce::MidiBuffer midi;

        for (int round = 0; round < 6; ++round)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                harness::fillNoise (buffer, ch, 0.8f, round * 10 + ch);
            harness::setPlain (processor, "cables", (float) (round % 3));
            harness::forBoth (processor, "det", (float) (round % 8));
            harness::forBoth (processor, "in", 4.0f + (float) round);

            // Bypassed rounds, and the fades into and out of them, take the same care.
            alloccount::ScopedAllocationCount count;
            if (round % 3 == 1)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);
            EXPECT_EQ (count.allocations(), 0) << link.getDescription() << ", round " << round;
        }
    }
}
