#pragma once

#include "engine/IsaNamespace.h"
#include "engine/math/ValueForms.h"

#include <algorithm>

// The output stage: the mix glide, the bypass ramp and the limited wet path mixed with the dry one.
// Written once for the per-sample path and the block path: templates over the value type where
// the block path runs them over lanes, a double in the per-sample path.
namespace zbs::sample
{
inline namespace ZB_ISA_NAMESPACE
{

// Mix glide (one pole) and bypass ramp (linear, never passing its target).
template <typename V>
ZB_LANE_INLINE V glide (V smoothed, V target, V coeff)
{
    return smoothed + (target - smoothed) * coeff;
}


// Toward target by step, never passing it.
template <typename V>
ZB_LANE_INLINE V rampToward (V gain, V target, V step)
{
    using std::max, std::min;
    return select (gain < target, min (target, gain + step), select (gain > target, max (target, gain - step), gain));
}

// The mix glide and the bypass ramp one step toward their targets (the bypass gain's is 1 while on,
// 0 while off); returns the wet path's blend, bypass gain times smoothed mix.
template <typename V>
ZB_LANE_INLINE V glideStep (V& mix, V& bypass, V mixTarget, V mixCoeff, V bypassTarget, V bypassStep)
{
    mix = glide (mix, mixTarget, mixCoeff);
    bypass = rampToward (bypass, bypassTarget, bypassStep);
    return bypass * mix;
}

// The wet path is limited to +-kWetLimit before the output gain; `blend` is bypass gain times
// smoothed mix, so 0 returns exactly the dry sample.
constexpr double kWetLimit = 2.0;

template <typename V>
ZB_LANE_INLINE V mixOutput (V dry, V shaped, V outputGain, V blend)
{
    const V wet = outputGain * limit (shaped, kWetLimit);
    return dry + blend * (wet - dry);
}

} // namespace ZB_ISA_NAMESPACE
} // namespace zbs::sample
