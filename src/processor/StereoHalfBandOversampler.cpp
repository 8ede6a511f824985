#include "processor/StereoHalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <emmintrin.h>

#include <algorithm>
#include <type_traits>
#include <utility>

namespace
{
__m128 select (__m128 mask, __m128 a, __m128 b) { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); }

__m128 laneMask (bool l0, bool l1, bool l2, bool l3)
{
    return _mm_castsi128_ps (_mm_set_epi32 (l3 ? -1 : 0, l2 ? -1 : 0, l1 ? -1 : 0, l0 ? -1 : 0));
}

// The lanes of the channels a block carries: left only, or both.
__m128 channelLanes (int numChannels) { return laneMask (true, numChannels > 1, true, numChannels > 1); }

// One sample of all four lanes through every section, as JUCE's loops do it per channel and path.
// The section count is a constant so that coefficients and states stay in registers.
template <int Sections>
inline __attribute__ ((always_inline)) __m128 runSections (const __m128* alpha, __m128* state, __m128 lastSectionLanes,
                                                           __m128 input)
{
    for (int n = 0; n < Sections; ++n)
    {
        const auto output = _mm_add_ps (_mm_mul_ps (alpha[n], input), state[n]);
        state[n] = _mm_sub_ps (input, _mm_mul_ps (alpha[n], output));
        input = n + 1 < Sections ? output : select (lastSectionLanes, output, input);
    }
    return input;
}

template <int Sections>
void upsample (const float* left, const float* right, float* outLeft, float* outRight, int numSamples,
               const __m128* coefficients, __m128* states, __m128 lastSectionLanes)
{
    __m128 alpha[Sections], state[Sections];
    std::copy (coefficients, coefficients + Sections, alpha);
    std::copy (states, states + Sections, state);

    for (int i = 0; i < numSamples; ++i)
    {
        // Lanes: left, right, left, right; out: direct left, direct right, delayed left, delayed right.
        const auto pair = _mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i));
        const auto out = runSections<Sections> (alpha, state, lastSectionLanes, _mm_movelh_ps (pair, pair));

        // Reordered to direct left, delayed left, direct right, delayed right: two samples per channel.
        const auto byChannel = _mm_shuffle_ps (out, out, _MM_SHUFFLE (3, 1, 2, 0));
        _mm_storel_pi (reinterpret_cast<__m64*> (outLeft + 2 * i), byChannel);
        _mm_storeh_pi (reinterpret_cast<__m64*> (outRight + 2 * i), byChannel);
    }

    std::copy (state, state + Sections, states);
}

template <int Sections>
void downsample (const float* inLeft, const float* inRight, float* left, float* right, int numSamples,
                 const __m128* coefficients, __m128* states, __m128 lastSectionLanes, __m128& delay)
{
    __m128 alpha[Sections], state[Sections];
    std::copy (coefficients, coefficients + Sections, alpha);
    std::copy (states, states + Sections, state);
    const auto half = _mm_set1_ps (0.5f);
    auto previous = delay;

    for (int i = 0; i < numSamples; ++i)
    {
        // Lanes: even left, even right (direct path), odd left, odd right (delayed path).
        const auto l = _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (inLeft + 2 * i));
        const auto r = _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (inRight + 2 * i));
        const auto out = runSections<Sections> (alpha, state, lastSectionLanes, _mm_unpacklo_ps (l, r));

        // The previous sample's delayed-path outputs, moved to the direct lanes, plus this one's direct outputs.
        const auto sum = _mm_mul_ps (_mm_add_ps (_mm_movehl_ps (previous, previous), out), half);
        previous = out;

        _mm_store_ss (left + i, sum);
        if (right != nullptr)
            _mm_store_ss (right + i, _mm_shuffle_ps (sum, sum, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    std::copy (state, state + Sections, states);
    delay = previous;
}

// Calls body with std::integral_constant<int, sections>, for 1 to kMaxSections sections.
template <typename Body, int... Counts>
void withSectionCount (int sections, Body&& body, std::integer_sequence<int, Counts...>)
{
    ((sections == Counts + 1 ? body (std::integral_constant<int, Counts + 1> {}) : void()), ...);
}

template <typename Body>
void withSectionCount (int sections, Body&& body)
{
    withSectionCount (sections, body, std::make_integer_sequence<int, StereoHalfBandOversampler::kMaxSections> {});
}
} // namespace

void StereoHalfBandOversampler::Cascade::design (float normalisedTransitionWidth, float stopbandAmplitudedB)
{
    const auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (
        normalisedTransitionWidth, stopbandAmplitudedB);

    // The delayed path's first entry is the pure delay; its allpass sections follow, as in JUCE's stage.
    const int direct = structure.directPath.size();
    const int delayed = structure.delayedPath.size() - 1;
    jassert (direct >= 1 && direct <= kMaxSections && (direct == delayed || direct == delayed + 1));

    sections = std::clamp (direct, 1, kMaxSections);
    for (int i = 0; i < sections; ++i)
    {
        const float a = structure.directPath.getObjectPointer (i)->coefficients[0];
        const float b = i < delayed ? structure.delayedPath.getObjectPointer (i + 1)->coefficients[0] : 0.0f;
        alpha[i] = _mm_setr_ps (a, a, b, b);
        state[i] = _mm_setzero_ps();
    }

    lastSectionLanes = laneMask (true, true, delayed == direct, delayed == direct);
}

void StereoHalfBandOversampler::Cascade::snapToZero (__m128 keptLanes)
{
    // JUCE's rule: anything not outside +-1e-8 (NaN included) becomes zero.
    const auto limit = _mm_set1_ps (1.0e-8f);
    const auto negativeLimit = _mm_set1_ps (-1.0e-8f);

    for (int n = 0; n < sections; ++n)
    {
        const auto outside = _mm_or_ps (_mm_cmplt_ps (state[n], negativeLimit), _mm_cmpgt_ps (state[n], limit));
        state[n] = select (keptLanes, _mm_and_ps (state[n], outside), state[n]);
    }
}

void StereoHalfBandOversampler::Cascade::restore (const Cascade& before, __m128 keptLanes)
{
    for (int n = 0; n < sections; ++n)
        state[n] = select (keptLanes, state[n], before.state[n]);
}

void StereoHalfBandOversampler::prepare (int numChannels, int maxBlockSize)
{
    // The settings juce::dsp::Oversampling<float> gives its first stage at maximum quality.
    up.design (0.10f * 0.5f, -90.0f);
    down.design (0.12f * 0.5f, -75.0f);

    preparedChannels = std::clamp (numChannels, 1, kMaxChannels);
    preparedLanes = channelLanes (preparedChannels);
    for (auto& channel : buffer)
        channel.assign (2 * (size_t) std::max (1, maxBlockSize), 0.0f);
    reset();
}

void StereoHalfBandOversampler::reset()
{
    std::fill (std::begin (up.state), std::end (up.state), _mm_setzero_ps());
    std::fill (std::begin (down.state), std::end (down.state), _mm_setzero_ps());
    delayedDown = _mm_setzero_ps();
}

void StereoHalfBandOversampler::processUp (const float* const* input, int numChannels, int numSamples)
{
    const auto before = up;
    withSectionCount (up.sections, [&] (auto sections) {
        upsample<decltype (sections)::value> (input[0], input[numChannels > 1 ? 1 : 0], buffer[0].data(), buffer[1].data(),
                                              numSamples, up.alpha, up.state, up.lastSectionLanes);
    });

    // JUCE leaves a channel the block does not carry as it was, and rounds every prepared channel's states.
    if (numChannels < preparedChannels)
        up.restore (before, channelLanes (numChannels));
    up.snapToZero (preparedLanes);
}

void StereoHalfBandOversampler::processDown (float* const* output, int numChannels, int numSamples)
{
    const auto before = down;
    const auto delayBefore = delayedDown;
    withSectionCount (down.sections, [&] (auto sections) {
        downsample<decltype (sections)::value> (buffer[0].data(), buffer[numChannels > 1 ? 1 : 0].data(), output[0],
                                                numChannels > 1 ? output[1] : nullptr, numSamples, down.alpha, down.state,
                                                down.lastSectionLanes, delayedDown);
    });

    if (numChannels < preparedChannels)
    {
        down.restore (before, channelLanes (numChannels));
        delayedDown = select (channelLanes (numChannels), delayedDown, delayBefore);
    }
    down.snapToZero (preparedLanes);
}
