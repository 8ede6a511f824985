#pragma once

#include "engine/Channel.h"
#include "engine/IsaNamespace.h"
#include "engine/blockpath/Runs.h"
#include "engine/math/Lanes.h"
#include "engine/math/OnePole.h"
#include "engine/math/StagedLoops.h"
#include "engine/math/VectorFunctions.h"
#include "engine/stages/Ballistics.h"
#include "engine/stages/Colour.h"
#include "engine/stages/Detector.h"
#include "engine/stages/OutputMix.h"
#include "engine/stages/StaticCurve.h"

#include <algorithm>
#include <cmath>

// The element-wise passes of the block path: every sample of a run independent of the others.
// Arrays hold kRunLength doubles; a pass may compute up to the next multiple of four past n.
// Like every header of the block path, for its sources alone (one per instruction set): the code
// is in that set's namespace and internal to the source.
namespace zbs::blockpath
{
inline namespace ZB_ISA_NAMESPACE
{
namespace
{

using zbs::sample::onePoleExponent;
using zbs::sample::peakMagnitude;
using zbs::sample::rmsPowerFloor;
using zbs::sample::MultiplyByReciprocal;
using zbs::sample::Curve;
using zbs::sample::targetReductionOf;
using zbs::sample::optoAttackTime;
using zbs::sample::Dist3;
using zbs::sample::dist2SineArgument;
using zbs::sample::dist2Shape;
using zbs::sample::faintSineArgument;
using zbs::sample::faintShape;
using zbs::sample::mixOutput;
using zbs::lanes::Pair;
using zbs::lanes::Wide;
using zbs::lanes::sineSeries;
using zbs::lanes::pair;
using zbs::lanes::first;
using zbs::lanes::second;
using zbs::lanes::load;
using zbs::lanes::store;
using zbs::lanes::log2x4;
using zbs::lanes::exp4;
using zbs::lanes::exp10x4;
using zbs::lanes::sin4;
using zbs::lanes::allBelow4;
using zbs::lanes::allZero4;

constexpr double kTwentyLog10Of2 = 6.0205999132796239042; // 20 log10 2
constexpr double kTenLog10Of2 = 3.0102999566398119521;    // 10 log10 2

// level: logarithms of the detector's levels in, the target reductions out.
template <bool secondStage>
void curveReductions (const Curve& curve, double* level, int end, double scale, double offset)
{
    for (int i = 0; i < end; ++i)
        level[i] = targetReductionOf<secondStage, MultiplyByReciprocal> (curve, scale * level[i] + offset);
}

// The groups of four values of a run that a pass has to compute, gathered side by side so that its
// loops run over them alone; every other group's result is one value, set at once.
struct LoudGroups
{
    // Gathers the groups of valueOf (x), x the values of `source`, where isQuiet (group) fails;
    // writes quietResult into the other groups of `result`.
    template <typename IsQuiet, typename ValueOf>
    LoudGroups (const double* source, double* result, int n, IsQuiet isQuiet, double quietResult, ValueOf valueOf)
    {
        // Without a branch, which the music would decide: every group is gathered and set to
        // quietResult (source may be result), and counted only where loud.
        int count = 0;
        const Wide quietValue (quietResult);
        for (int i = 0; i < roundedUp (n); i += 4)
        {
            double* to = values + 4 * count;
            for (int k = 0; k < 4; k += Wide::kCount)
                valueOf (Wide::load (source + i + k)).store (to + k);
            const bool quiet = isQuiet (to);
            for (int k = 0; k < 4; k += Wide::kCount)
                quietValue.store (result + i + k);
            from[count] = i;
            count += quiet ? 0 : 1;
        }
        groups = count;
    }

    // The values of `source` as they are.
    template <typename IsQuiet>
    LoudGroups (const double* source, double* result, int n, IsQuiet isQuiet, double quietResult)
        : LoudGroups (source, result, n, isQuiet, quietResult, [] (Wide x) { return x; })
    {
    }

    int size() const { return 4 * groups; }

    // The computed groups back into their places in `result`.
    void scatter (double* result) const
    {
        for (int g = 0; g < groups; ++g)
            copyGroup (values + 4 * g, result + from[g]);
    }

    // In the widest moves: the passes' loads then take each group whole from one store, where two
    // narrower stores would hold them back.
    static void copyGroup (const double* from, double* to)
    {
        for (int k = 0; k < 4; k += Wide::kCount)
            Wide::load (from + k).store (to + k);
    }

    alignas (32) double values[kRunLength];
    int from[kRunLength / 4];
    int groups = 0;
};

// The target reductions of the static curve into `level`, for the linked detector signal (peak) or
// its running mean square (rms) in `detector` (which may be `level` itself). `quiet` is quietLevel's
// for the unit's curve: a group of four levels wholly below it is reduced by exactly 0 without its
// logarithm and the curve (quiet passages and the samples around zero crossings, a large share of
// all groups in music).
inline void targetReductions (const Channel& unit, bool rms, double quiet, const double* detector, double* level, int n)
{
    // The levels, gathered as they are computed; NaN is never quiet.
    LoudGroups loud (
        detector, level, n, [quiet] (const double* v) { return allBelow4 (v, quiet); }, 0.0,
        [rms] (Wide x) { return rms ? rmsPowerFloor (x) : peakMagnitude (x); });
    for (int i = 0; i < loud.size(); i += 4)
        log2x4 (loud.values + i);

    // 10 log10 (p) + 3 dB for the RMS level, 20 log10 (m) + 0 dB for the peak, from the base-2
    // logarithm: libmvec's is a tenth cheaper than its natural one, and as accurate (within 1.6
    // units in the last place over the levels a detector reads, both builds).
    const double scale = rms ? kTenLog10Of2 : kTwentyLog10Of2, offset = rms ? 3.0 : 0.0;
    const Curve curve (unit);
    if (curve.secondStage)
        curveReductions<true> (curve, loud.values, loud.size(), scale, offset);
    else
        curveReductions<false> (curve, loud.values, loud.size(), scale, offset);
    loud.scatter (level);
}

// Whether every one of the n values lies in [low, high] (NaN does not).
inline bool allWithin (const double* v, int n, double low, double high)
{
    int outside = 0;
    for (int i = 0; i < n; ++i)
        outside |= (v[i] >= low && v[i] <= high) ? 0 : 1;
    return outside == 0;
}

// Whether a and b hold the same n values: sixteen at a time without a branch, so that the
// comparison vectorises and still stops soon where they differ.
inline bool sameValues (const double* a, const double* b, int n)
{
    for (int from = 0; from < n; from += 16)
    {
        int differ = 0;
        for (int i = from; i < std::min (n, from + 16); ++i)
            differ |= a[i] != b[i] ? 1 : 0;
        if (differ != 0)
            return false;
    }
    return true;
}

// std::max (peak, x[i]) over the n values (n a multiple of four) in turn, for a peak not below +0:
// their order then cannot change the result, so that they are taken side by side.
inline double peakOf (double peak, const double* x, int n)
{
    Wide most (peak);
    for (int i = 0; i < n; i += Wide::kCount)
        most = max (most, Wide::load (x + i));
    double lanes[Wide::kCount];
    most.store (lanes);
    for (double v : lanes)
        peak = std::max (peak, v);
    return peak;
}

// The opto's attack coefficient 1 - exp(-1 / (tau fs)), tau = optoAttackTime (target).
struct OptoAttack
{
    // The series below holds for exponents down to -1/32: every oversampled rate from 32 kHz on.
    static constexpr double kSeriesBound = 1.0 / 32.0;
    // Targets up to here keep t + 1 and t + 3 apart, as the time's two divisions do.
    static constexpr double kLargestTarget = 1.0e6;

    explicit OptoAttack (const Channel& unit)
        : attackTime (unit.attackTime), fs (unit.sampleRate),
          rate (1.0 / (std::max (0.001, unit.attackTime) * unit.sampleRate)), bySeries (rate <= kSeriesBound)
    {
        alignas (32) double v[4] = {};
        coefficients (v, 4);
        atRest = v[0];
    }

    // The coefficients for the n targets in v, in place. A target t in [0, 1e6] gives the exponent
    // -(t + 1) / ((t + 3) a fs) with a = max(0.001, attack): the time's 1 + 2 / (t + 1) with one
    // division instead of two (both clamps hold), within a few units in the last place of it. Then
    // -expm1 of it by its Taylor series to the 8th power: the first omitted term is below 3e-18 of
    // the coefficient, which is so within a few units in the last place, where 1 - exp loses the
    // last two digits of the coefficient to cancellation. Other targets (none but for numbers
    // that are not) take the formula as written.
    void coefficients (double* v, int n) const
    {
        if (bySeries && allWithin (v, n, 0.0, kLargestTarget))
        {
            for (int i = 0; i < n; ++i)
                v[i] = negativeExpm1 ((v[i] + 1.0) * -rate / (v[i] + 3.0));
            return;
        }
        for (int i = 0; i < n; ++i)
            v[i] = onePoleExponent (optoAttackTime (v[i], attackTime), fs);
        for (int i = 0; i < n; i += 4)
            exp4 (v + i);
        for (int i = 0; i < n; ++i)
            v[i] = 1.0 - v[i];
    }

    // -expm1 (e) = -e (1 + e/2! + ... + e^7/8!), by Estrin's scheme, for |e| <= kSeriesBound.
    static double negativeExpm1 (double e)
    {
        const double e2 = e * e, e4 = e2 * e2;
        const double low = (1.0 + e * (1.0 / 2.0)) + e2 * ((1.0 / 6.0) + e * (1.0 / 24.0));
        const double high = ((1.0 / 120.0) + e * (1.0 / 720.0)) + e2 * ((1.0 / 5040.0) + e * (1.0 / 40320.0));
        return -e * (low + e4 * high);
    }

    double attackTime, fs;
    double rate;    // 1 / (a fs)
    bool bySeries;  // the exponents stay within the series' bound
    double atRest;  // the coefficient for a target of 0, as the pass computes it
};

// The opto's level-dependent attack coefficient for each target reduction; groups of four targets
// of 0 (mostly) take the one for a target of 0.
inline void optoAttacks (const OptoAttack& coefficient, const double* target, double* attack, int n)
{
    LoudGroups loud (target, attack, n, allZero4, coefficient.atRest);
    coefficient.coefficients (loud.values, loud.size());
    loud.scatter (attack);
}

// The gains 10^(-reduction/20) of a run.
inline void gains (const double* reduction, double* gain, int n)
{
    const int end = roundedUp (n);
    // -R / 20 as -R * 0.05: at most one unit in the last place apart, and no division.
    for (int i = 0; i < end; ++i)
        gain[i] = reduction[i] * -0.05;
    for (int i = 0; i < end; i += 4)
        exp10x4 (gain + i);
}

// Dist 3 over the samples of a run up to `end`, in one pass of three stages (the argument, the
// sine series and the shape), each a step behind the one before it: the operations of
// dist3SineArgument and dist3Shape, with its divisions as multiplications by the reciprocals (see
// MultiplyByReciprocal). The argument never leaves [0, pi/2], not even for a number that is not one
// (std::min then gives the bound), so the series alone gives its sine.
inline void dist3Shapes (const double* audio, const double* reduction, const double* gain, double* y, double* shaped, int end)
{
    struct Argument
    {
        Wide z, argument, k;
    };
    struct Sine
    {
        Wide z, sine, k;
    };
    auto argumentOf = [&] (int g) {
        const int i = g * Wide::kCount;
        const Wide gained = Wide::load (audio + i) * Wide::load (gain + i);
        gained.store (y + i);
        const Wide z = Dist3::drive * gained;
        const Wide k = Dist3::base + Dist3::slope * min (Wide (Dist3::cap), Wide::load (reduction + i));
        return Argument { z, min (Wide (Dist3::quarterTurn), Dist3::quarterTurn * abs (z)), k };
    };
    auto sineOf = [] (const Argument& a) { return Sine { a.z, sineSeries (a.argument), a.k }; };
    auto shape = [&] (const Sine& s, int g) {
        // z > 0 ? sine : -sine, as the per-sample form has it also for a z that is not a number (its
        // argument is then the bound, and the shaped sample a finite one that the filters carry on).
        const Wide signedSine = negatedUnlessPositive (s.z, s.sine);
        const Wide m = signedSine * (1.0 / Dist3::unitSine);
        ((m + s.k * (m * m)) * (1.0 / Dist3::drive)).store (shaped + g * Wide::kCount);
    };
    pipelineThree (0, end / Wide::kCount, argumentOf, sineOf, shape);
}

// y = audio * gain, the gain of the reduction (see gains); shaped = the colour circuit's output
// before its filters (the finished colour of the faint blend). Carries the unit's previous sine
// through.
inline void colourShapes (Channel& unit, const double* audio, const double* reduction, const double* gain, double* y, double* shaped,
                          int n)
{
    const int end = roundedUp (n);
    if (unit.settings.dist3())
        return dist3Shapes (audio, reduction, gain, y, shaped, end);

    // sines[i + 1] belongs to sample i; sines[0] is the last sine of the previous run.
    alignas (32) double sines[kRunLength + 4];
    double* sine = sines + 1;

    const bool dist2 = unit.settings.dist2();
    if (dist2)
        for (int i = 0; i < end; ++i)
            sine[i] = shaped[i] = dist2SineArgument (y[i] = audio[i] * gain[i], reduction[i]);
    else
        for (int i = 0; i < end; ++i)
            sine[i] = shaped[i] = faintSineArgument (y[i] = audio[i] * gain[i]);

    sines[0] = unit.prevSine;
    for (int i = 0; i < end; i += 4)
        sin4 (sine + i);

    if (dist2)
        for (int i = 0; i < end; ++i)
            shaped[i] = dist2Shape (shaped[i], sine[i], sines[i]);
    else
        for (int i = 0; i < end; ++i)
            shaped[i] = faintShape (shaped[i], sine[i], sines[i]);

    unit.prevSine = sines[n];
}

// The output mix in place of the n dry samples in `stream`; blend = bypass gain times smoothed mix.
template <typename Sample>
void mixOutputs (const Channel& unit, const double* shaped, const double* blend, Sample* stream, int n)
{
    const Pair outputGain (unit.outputGain);
    for (int i = 0; i < n; i += 2)
    {
        const bool two = i + 1 < n;
        const Pair dry = pair ((double) stream[i], two ? (double) stream[i + 1] : 0.0);
        const Pair out = mixOutput (dry, Pair::load (shaped + i), outputGain, Pair::load (blend + i));
        stream[i] = (Sample) first (out);
        if (two)
            stream[i + 1] = (Sample) second (out);
    }
}

} // namespace
} // namespace ZB_ISA_NAMESPACE
} // namespace zbs::blockpath
