/*
 * Halves the rate of a finished oversampled run by feeding its buffers through the inline
 * downsampler steps.
 */
#include "engine/oversampling/HalfBandCascade.h"

namespace zbs
{

void downsample (HalfBandDownsampler& d, const float* inLeft, const float* inRight, float* left, float* right, int numSamples)
{
    // A count outside 1 to 8 matches no body, leaving outputs and filter state untouched.
    withSectionCount (d.cascade.sections, [&] (auto sections) {
        downsampleRun<decltype (sections)::value> (
            d, numSamples,
            [&] (int j) {
                // Output sample 3 takes inputs 6 and 7; interleaving then puts the even pair in
                // the direct lanes.
                const auto l = _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (inLeft + 2 * j));
                const auto r = _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (inRight + 2 * j));
                return _mm_unpacklo_ps (l, r);
            },
            [&] (int j, __m128 sum) { storeLeftRight (sum, left, right, j); });
    });
}

} // namespace zbs
