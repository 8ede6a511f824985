#pragma once

#include "engine/Channel.h"
#include "engine/IsaNamespace.h"

#include <algorithm>
#include <cmath>

// The gain computer's static curve: the target reduction for a detector level.
namespace zbs::sample
{
inline namespace ZB_ISA_NAMESPACE
{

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

// The level below which the static curve reduces nothing (both stages at or below the foot of
// their knees), as a magnitude (peak) or a power (rms), with a margin of 1e-9 of the level, far
// beyond any rounding of its logarithm.
inline double quietLevel (const Curve& curve, bool rms)
{
    constexpr double kTwentyOverLn10 = 8.6858896380650365530; // 20 / ln 10
    constexpr double kTenOverLn10 = 4.3429448190325182765;    // 10 / ln 10
    double foot = curve.threshold - std::max (0.0, curve.knee) / 2.0;
    if (curve.secondStage)
        foot = std::min (foot, curve.threshold2 - std::max (0.0, curve.knee2) / 2.0);
    const double scale = rms ? kTenOverLn10 : kTwentyOverLn10, offset = rms ? 3.0 : 0.0;
    return std::exp ((foot - offset) / scale) * (1.0 - 1e-9);
}

} // namespace ZB_ISA_NAMESPACE
} // namespace zbs::sample
