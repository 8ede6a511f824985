#include "processor/StereoHalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include "engine/Intrinsics.h"
#include "engine/UnitRest.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace
{
__m128 laneMask (bool l0, bool l1, bool l2, bool l3)
{
    return _mm_castsi128_ps (_mm_set_epi32 (l3 ? -1 : 0, l2 ? -1 : 0, l1 ? -1 : 0, l0 ? -1 : 0));
}

// The lanes of the channels a block carries: left only, or both.
__m128 channelLanes (int numChannels) { return laneMask (true, numChannels > 1, true, numChannels > 1); }

template <int Sections>
void upsample (zbs::HalfBandCascade& c, const float* left, const float* right, float* outLeft, float* outRight, int numSamples)
{
    zbs::runCascade<Sections> (
        c, numSamples,
        [&] (int i) {
            // Lanes: left, right, left, right; out: direct left, direct right, delayed left, delayed right.
            const auto pair = _mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i));
            return _mm_movelh_ps (pair, pair);
        },
        [&] (int i, __m128 out) {
            // Reordered to direct left, delayed left, direct right, delayed right: two samples per channel.
            const auto byChannel = _mm_shuffle_ps (out, out, _MM_SHUFFLE (3, 1, 2, 0));
            _mm_storel_pi (reinterpret_cast<__m64*> (outLeft + 2 * i), byChannel);
            _mm_storeh_pi (reinterpret_cast<__m64*> (outRight + 2 * i), byChannel);
        });
}

void design (zbs::HalfBandCascade& c, float normalisedTransitionWidth, float stopbandAmplitudedB)
{
    const auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (
        normalisedTransitionWidth, stopbandAmplitudedB);

    // The delayed path's first entry is the pure delay; its allpass sections follow, as in JUCE's stage.
    const int direct = structure.directPath.size();
    const int delayed = structure.delayedPath.size() - 1;
    jassert (direct >= 1 && direct <= zbs::HalfBandCascade::kMaxSections && (direct == delayed || direct == delayed + 1));

    c.sections = std::clamp (direct, 1, zbs::HalfBandCascade::kMaxSections);
    for (int i = 0; i < c.sections; ++i)
    {
        const float a = structure.directPath.getObjectPointer (i)->coefficients[0];
        const float b = i < delayed ? structure.delayedPath.getObjectPointer (i + 1)->coefficients[0] : 0.0f;
        c.alpha[i] = _mm_setr_ps (a, a, b, b);
        c.state[i] = _mm_setzero_ps();
    }

    c.lastSectionLanes = laneMask (true, true, delayed == direct, delayed == direct);
}

// Clears the states that JUCE rounds to zero after a block (those of its prepared channels).
void snapToZero (zbs::HalfBandCascade& c, __m128 keptLanes)
{
    // JUCE's rule: anything not outside +-1e-8 (NaN included) becomes zero.
    const auto limit = _mm_set1_ps (1.0e-8f);
    const auto negativeLimit = _mm_set1_ps (-1.0e-8f);

    for (int n = 0; n < c.sections; ++n)
    {
        const auto outside = _mm_or_ps (_mm_cmplt_ps (c.state[n], negativeLimit), _mm_cmpgt_ps (c.state[n], limit));
        c.state[n] = zbs::selectLanes (keptLanes, _mm_and_ps (c.state[n], outside), c.state[n]);
    }
}

// Takes back the states of the lanes outside keptLanes from a copy made before the block.
void restore (zbs::HalfBandCascade& c, const zbs::HalfBandCascade& before, __m128 keptLanes)
{
    for (int n = 0; n < c.sections; ++n)
        c.state[n] = zbs::selectLanes (keptLanes, c.state[n], before.state[n]);
}
} // namespace

void StereoHalfBandOversampler::prepare (int numChannels, int maxBlockSize)
{
    // The settings juce::dsp::Oversampling<float> gives its first stage at maximum quality.
    design (up, 0.10f * 0.5f, -90.0f);
    design (down.cascade, 0.12f * 0.5f, -75.0f);

    preparedChannels = std::clamp (numChannels, 1, kMaxChannels);
    preparedLanes = channelLanes (preparedChannels);
    for (auto& channel : buffer)
        channel.assign (2 * (size_t) std::max (1, maxBlockSize), 0.0f);
    reset();
}

void StereoHalfBandOversampler::reset()
{
    std::fill (std::begin (up.state), std::end (up.state), _mm_setzero_ps());
    std::fill (std::begin (down.cascade.state), std::end (down.cascade.state), _mm_setzero_ps());
    down.delayed = _mm_setzero_ps();
}

bool StereoHalfBandOversampler::restsOnSilence() const
{
    return zbs::silent (up) && zbs::silent (down);
}

void StereoHalfBandOversampler::processUp (const float* const* input, int numChannels, int numSamples)
{
    // JUCE leaves a channel the block does not carry as it was, and rounds every prepared channel's states;
    // the copy to take them back from is made only where a channel is missing (it costs as much as a few samples).
    const bool missing = numChannels < preparedChannels;
    if (missing)
        upBefore = up;
    zbs::withSectionCount (up.sections, [&] (auto sections) {
        upsample<decltype (sections)::value> (up, input[0], input[numChannels > 1 ? 1 : 0], buffer[0].data(), buffer[1].data(),
                                              numSamples);
    });

    if (missing)
        restore (up, upBefore, channelLanes (numChannels));
    snapToZero (up, preparedLanes);
}

void StereoHalfBandOversampler::processDown (float* const* output, int numChannels, int numSamples)
{
    const auto d = beginDown (output, numChannels);
    zbs::downsample (down, buffer[0].data(), buffer[numChannels > 1 ? 1 : 0].data(), d.left, d.right, numSamples);
    endDown (numChannels);
}

zbs::Downsampling StereoHalfBandOversampler::beginDown (float* const* output, int numChannels)
{
    if (numChannels < preparedChannels)
        downBefore = down;
    return { &down, output[0], numChannels > 1 ? output[1] : nullptr };
}

void StereoHalfBandOversampler::endDown (int numChannels)
{
    // JUCE leaves a channel the block does not carry as it was, and rounds every prepared channel's states.
    if (numChannels < preparedChannels)
    {
        restore (down.cascade, downBefore.cascade, channelLanes (numChannels));
        down.delayed = zbs::selectLanes (channelLanes (numChannels), down.delayed, downBefore.delayed);
    }
    snapToZero (down.cascade, preparedLanes);
}
