#pragma once

#include "engine/IsaNamespace.h"
#include "engine/math/OnePole.h"
#include "engine/math/ValueForms.h"

#include <cmath>

// The detector: its levels, the linked mean and the RMS position's running mean square.
// Written once for the per-sample path and the block path: templates over the value type where
// the block path runs them over lanes, a double in the per-sample path.
namespace zbs::sample
{
inline namespace ZB_ISA_NAMESPACE
{

// Detector levels: the magnitude whose 20 log10 is the peak level, and the power whose 10 log10
// (+3 dB, so that a sine reads at its peak level) is the RMS level.
template <typename V>
ZB_LANE_INLINE V peakMagnitude (V d)
{
    using std::abs;
    return abs (d) + 1e-10;
}
template <typename V>
ZB_LANE_INLINE V rmsPowerFloor (V power)
{
    return power + 1e-20;
}
template <typename V>
ZB_LANE_INLINE V rmsStep (V power, V d, V coeff)
{
    return power + coeff * (d * d - power);
}
// A linked detector's signal: the mean of its own and the link input's (halving is exact).
template <typename V>
ZB_LANE_INLINE V linkedMean (V link, V d)
{
    return (link + d) * 0.5;
}
// The mean square's smoother: the attack time plus 4 ms.
inline double rmsCoefficient (double attackTime, double fs) { return onePole (attackTime + 0.004, fs); }

// The detector's value for the static curve from its signal d: the mean with the link input where
// `linked` holds, and where `rms` holds the running mean square of that (power, carried from sample
// to sample).
template <typename V, typename Linked, typename Rms>
ZB_LANE_INLINE V detectorValue (V& power, V d, V link, Linked linked, Rms rms, V rmsCoeff)
{
    const V value = select (linked, linkedMean (link, d), d);
    power = select (rms, rmsStep (power, value, rmsCoeff), power);
    return select (rms, power, value);
}

} // namespace ZB_ISA_NAMESPACE
} // namespace zbs::sample
