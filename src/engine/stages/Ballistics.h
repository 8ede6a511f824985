#pragma once

#include "engine/ChannelSettings.h"
#include "engine/IsaNamespace.h"
#include "engine/math/OnePole.h"
#include "engine/math/ValueForms.h"

#include <algorithm>
#include <cmath>

// The ballistics: how the applied reduction follows the static curve's target, by the standard
// envelope or the opto's two.
// Written once for the per-sample path and the block path: templates over the value type where
// the block path runs them over lanes, a double in the per-sample path.
namespace zbs::sample
{
inline namespace ZB_ISA_NAMESPACE
{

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

// The standard envelope one step toward target: by the attack coefficient toward a larger one,
// else to the state release() gives.
template <typename V, typename Release>
ZB_LANE_INLINE V standardStep (V state, V target, V attackCoeff, Release release)
{
    return choose (target > state, follow (state, target, attackCoeff), release);
}

// The opto's two envelopes one step toward target: both attack by `attack`; the fast one releases by
// fastRelease, the slow one by the coefficient slowRelease() gives. Returns their blend.
template <typename V, typename SlowRelease>
ZB_LANE_INLINE V optoStep (V& fast, V& slow, V target, V attack, V fastRelease, SlowRelease slowRelease)
{
    fast = follow (fast, target, select (target > fast, attack, fastRelease));
    slow = follow (slow, target, choose (target > slow, attack, slowRelease));
    return optoReduction (fast, slow);
}

inline double optoMemoryStep (double memory, double reduction, double invSampleRate)
{
    if (reduction > Opto::chargeAbove)
        return memory + (1.0 - memory) * invSampleRate / Opto::chargeSeconds;
    return memory + -Opto::dischargeRate * memory * invSampleRate;
}

} // namespace ZB_ISA_NAMESPACE
} // namespace zbs::sample
