#pragma once

#include "engine/IsaNamespace.h"
#include "engine/blockpath/LaneFilters.h"
#include "engine/blockpath/LaneUnits.h"
#include "engine/blockpath/Runs.h"
#include "engine/math/Lanes.h"
#include "engine/math/StagedLoops.h"
#include "engine/stages/Colour.h"
#include "engine/stages/OutputMix.h"

#include <type_traits>

// The colour stage over the block path's lanes: the colour filters, the peak and drive followers
// and the mix and bypass glides of both units.
// Like every header of the block path, for its sources alone (one per instruction set): the code
// is in that set's namespace and internal to the source.
namespace zbs::blockpath
{
inline namespace ZB_ISA_NAMESPACE
{
namespace
{

using zbs::sample::followerDecay;
using zbs::sample::followPeakAndDrive;
using zbs::sample::Dist3;
using zbs::sample::Dist2;
using zbs::sample::Faint;
using zbs::sample::glide;
using zbs::sample::glideStep;
using zbs::lanes::Pair;
using zbs::lanes::Choice;
using zbs::lanes::Section;
using zbs::lanes::SectionState;
using zbs::lanes::pair;
using zbs::lanes::load;
using zbs::lanes::store;
using zbs::lanes::filter;
using zbs::lanes::filterFirstOrder;
using zbs::lanes::filterWhere;

// What the colour stage reads and does not change during a block: its loop works on a copy, which no
// store into the runs can touch, so that its values stay in registers.
struct ColourConfig
{
    explicit ColourConfig (const LaneUnits& l)
        : dc (pair, l.a.c.dcBlocker, l.b.c.dcBlocker),
          lowPass (pair, l.a.c.colourLowPass, l.b.c.colourLowPass),
          bump (pair, l.a.c.lowBump, l.b.c.lowBump),
          colourOn (l.choice ([] (const Unit& u) { return u.filteredColour; })),
          decay (l.of ([] (const Unit& u) { return followerDecay (u.c.sampleRate); })),
          // Each circuit's distortion estimate alpha p^2 + (k / 2) p, p = min(cap, scale * peak),
          // k = k0 + k1 min(20, reduction), with the halves of k0 and k1 (halving is exact); the
          // faint blend's estimate is its linear term alone.
          cap (l.of ([] (const Unit& u) { return u.dist3 ? Dist3::peakCap : (u.dist2 ? Dist2::peakCap : Faint::peakCap); })),
          scale (l.of ([] (const Unit& u) { return u.dist3 ? Dist3::drive : 1.0; })),
          alpha (l.of ([] (const Unit& u) { return u.dist3 ? Dist3::square : (u.dist2 ? Dist2::square : 0.0); })),
          halfK0 (l.of ([] (const Unit& u) { return u.dist3 ? 0.5 * Dist3::base : (u.dist2 ? 0.5 * Dist2::base : Faint::perPeak); })),
          halfK1 (l.of ([] (const Unit& u) { return 0.5 * (u.dist3 ? Dist3::slope : (u.dist2 ? Dist2::slope : 0.0)); })),
          on (l.of ([] (const Unit& u) { return u.on; })),
          mixTarget (l.of ([] (const Unit& u) { return (double) u.c.settings.mix / 100.0; })),
          mixCoeff (l.of ([] (const Unit& u) { return u.c.mixCoeff; })),
          bypassStep (l.of ([] (const Unit& u) { return u.c.bypassStep; })),
          faint (! l.a.dist2 && ! l.a.dist3 && ! l.b.dist2 && ! l.b.dist3)
    {
    }

    const Section dc, lowPass, bump;
    const Choice colourOn;
    const Pair decay, cap, scale, alpha, halfK0, halfK1, on, mixTarget, mixCoeff, bypassStep;
    const bool faint; // neither lane's colour circuit saturates
};

// What the colour stage carries from sample to sample: the unit's members of its carrier
// (Channel::forEachCarried), gathered from both lanes' units and scattered back by Carry
// (LaneSetup.h), listed here in the order of the unit's list.
struct ColourState
{
    static constexpr Channel::Carrier kCarrier = Channel::Carrier::colour;

    template <typename Visit>
    static constexpr void forEachCarried (Visit&& visit)
    {
        visit (&ColourState::dc);
        visit (&ColourState::lowPass);
        visit (&ColourState::bump);
        visit (&ColourState::peak);
        visit (&ColourState::drive);
        visit (&ColourState::mix);
        visit (&ColourState::bypass);
    }

    SectionState dc, lowPass, bump;
    Pair peak, drive, mix, bypass;
};

// Peak and drive followers and, while they move, the mix and bypass glides; `faint`:
// ColourConfig::faint holds.
template <bool faint, bool gliding>
ZB_LANE_INLINE void colour (const ColourConfig& k, ColourState& s, RunPair r, int i)
{
    followPeakAndDrive (s.peak, s.drive, k.decay, abs (load (r.a.y, r.b.y, i)), [&] (Pair peak) {
        if constexpr (faint) // alpha and k1 are 0, scale is 1: the terms that remain, as faintDistortion
            return k.halfK0 * min (k.cap, peak);
        else
        {
            const Pair p = min (k.cap, k.scale * peak);
            // It only lights the indicator: as p (alpha p + k / 2), within a few units in the last
            // place of the per-sample form, in three steps fewer.
            static_assert (Dist2::cap == Dist3::cap, "one cap on the reduction for both circuits' amounts");
            const Pair halfAmount = mulAdd (k.halfK1, min (Pair (Dist3::cap), load (r.a.reduction, r.b.reduction, i)), k.halfK0);
            return p * mulAdd (k.alpha, p, halfAmount);
        }
    });

    if constexpr (gliding)
        store (glideStep (s.mix, s.bypass, k.mixTarget, k.mixCoeff, k.on, k.bypassStep), r.a.blend, r.b.blend, i);
}

// Calls f with the faint and gliding flags of colour as constants: the colour stage's loops carry
// no test of them per sample.
template <typename F>
void withColourFlags (const ColourConfig& k, bool gliding, F&& f)
{
    withBool (k.faint, [&] (auto faint) { withBool (gliding, [&] (auto glides) { f (faint, glides); }); });
}

// The followers and glides of both lanes over samples `from` to n of a run.
inline void followColour (const ColourConfig& config, ColourState& state, RunPair r, int from, int n, bool gliding)
{
    withColourFlags (config, gliding, [&] (auto faint, auto glides) {
        const ColourConfig k = config;
        ColourState s = state;
        for (int i = from; i < n; ++i)
            colour<faint, glides> (k, s, r, i);
        state = s;
    });
}

// The colour filters in series, each a sample behind the one before it (see pipelineThree), with
// the followers and glides beside the first; `every`: every lane filters.
template <bool faint, bool gliding, bool every>
void filterColour (const ColourConfig& config, ColourState& state, RunPair r, int from, int n)
{
    const ColourConfig k = config;
    ColourState s = state;
    auto section = [&] (auto firstOrder, const Section& c, SectionState& f, Pair x) {
        if constexpr (! every)
            return filterWhere<firstOrder> (k.colourOn, c, f, x);
        else if constexpr (firstOrder)
            return filterFirstOrder (c, f, x);
        else
            return filter (c, f, x);
    };
    auto followAndBlockDc = [&] (int i) {
        colour<faint, gliding> (k, s, r, i);
        return section (std::true_type {}, k.dc, s.dc, load (r.a.shaped, r.b.shaped, i));
    };
    auto lowPass = [&] (Pair x) { return section (std::true_type {}, k.lowPass, s.lowPass, x); };
    auto bump = [&] (Pair x, int i) { store (section (std::false_type {}, k.bump, s.bump, x), r.a.shaped, r.b.shaped, i); };
    pipelineThree (from, n, followAndBlockDc, lowPass, bump);
    state = s;
}

// The followers, colour filters and glides of both lanes over samples `from` to n of a run.
inline void colourRun (const ColourConfig& config, ColourState& state, RunPair r, int from, int n, bool gliding)
{
    if (config.colourOn.none || n <= from)
        return followColour (config, state, r, from, n, gliding);
    withColourFlags (config, gliding, [&] (auto faint, auto glides) {
        withBool (config.colourOn.all, [&] (auto every) { filterColour<faint, glides, every> (config, state, r, from, n); });
    });
}

// The plain colour stage of another run, carried along in the ballistics' loop: alone, its short
// chains would leave the processor idle.
template <bool faint, bool gliding>
struct PlainColour
{
    ZB_LANE_INLINE void step (int i)
    {
        if (i < n)
            colour<faint, gliding> (k, s, r, i);
    }

    // The state, from the copy that did the steps.
    void handBack (PlainColour& owner) const { owner.s = s; }

    const ColourConfig k;
    ColourState s;
    RunPair r;
    int n;
};

// Whether the mix and bypass glides have come to rest, so that the blend stays as it is.
inline bool settled (const ColourConfig& k, const ColourState& s)
{
    return (glide (s.mix, k.mixTarget, k.mixCoeff) == s.mix).all() && (s.bypass == k.on).all();
}

} // namespace
} // namespace ZB_ISA_NAMESPACE
} // namespace zbs::blockpath
