#pragma once

#include "engine/IsaNamespace.h"
#include "engine/math/ValueForms.h"

#include <algorithm>
#include <cmath>

// The colour stage: the peak and drive followers and the colour circuits.
// Written once for the per-sample path and the block path: templates over the value type where
// the block path runs them over lanes, a double in the per-sample path.
namespace zbs::sample
{
inline namespace ZB_ISA_NAMESPACE
{

// Peak and drive followers share an 80 ms decay.
inline double followerDecay (double fs) { return 1.0 - 1.0 / (0.08 * fs); }
template <typename V>
ZB_LANE_INLINE V followPeak (V follower, V decay, V x)
{
    using std::max;
    return max (follower * decay, x);
}

// The peak follower one step on the sample's magnitude, then the drive follower on the distortion
// estimate that estimate (peak) gives for the new peak.
template <typename V, typename Estimate>
ZB_LANE_INLINE void followPeakAndDrive (V& peak, V& drive, V decay, V magnitude, Estimate estimate)
{
    peak = followPeak (peak, decay, magnitude);
    drive = followPeak (drive, decay, estimate (peak));
}

// Colour circuits, split around their sine: the argument, the shaping once the sine is known, and
// the distortion estimate (a fraction) that feeds the indicator.

// "Dist 3": symmetric sine saturation with a small even-order term that grows with the reduction.
// Its constants are shared with the block path's form of it.
struct Dist3
{
    static constexpr double drive = 1.4;             // the input's scale
    static constexpr double quarterTurn = 1.57079633; // the argument's scale and bound
    static constexpr double unitSine = 1.5707963;     // the sine's divisor
    static constexpr double base = 0.03, slope = 0.004, cap = 20.0; // the even-order amount
    static constexpr double peakCap = 1.2, square = 0.103;         // the distortion estimate
};

inline double dist3Amount (double reduction) { return Dist3::base + Dist3::slope * std::min (Dist3::cap, reduction); }
inline double dist3SineArgument (double y)
{
    return std::min (Dist3::quarterTurn, Dist3::quarterTurn * std::abs (Dist3::drive * y));
}

inline double dist3Shape (double y, double reduction, double sine)
{
    const double k = dist3Amount (reduction);
    const double z = Dist3::drive * y;
    const double m = (z > 0.0 ? sine : -sine) / Dist3::unitSine;
    return (m + k * (m * m)) / Dist3::drive;
}

inline double dist3Distortion (double peak, double reduction)
{
    const double k = dist3Amount (reduction);
    const double p = std::min (Dist3::peakCap, Dist3::drive * peak);
    return Dist3::square * (p * p) + 0.5 * k * p;
}

// Blends a share of the sine into x, the share following the mean of this and the previous sine.
inline double sineBlend (double x, double sine, double previousSine, double share)
{
    const double b = share * std::abs (previousSine + sine) / 2.0;
    return (1.0 - b) * x + b * sine;
}

// "Dist 2": asymmetric (second-harmonic) shaping. Its constants are shared with the block path's
// form of its distortion estimate.
struct Dist2
{
    static constexpr double limit = 1.5, share = 0.15;             // the input's bound, the sine's share
    static constexpr double base = 0.02, slope = 0.011, cap = 20.0; // the even-order amount
    static constexpr double peakCap = 1.5, square = 0.01;          // the distortion estimate
};

inline double dist2Amount (double reduction) { return Dist2::base + Dist2::slope * std::min (Dist2::cap, reduction); }

inline double dist2SineArgument (double y, double reduction)
{
    const double u = limit (y, Dist2::limit);
    return u + dist2Amount (reduction) * (u * u);
}

inline double dist2Shape (double argument, double sine, double previousSine)
{
    return sineBlend (argument, sine, previousSine, Dist2::share);
}

inline double dist2Distortion (double peak, double reduction)
{
    const double k = dist2Amount (reduction);
    const double p = std::min (Dist2::peakCap, peak);
    return 0.5 * k * p + Dist2::square * (p * p);
}

// Neither circuit: a faint sine blend without the filter chain, its distortion estimate linear in
// the peak.
struct Faint
{
    static constexpr double limit = 1.5, share = 0.04;
    static constexpr double peakCap = 1.5, perPeak = 0.0004;
};

inline double faintSineArgument (double y) { return limit (y, Faint::limit); }
inline double faintShape (double argument, double sine, double previousSine)
{
    return sineBlend (argument, sine, previousSine, Faint::share);
}
inline double faintDistortion (double peak) { return Faint::perPeak * std::min (Faint::peakCap, peak); }

} // namespace ZB_ISA_NAMESPACE
} // namespace zbs::sample
