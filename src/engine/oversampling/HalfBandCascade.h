#pragma once

#include "engine/IsaNamespace.h"
#include "engine/math/StagedLoops.h"

#include "engine/Intrinsics.h"

#include <utility>

// The half-band polyphase allpass filters of 2x oversampling, in single precision: both channels
// and both polyphase paths side by side in one vector register (lanes: direct path left, right;
// delayed path left, right), each lane doing exactly the float operations of a per-channel
// first-order allpass cascade. The plug-in designs the coefficients and runs the upsampler; the
// downsampler's steps run here too, so that the units' output mix can feed them as it goes.
namespace zbs
{

struct HalfBandCascade
{
    static constexpr int kMaxSections = 8;

    // The direct path's coefficients in lanes 0 and 1, the delayed path's in lanes 2 and 3. A direct
    // path one section longer than the delayed one runs its last section in the direct lanes only
    // (lastSectionLanes).
    __m128 alpha[kMaxSections] {}, state[kMaxSections] {};
    __m128 lastSectionLanes {};
    int sections = 0;
};

// The downsampler: its cascade, and the delayed path's outputs of the last sample, which the next
// sample's direct outputs meet.
struct HalfBandDownsampler
{
    HalfBandCascade cascade;
    __m128 delayed {};
};

inline namespace ZB_ISA_NAMESPACE
{

// The lanes of a where mask is set, of b elsewhere.
ZB_LANE_INLINE __m128 selectLanes (__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
}

// One sample of all four lanes through every section. The section count is a constant so that
// coefficients and states stay in registers.
template <int Sections>
ZB_LANE_INLINE __m128 runSections (const __m128* alpha, __m128* state, __m128 lastSectionLanes, __m128 input)
{
    for (int n = 0; n < Sections; ++n)
    {
        const auto output = _mm_add_ps (_mm_mul_ps (alpha[n], input), state[n]);
        state[n] = _mm_sub_ps (input, _mm_mul_ps (alpha[n], output));
        input = n + 1 < Sections ? output : selectLanes (lastSectionLanes, output, input);
    }
    return input;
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
    withSectionCount (sections, body, std::make_integer_sequence<int, HalfBandCascade::kMaxSections> {});
}

// A run of samples through the cascade, with its coefficients and states in registers: inputOf (j)
// gives the input lanes of sample j (asked for two samples ahead), outputTo (j, out) takes its
// output lanes.
template <int Sections, typename InputOf, typename OutputTo>
ZB_LANE_INLINE void runCascade (HalfBandCascade& c, int numSamples, InputOf inputOf, OutputTo outputTo)
{
    __m128 alpha[Sections], state[Sections];
    for (int n = 0; n < Sections; ++n)
    {
        alpha[n] = c.alpha[n];
        state[n] = c.state[n];
    }
    const auto lastSectionLanes = c.lastSectionLanes;

    forEachTwoAhead<__m128> (numSamples, inputOf, [&] (int j, __m128 input) {
        outputTo (j, runSections<Sections> (alpha, state, lastSectionLanes, input));
    });

    for (int n = 0; n < Sections; ++n)
        c.state[n] = state[n];
}

// The downsampler over a run of output samples: inputOf (j) gives the input lanes of output sample
// j (even left, even right, odd left, odd right), outputTo (j, sum) takes the sample, left in lane
// 0 and right in lane 1: the previous sample's delayed-path outputs, moved to the direct lanes,
// plus this one's direct outputs, halved.
template <int Sections, typename InputOf, typename OutputTo>
ZB_LANE_INLINE void downsampleRun (HalfBandDownsampler& d, int numSamples, InputOf inputOf, OutputTo outputTo)
{
    auto delayed = d.delayed;
    runCascade<Sections> (d.cascade, numSamples, inputOf, [&] (int j, __m128 out) {
        outputTo (j, _mm_mul_ps (_mm_add_ps (_mm_movehl_ps (delayed, delayed), out), _mm_set1_ps (0.5f)));
        delayed = out;
    });
    d.delayed = delayed;
}

// Stores an output sample's left lane, and its right one where there is a right channel.
ZB_LANE_INLINE void storeLeftRight (__m128 sum, float* left, float* right, int j)
{
    _mm_store_ss (left + j, sum);
    if (right != nullptr)
        _mm_store_ss (right + j, _mm_shuffle_ps (sum, sum, _MM_SHUFFLE (1, 1, 1, 1)));
}

} // namespace ZB_ISA_NAMESPACE

// Where the units' output goes to the base rate: through this downsampler into `left` and `right`
// (null on a mono track), instead of back into the oversampled stream.
struct Downsampling
{
    HalfBandDownsampler* filter = nullptr;
    float* left = nullptr;
    float* right = nullptr;
};

// Downsamples 2 * numSamples oversampled samples of inLeft and inRight (inLeft again on a mono
// track) into numSamples of left and right.
void downsample (HalfBandDownsampler& d, const float* inLeft, const float* inRight, float* left, float* right, int numSamples);

} // namespace zbs
