#pragma once

#include "engine/IsaNamespace.h"
#include "engine/math/OnePole.h"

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
inline double peakMagnitude (double d) { return std::abs (d) + 1e-10; }
inline double rmsPowerFloor (double power) { return power + 1e-20; }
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

} // namespace ZB_ISA_NAMESPACE
} // namespace zbs::sample
