#include "support/ProcessorHarness.h"

#include "engine/UnitBlock.h"
#include "processor/StereoHalfBandOversampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using harness::Set;

namespace
{
constexpr int kMaxBlock = 512;

std::unique_ptr<juce::dsp::Oversampling<float>> makeJuceOversampler (int numChannels)
{
    auto oversampling = std::make_unique<juce::dsp::Oversampling<float>> (
        (size_t) numChannels, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    oversampling->initProcessing ((size_t) kMaxBlock);
    return oversampling;
}

// Noise, a loud sweep, decays into values small enough for the filter states to be rounded to zero,
// silence and steps, different on each channel.
juce::AudioBuffer<float> variedSignal (int numChannels, int numSamples, int seed)
{
    juce::AudioBuffer<float> signal (numChannels, numSamples);
    juce::Random random (seed);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            const int segment = (i / 3000 + ch) % 5;
            const float noise = 2.0f * random.nextFloat() - 1.0f;
            float x = 0;
            switch (segment)
            {
                case 0: x = noise; break;
                case 1: x = 4.0f * (float) std::sin (1.0e-5 * (double) i * (double) i); break;
                case 2: x = noise * std::pow (0.995f, (float) (i % 3000)); break;
                case 3: x = 0; break;
                default: x = (i / 200) % 2 == 0 ? 0.7f : -0.2f; break;
            }
            signal.setSample (ch, i, x);
        }
    return signal;
}

int randomBlockSize (juce::Random& random)
{
    // Mostly arbitrary lengths, with the extremes 1 and the prepared size among them.
    const int pick = random.nextInt (10);
    return pick == 0 ? 1 : pick == 1 ? kMaxBlock : 1 + random.nextInt (kMaxBlock);
}

struct StreamCase
{
    const char* name;
    int preparedChannels;
    bool channelLeftOutSometimes; // some blocks carry only the first channel
    bool flushDenormals;
};

class OversamplerStreams : public ::testing::TestWithParam<StreamCase>
{
};

TEST_P (OversamplerStreams, UpAndDownsampledStreamsEqualJuces)
{
    const auto c = GetParam();
    std::unique_ptr<juce::ScopedNoDenormals> noDenormals;
    if (c.flushDenormals)
        noDenormals = std::make_unique<juce::ScopedNoDenormals>();

    auto reference = makeJuceOversampler (c.preparedChannels);
    StereoHalfBandOversampler fast;
    fast.prepare (c.preparedChannels, kMaxBlock);

    const int total = 60000;
    const auto input = variedSignal (c.preparedChannels, total, 11 + c.preparedChannels);
    juce::AudioBuffer<float> expected (input), actual (input);
    juce::Random random (5);
    long compared = 0;

    for (int start = 0; start < total;)
    {
        const int n = std::min (randomBlockSize (random), total - start);
        const int numChannels = c.channelLeftOutSometimes && random.nextInt (3) == 0 ? 1 : c.preparedChannels;

        juce::dsp::AudioBlock<float> block (expected.getArrayOfWritePointers(), (size_t) numChannels, (size_t) start, (size_t) n);
        auto up = reference->processSamplesUp (block);

        float* channels[] { actual.getWritePointer (0, start), numChannels > 1 ? actual.getWritePointer (1, start) : nullptr };
        fast.processUp (channels, numChannels, n);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            float* mine = fast.upsampled (ch);
            float* juces = up.getChannelPointer ((size_t) ch);
            for (int i = 0; i < 2 * n; ++i, ++compared)
            {
                ASSERT_EQ (mine[i], juces[i]) << "up, channel " << ch << ", block at " << start << ", sample " << i;

                // What a unit does between the two: a level-dependent change, the same on both streams.
                const float shaped = juces[i] * (0.5f + 0.5f / (1.0f + std::abs (juces[i])));
                mine[i] = juces[i] = shaped;
            }
        }

        reference->processSamplesDown (block);
        fast.processDown (channels, numChannels, n);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = start; i < start + n; ++i)
                ASSERT_EQ (actual.getSample (ch, i), expected.getSample (ch, i)) << "down, channel " << ch << ", sample " << i;

        start += n;
    }

    EXPECT_GE (compared, 2L * total);
}

INSTANTIATE_TEST_SUITE_P (Oversampler, OversamplerStreams,
                          ::testing::Values (StreamCase { "Stereo", 2, false, true },
                                             StreamCase { "StereoWithDenormals", 2, false, false },
                                             StreamCase { "Mono", 1, false, true },
                                             StreamCase { "StereoSometimesLeftOnly", 2, true, true }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (Oversampler, ResetStartsAgainFromSilence)
{
    StereoHalfBandOversampler fast;
    fast.prepare (2, kMaxBlock);
    const auto input = variedSignal (2, kMaxBlock, 3);
    const float* channels[] { input.getReadPointer (0), input.getReadPointer (1) };

    fast.processUp (channels, 2, kMaxBlock);
    const std::vector<float> first (fast.upsampled (1), fast.upsampled (1) + 2 * kMaxBlock);
    fast.processUp (channels, 2, kMaxBlock);
    EXPECT_NE (std::vector<float> (fast.upsampled (1), fast.upsampled (1) + 2 * kMaxBlock), first);

    fast.reset();
    fast.processUp (channels, 2, kMaxBlock);
    EXPECT_EQ (std::vector<float> (fast.upsampled (1), fast.upsampled (1) + 2 * kMaxBlock), first);
}

// A damaged block (not-a-number, infinities on every input) leaves nothing behind: the next block is finite
// from its first sample on, and the units compress again.
TEST (Oversampler, NothingOfANonFiniteBlockReachesTheNext)
{
    for (float cables : { 0.0f, 1.0f, 2.0f })
    {
        SCOPED_TRACE (cables);
        ZBProcessor processor;
        harness::prepare (processor, Set::stereo(), Set::stereo(), 48000.0, kMaxBlock);
        harness::setPlain (processor, "cables", cables);
        juce::MidiBuffer midi;

        juce::AudioBuffer<float> damaged (4, kMaxBlock);
        for (int ch = 0; ch < 4; ++ch)
            harness::fillSine (damaged, ch, 0.5f, 0.01);
        processor.processBlock (damaged, midi);
        for (int ch = 0; ch < 4; ++ch)
        {
            damaged.setSample (ch, 10, std::numeric_limits<float>::quiet_NaN());
            damaged.setSample (ch, 200, std::numeric_limits<float>::infinity());
            damaged.setSample (ch, kMaxBlock - 1, -std::numeric_limits<float>::infinity());
        }
        processor.processBlock (damaged, midi);

        float largest = 0;
        for (int b = 0; b < 3; ++b)
        {
            juce::AudioBuffer<float> next (4, kMaxBlock);
            for (int ch = 0; ch < 4; ++ch)
                harness::fillSine (next, ch, 0.5f, 0.01);
            processor.processBlock (next, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < kMaxBlock; ++i)
                {
                    ASSERT_TRUE (std::isfinite (next.getSample (ch, i))) << "block " << b << ", channel " << ch << ", sample " << i;
                    largest = std::max (largest, std::abs (next.getSample (ch, i)));
                }
        }
        EXPECT_GT (largest, 1.0e-3f);
    }
}

// The processor's block loop rebuilt on JUCE's oversampler: the same units, settings and link routing.
class JuceOversampledReference
{
public:
    JuceOversampledReference (int numChannels, double sampleRate)
        : main (makeJuceOversampler (numChannels)), link (makeJuceOversampler (2))
    {
        for (auto& unit : units)
            unit.reset (2.0 * sampleRate);
    }

    void process (const ZBProcessor& settings, juce::AudioBuffer<float>& buffer, int numChannels, zbs::LinkRoute route)
    {
        juce::ScopedNoDenormals noDenormals;
        units[0].configure (settings.readUnit (0));
        units[1].configure (settings.readUnit (1));

        const float* scL = nullptr;
        const float* scR = nullptr;
        if (route == zbs::LinkRoute::external)
        {
            juce::dsp::AudioBlock<float> linkBlock (buffer.getArrayOfWritePointers() + numChannels, 2, (size_t) buffer.getNumSamples());
            const auto up = link->processSamplesUp (linkBlock);
            scL = up.getChannelPointer (0);
            scR = up.getChannelPointer (1);
        }

        juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) numChannels, (size_t) buffer.getNumSamples());
        const auto up = main->processSamplesUp (block);
        zbs::runUnits (units[0], units[1],
                       zbs::UnitStreams<float> { up.getChannelPointer (0), numChannels > 1 ? up.getChannelPointer (1) : nullptr,
                                                 route, scL, scR, up.getNumSamples() });
        main->processSamplesDown (block);
        units[0].recoverIfNonFinite();
        units[1].recoverIfNonFinite();
    }

private:
    std::unique_ptr<juce::dsp::Oversampling<float>> main, link;
    zbs::Channel units[2];
};

struct ProcessorCase
{
    const char* name;
    Set main, link;
    float cables;
    zbs::LinkRoute route;
};

class OversampledProcessor : public ::testing::TestWithParam<ProcessorCase>
{
};

TEST_P (OversampledProcessor, OutputEqualsTheProcessorOnJucesOversampler)
{
    const auto c = GetParam();
    const int mainChannels = c.main.size();
    const int linkChannels = c.link.size();

    ZBProcessor processor;
    harness::prepare (processor, c.main, c.link, 48000.0, kMaxBlock);
    harness::setPlain (processor, "cables", c.cables);
    JuceOversampledReference reference (mainChannels, 48000.0);

    const int total = 96000;
    const auto input = variedSignal (mainChannels + linkChannels, total, 21);
    juce::Random random (9);
    juce::MidiBuffer midi;

    // Every ratio, colour and detector mode in turn on either unit, with the input gain, mix and bypass moving.
    for (int start = 0, block = 0; start < total; ++block)
    {
        const int n = std::min (randomBlockSize (random), total - start);
        if (block % 7 == 0)
        {
            harness::setPlain (processor, "a_ratio", (float) (block / 7 % 8));
            harness::setPlain (processor, "b_audio", (float) (block / 7 % 6));
            harness::setPlain (processor, "a_det", (float) (block / 7 % 8));
            harness::setPlain (processor, "b_det", (float) ((block / 7 + 3) % 8));
            harness::setPlain (processor, "a_in", 10.5f * random.nextFloat());
            harness::setPlain (processor, "b_mix", (float) random.nextInt (101));
            harness::setPlain (processor, "b_on", block % 5 == 0 ? 0.0f : 1.0f);
        }

        juce::AudioBuffer<float> actual (mainChannels + linkChannels, n);
        for (int ch = 0; ch < actual.getNumChannels(); ++ch)
            actual.copyFrom (ch, 0, input, ch, start, n);

        // A mono "Link In" feeds both units, so the reference sees it twice.
        juce::AudioBuffer<float> expected (mainChannels + 2, n);
        for (int ch = 0; ch < expected.getNumChannels(); ++ch)
            expected.copyFrom (ch, 0, input, std::min (ch, mainChannels + linkChannels - 1), start, n);

        processor.processBlock (actual, midi);
        reference.process (processor, expected, mainChannels, c.route);

        for (int ch = 0; ch < mainChannels; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (actual.getSample (ch, i), expected.getSample (ch, i))
                    << "channel " << ch << ", sample " << start + i;
        start += n;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Oversampler, OversampledProcessor,
    ::testing::Values (ProcessorCase { "StereoConnected", Set::stereo(), Set::disabled(), 0.0f, zbs::LinkRoute::crossed },
                       ProcessorCase { "StereoDisconnected", Set::stereo(), Set::disabled(), 1.0f, zbs::LinkRoute::none },
                       ProcessorCase { "StereoLinkIn", Set::stereo(), Set::stereo(), 2.0f, zbs::LinkRoute::external },
                       ProcessorCase { "MonoWithMonoLinkIn", Set::mono(), Set::mono(), 2.0f, zbs::LinkRoute::external }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
