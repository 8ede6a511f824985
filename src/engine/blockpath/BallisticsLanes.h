#pragma once

#include "engine/IsaNamespace.h"
#include "engine/blockpath/LaneFilters.h"
#include "engine/blockpath/LaneUnits.h"
#include "engine/blockpath/ReleaseLanes.h"
#include "engine/blockpath/Runs.h"
#include "engine/math/Lanes.h"
#include "engine/math/OnePole.h"
#include "engine/stages/Ballistics.h"

// The ballistics stage over the block path's lanes: the standard and opto envelopes of both units.
// Like every header of the block path, for its sources alone (one per instruction set): the code
// is in that set's namespace and internal to the source.
namespace zbs::blockpath
{
inline namespace ZB_ISA_NAMESPACE
{
namespace
{

using zbs::sample::standardStep;
using zbs::sample::Opto;
using zbs::sample::optoStep;
using zbs::lanes::Pair;
using zbs::lanes::Choice;
using zbs::lanes::load;
using zbs::lanes::store;

// What the ballistics reads and does not change during a block: its loop works on a copy, which no
// store into the runs can touch, so that its values stay in registers.
struct BallisticsConfig
{
    explicit BallisticsConfig (const LaneUnits& l)
        : opto (l.choice ([] (const Unit& u) { return u.opto; })),
          attackCoeff (l.of ([] (const Unit& u) { return u.c.attackCoeff; })),
          fastRelease (l.of ([] (const Unit& u) { return u.c.optoFastRelease; })),
          invRate (l.of ([] (const Unit& u) { return u.c.invSampleRate; })),
          invRateThird (l.of ([] (const Unit& u) { return u.c.invSampleRate / Opto::chargeSeconds; }))
    {
    }

    const Choice opto;
    const Pair attackCoeff, fastRelease, invRate, invRateThird;
};

// What the ballistics carries from sample to sample: the unit's members of its carrier
// (Channel::forEachCarried), gathered from both lanes' units and scattered back by Carry
// (LaneSetup.h), listed here in the order of the unit's list.
struct BallisticsState
{
    static constexpr Channel::Carrier kCarrier = Channel::Carrier::ballistics;

    template <typename Visit>
    static constexpr void forEachCarried (Visit&& visit)
    {
        visit (&BallisticsState::grDb);
        visit (&BallisticsState::fast);
        visit (&BallisticsState::slow);
        visit (&BallisticsState::memory);
    }

    Pair grDb, fast, slow, memory;
    Pair grOffset = 0.0;     // grDb less the standard release's anchor while the stage runs
    Pair memoryOffset = 0.0; // memory less the slow release's anchor while the stage runs
};

enum class Follow { standard, opto, mixed };

// The lanes whose release polynomial must be re-anchored before sample i: bits 0 and 1 for the
// standard release, 2 and 3 for the opto's slow one (looked at only where checkSlow says so).
template <Follow kind, bool checkSlow>
ZB_LANE_INLINE int anchorsWanted (const BallisticsConfig& k, const BallisticsState& s, const StandardRelease& standard,
                                  const OptoRelease& slow, RunPair r, int i)
{
    const Pair target = load (r.a.level, r.b.level, i);
    int wanted = 0;
    if (kind != Follow::opto)
    {
        Pair::Mask releasing = s.grOffset >= target - standard.anchor;
        if (kind == Follow::mixed)
            releasing = andNot (releasing, k.opto.lanes);
        wanted |= standard.outsideOffset (s.grOffset, releasing);
    }
    if (kind != Follow::standard && checkSlow)
    {
        Pair::Mask releasing = s.slow >= target;
        if (kind == Follow::mixed)
            releasing = releasing & k.opto.lanes;
        wanted |= slow.outsideOffset (s.memoryOffset, releasing) << 2;
    }
    return wanted;
}

// The opto memory's steps in the slow release's anchor frame, where the memory is the anchor plus t:
// charging toward 1 over 3 s, m + (1 - m) / (3 fs), and discharging over 8 s, m - m / (8 fs), each
// take t to t slope + offset, a single fused step on the chain from sample to sample, and the slow
// release's polynomial takes t as it is. The slopes 1 - rate hold the rates to some 1e-11 of
// themselves, so that the memory moves within that share of the way it goes.
struct MemorySteps
{
    MemorySteps (const BallisticsConfig& k, const OptoRelease& slow)
        : chargeSlope (1.0 - k.invRateThird), chargeOffset ((1.0 - slow.anchor) * k.invRateThird),
          dischargeSlope (1.0 - Opto::dischargeRate * k.invRate), dischargeOffset (-Opto::dischargeRate * k.invRate * slow.anchor)
    {
    }

    const Pair chargeSlope, chargeOffset, dischargeSlope, dischargeOffset;
};

// Ballistics of both lanes for index i of their run.
template <Follow kind>
ZB_LANE_INLINE void followStep (const BallisticsConfig& k, BallisticsState& s, const StandardRelease& standard, const OptoRelease& slow,
                                const MemorySteps& steps, RunPair r, int i)
{
    const Pair target = load (r.a.level, r.b.level, i);
    Pair reduction;

    if (kind != Follow::opto)
    {
        // In the anchor's frame (see releaseStep); the attack is the same one-pole step there.
        const Pair u = target - standard.anchor;
        const Pair t = s.grOffset;
        const Pair next = standardStep (t, u, k.attackCoeff, [&] { return standard.releaseStep (t, u); });
        s.grOffset = kind == Follow::mixed ? select (k.opto.lanes, t, next) : next;
        reduction = standard.anchor + s.grOffset;
    }

    if (kind != Follow::standard)
    {
        const Pair attack = load (r.a.attack, r.b.attack, i);
        Pair fast = s.fast, slowNext = s.slow;
        const Pair opto = optoStep (fast, slowNext, target, attack, k.fastRelease, [&] { return slow.atOffset (s.memoryOffset); });

        // Charges above 2 dB, discharges below; mostly the same way for long.
        const Pair charged = mulAdd (s.memoryOffset, steps.chargeSlope, steps.chargeOffset);
        const Pair discharged = mulAdd (s.memoryOffset, steps.dischargeSlope, steps.dischargeOffset);
        const Pair::Mask charging = opto > Opto::chargeAbove;
        Pair memory;
        switch (charging.bits())
        {
            case 0: memory = discharged; break;
            case 3: memory = charged; break;
            default: memory = select (charging, charged, discharged); break;
        }

        if (kind == Follow::mixed)
        {
            s.fast = select (k.opto.lanes, fast, s.fast);
            s.slow = select (k.opto.lanes, slowNext, s.slow);
            s.memoryOffset = select (k.opto.lanes, memory, s.memoryOffset);
            reduction = select (k.opto.lanes, opto, reduction);
        }
        else
        {
            s.fast = fast;
            s.slow = slowNext;
            s.memoryOffset = memory;
            reduction = opto;
        }
    }

    store (reduction, r.a.reduction, r.b.reduction, i);
}

// Whether no opto lane's memory can leave the reach of its slow release's anchor within the next
// `samples` samples, so that they need not look: from [0, 1], where it starts and stays, the memory
// moves by at most 1/(3 fs) a sample (the bound is doubled against rounding).
inline bool slowStaysInReach (const BallisticsConfig& k, const BallisticsState& s, const OptoRelease& slow, int samples)
{
    const Pair drift = (2.0 * samples) * k.invRateThird;
    const Pair::Mask inUnit = (s.memory >= 0.0) & (s.memory <= 1.0);
    const Pair::Mask inside = inUnit & (abs (s.memory - slow.anchor) + drift < slow.reach);
    return andNot (k.opto.lanes, inside).none();
}

// Nothing carried along.
struct NoCompanion
{
    ZB_LANE_INLINE void step (int) {}
    void handBack (NoCompanion&) const {}
};

// The ballistics of both lanes from index `from` of their run until its n samples are done or a
// release polynomial must be re-anchored (reported in `wanted`, see anchorsWanted), with the
// companion's step at each index; returns where they stopped. Just after re-anchoring, sample
// `from` goes ahead whatever the reach says (a state that is not a number is outside any reach).
template <Follow kind, bool checkSlow, typename Companion>
int followRun (const BallisticsConfig& config, BallisticsState& state, const StandardRelease& release,
               const OptoRelease& slowRelease, RunPair r, int from, int n, bool anchored, Companion& companion, int& wanted)
{
    const BallisticsConfig k = config;
    const StandardRelease standard = release;
    const OptoRelease slow = slowRelease;
    BallisticsState s = state;
    Companion along = companion;
    s.grOffset = s.grDb - standard.anchor;
    s.memoryOffset = s.memory - slow.anchor;
    const MemorySteps steps (k, slow);
    int i = from, lanes = 0;
    if (anchored && i < n)
    {
        followStep<kind> (k, s, standard, slow, steps, r, i);
        along.step (i++);
    }
    for (; i < n; ++i)
    {
        lanes = anchorsWanted<kind, checkSlow> (k, s, standard, slow, r, i);
        if (__builtin_expect (lanes != 0, 0))
            break;
        followStep<kind> (k, s, standard, slow, steps, r, i);
        along.step (i);
    }
    s.grDb = standard.anchor + s.grOffset;
    s.memory = slow.anchor + s.memoryOffset;
    state = s;
    along.handBack (companion);
    wanted = lanes;
    return i;
}

// followRun, without the slow release's reach checks where its memory cannot leave the reach.
template <Follow kind, typename Companion>
int followRun (const BallisticsConfig& k, BallisticsState& state, const StandardRelease& standard, const OptoRelease& slow,
               RunPair r, int from, int n, bool anchored, Companion& companion, int& wanted)
{
    if (kind == Follow::standard || ! slowStaysInReach (k, state, slow, n - from))
        return followRun<kind, true> (k, state, standard, slow, r, from, n, anchored, companion, wanted);
    return followRun<kind, false> (k, state, standard, slow, r, from, n, anchored, companion, wanted);
}

// The ballistics over the n samples of a run, re-anchoring the release polynomials on the way.
template <Follow kind, typename Companion>
void followWhole (const LaneUnits& lanes, const BallisticsConfig& k, BallisticsState& state, StandardRelease& standard,
                  OptoRelease& slow, RunPair r, int n, Companion& companion)
{
    for (int from = 0, anchored = false;; anchored = true)
    {
        int wanted = 0;
        from = followRun<kind> (k, state, standard, slow, r, from, n, anchored, companion, wanted);
        if (wanted == 0)
            return;
        if ((wanted & 3) != 0)
            standard.anchorLanes (wanted & 3, state.grDb, lanes, [] (const Unit& u, double g) { return u.standardExpansion (g); });
        if ((wanted & 12) != 0)
            slow.anchorLanes (wanted >> 2, state.memory, lanes, [] (const Unit& u, double m) { return u.optoExpansion (m); });
    }
}

} // namespace
} // namespace ZB_ISA_NAMESPACE
} // namespace zbs::blockpath
