#pragma once

#include "engine/Channel.h"
#include "engine/IsaNamespace.h"

#include <algorithm>
#include <cmath>

// The formulas of one unit's sample path, shared by the per-sample path and the block path so that
// both compute every value with the same operations in the same order. Those the block path runs
// over lanes are templates over the value type: a double here, lanes::Lanes there. The sines,
// logarithms and powers stay with the callers: the per-sample path takes them from the C library,
// the block path from vector routines over whole arrays.
namespace zbs::sample
{
inline namespace ZB_ISA_NAMESPACE
{

// The lanes type's fused step and choice for one double: never fused here, where every rounding is
// kept, and the same values as the lanes give where they are not fused either.
inline double mulAdd (double a, double b, double c) { return a * b + c; }
inline double select (bool where, double a, double b) { return where ? a : b; }

// Coefficient of a one-pole smoother with time constant tau seconds at rate fs: 1 - exp(exponent).
inline double onePoleExponent (double tau, double fs) { return -1.0 / (std::max (1e-6, tau) * fs); }
inline double onePole (double tau, double fs) { return 1.0 - std::exp (onePoleExponent (tau, fs)); }

// std::clamp (x, -bound, bound), written with min and max (same values, NaN included) so that it
// vectorises.
template <typename V>
ZB_LANE_INLINE V limit (V x, double bound)
{
    using std::max, std::min;
    return min (max (x, V (-bound)), V (bound));
}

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

// How a formula divides by a constant: as written (the per-sample path), or as a multiplication by
// the reciprocal, at most one unit in the last place apart (the block path, where divisions would
// set the pace of a pass over a whole run).
struct Divide
{
    static double by (double x, double d) { return x / d; }
};

struct MultiplyByReciprocal
{
    static double by (double x, double d) { return x * (1.0 / d); }
};

// One soft-knee stage: reduction in dB for a level `over` dB above the threshold. Written without
// branches so that loops over whole blocks vectorise; the values are those of the plain form.
template <typename Quotient = Divide>
inline double kneeStage (double over, double kneeWidth, double ratio)
{
    const double slope = 1.0 - 1.0 / ratio;
    const double hard = over > 0.0 ? slope * over : 0.0;
    const double into = over + kneeWidth / 2.0;
    const double inKnee = Quotient::by (slope * (into * into), 2.0 * kneeWidth);
    const double soft = over <= -kneeWidth / 2.0 ? 0.0 : (over >= kneeWidth / 2.0 ? slope * over : inKnee);
    return kneeWidth <= 0.0 ? hard : soft;
}

// The gain computer's two stages, copied out of a unit.
struct Curve
{
    explicit Curve (const Channel& c)
        : threshold (c.threshold), knee (c.knee), ratio (c.ratio), secondStage (c.secondStage),
          threshold2 (c.threshold2), knee2 (c.knee2), ratio2 (c.ratio2)
    {
    }

    double threshold, knee, ratio;
    bool secondStage;
    double threshold2, knee2, ratio2;
};

// The second stage works on the level already reduced by the first.
template <bool secondStage, typename Quotient = Divide>
double targetReductionOf (const Curve& c, double levelDb)
{
    const double g = kneeStage<Quotient> (levelDb - c.threshold, c.knee, c.ratio);
    if constexpr (secondStage)
        return g + kneeStage<Quotient> (levelDb - g - c.threshold2, c.knee2, c.ratio2);
    return g;
}

inline double targetReduction (const Curve& c, double levelDb)
{
    return c.secondStage ? targetReductionOf<true> (c, levelDb) : targetReductionOf<false> (c, levelDb);
}

// Release speed-up of the standard ballistics: h = base + depth * exp(-grDb / 6) scales the release
// time, down to 0.75 of it (0.3 for "Nuke") for deep reduction.
struct ReleaseShape
{
    double base, depth;
};

inline ReleaseShape releaseShape (const ChannelSettings& s)
{
    return s.nukeRelease() ? ReleaseShape { 0.3, 0.7 } : ReleaseShape { 0.75, 0.25 };
}

inline double releaseScale (const ReleaseShape& shape, double grDb)
{
    return shape.base + shape.depth * std::exp (-grDb / 6.0);
}

inline double releaseCoefficient (const ReleaseShape& shape, double grDb, double releaseTime, double fs)
{
    return onePole (releaseScale (shape, grDb) * releaseTime, fs);
}

// One step of a one-pole follower toward target.
template <typename V>
ZB_LANE_INLINE V follow (V state, V target, V coeff)
{
    return mulAdd (target - state, coeff, state);
}

// Opto ballistics: the attack time grows as the target shrinks; the slow envelope's release time is
// scale * (0.35 + 2.15 * memory) with scale = 1 + 0.34 * rel.
inline double optoAttackTime (double target, double attackTime)
{
    return (1.0 + 2.0 / (target + 1.0)) * std::max (0.001, attackTime);
}

inline double optoFastReleaseTime (double rel) { return 0.06 * (1.0 + 0.1 * rel); }
inline double optoSlowReleaseScale (double rel) { return 1.0 + 0.34 * rel; }
inline double optoSlowReleaseTime (double scale, double memory) { return scale * (0.35 + 2.15 * memory); }

// The opto's reduction is a blend of its two envelopes; its memory charges toward 1 over 3 s while
// the reduction exceeds 2 dB, and discharges over 8 s otherwise.
struct Opto
{
    static constexpr double fastShare = 0.4, slowShare = 0.6;
    static constexpr double chargeAbove = 2.0;     // dB
    static constexpr double chargeSeconds = 3.0;
    static constexpr double dischargeRate = 0.125; // per second
};

template <typename V>
ZB_LANE_INLINE V optoReduction (V fast, V slow)
{
    return mulAdd (V (Opto::slowShare), slow, Opto::fastShare * fast);
}

inline double optoMemoryStep (double memory, double reduction, double invSampleRate)
{
    if (reduction > Opto::chargeAbove)
        return memory + (1.0 - memory) * invSampleRate / Opto::chargeSeconds;
    return memory + -Opto::dischargeRate * memory * invSampleRate;
}

// Peak and drive followers share an 80 ms decay.
inline double followerDecay (double fs) { return 1.0 - 1.0 / (0.08 * fs); }
template <typename V>
ZB_LANE_INLINE V followPeak (V follower, V decay, V x)
{
    using std::max;
    return max (follower * decay, x);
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

// Mix glide (one pole) and bypass ramp (linear, never passing its target).
template <typename V>
ZB_LANE_INLINE V glide (V smoothed, V target, V coeff)
{
    return smoothed + (target - smoothed) * coeff;
}

inline double glideMix (double smoothed, double mixPercent, double coeff) { return glide (smoothed, mixPercent / 100.0, coeff); }

// Toward target by step, never passing it.
template <typename V>
ZB_LANE_INLINE V rampToward (V gain, V target, V step)
{
    using std::max, std::min;
    return select (gain < target, min (target, gain + step), select (gain > target, max (target, gain - step), gain));
}

// The bypass gain goes to 1 while on, to 0 while off.
inline double rampBypass (double gain, bool on, double step) { return rampToward (gain, on ? 1.0 : 0.0, step); }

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
