#pragma once

#include "engine/IsaNamespace.h"
#include "engine/UnitBlock.h"
#include "engine/blockpath/LaneFilters.h"
#include "engine/blockpath/LaneUnits.h"
#include "engine/blockpath/Runs.h"
#include "engine/math/Lanes.h"
#include "engine/math/StagedLoops.h"
#include "engine/stages/Detector.h"

#include <cstddef>

// The detector stage over the block path's lanes: its filters, link and RMS for both units.
// Like every header of the block path, for its sources alone (one per instruction set): the code
// is in that set's namespace and internal to the source.
namespace zbs::blockpath
{
inline namespace ZB_ISA_NAMESPACE
{
namespace
{

using zbs::sample::Nowhere;
using zbs::sample::detectorValue;
using zbs::lanes::Pair;
using zbs::lanes::Choice;
using zbs::lanes::SectionOf;
using zbs::lanes::SectionStateOf;
using zbs::lanes::Section;
using zbs::lanes::SectionState;
using zbs::lanes::pair;
using zbs::lanes::first;
using zbs::lanes::second;
using zbs::lanes::swapped;
using zbs::lanes::store;
using zbs::lanes::filter;
using zbs::lanes::filterWhere;
#if defined(__AVX2__)
using zbs::lanes::Quad;
using zbs::lanes::quad;
using zbs::lanes::lowHalf;
using zbs::lanes::highHalf;
#endif

// What the detector reads and does not change during a block: its loop works on a copy, which no
// store into the runs can touch, so that its values stay in registers.
struct DetectorConfig
{
    explicit DetectorConfig (const LaneUnits& l)
        : hp (pair, l.a.c.detHighPass, l.b.c.detHighPass),
          band (pair, l.a.c.detBandEmphasis, l.b.c.detBandEmphasis),
          audio1 (pair, l.a.c.audioHighPass1, l.b.c.audioHighPass1),
          audio2 (pair, l.a.c.audioHighPass2, l.b.c.audioHighPass2),
          hpOn (l.choice ([] (const Unit& u) { return u.detHighPass; })),
          bandOn (l.choice ([] (const Unit& u) { return u.detBand; })),
          audioOn (l.choice ([] (const Unit& u) { return u.audioHighPass; })),
          linked (l.choice ([] (const Unit& u) { return u.linked; })),
          rms (l.choice ([] (const Unit& u) { return u.rms; })),
          gain (l.of ([] (const Unit& u) { return u.c.inputGain; })),
          rmsCoeff (l.of ([] (const Unit& u) { return u.c.rmsCoeff; })),
          allFilters (hpOn.all && bandOn.all && audioOn.all)
#if defined(__AVX2__)
          , first (quad, hp, audio1), second (quad, band, audio2)
#endif
    {
    }

    const Section hp, band, audio1, audio2;
    const Choice hpOn, bandOn, audioOn, linked, rms;
    const Pair gain, rmsCoeff;
    const bool allFilters; // every lane filters its detector and its audio twice
#if defined(__AVX2__)
    const SectionOf<4> first, second; // detector high-pass beside the audio's first, band beside its second
#endif
};

// What the detector carries from sample to sample: the unit's members of its carrier
// (Channel::forEachCarried), gathered from both lanes' units and scattered back by Carry
// (LaneSetup.h), listed here in the order of the unit's list.
struct DetectorState
{
    static constexpr Channel::Carrier kCarrier = Channel::Carrier::detector;

    template <typename Visit>
    static constexpr void forEachCarried (Visit&& visit)
    {
        visit (&DetectorState::hp);
        visit (&DetectorState::band);
        visit (&DetectorState::audio1);
        visit (&DetectorState::audio2);
        visit (&DetectorState::power);
        visit (&DetectorState::input);
        visit (&DetectorState::detected);
    }

    SectionState hp, band, audio1, audio2;
    Pair power, input, detected;
};

// The detector's two sections and the audio's two high-passes of both lanes, carried four-wide
// where the instruction set has room, while every lane runs all four.
#if defined(__AVX2__)
struct DetectorFilters
{
    explicit DetectorFilters (const DetectorState& s) : first (quad, s.hp, s.audio1), second (quad, s.band, s.audio2) {}
    void store (DetectorState& s) const
    {
        first.store (lowHalf, highHalf, s.hp, s.audio1);
        second.store (lowHalf, highHalf, s.band, s.audio2);
    }

    SectionStateOf<4> first, second;
};
#else
struct DetectorFilters
{
    explicit DetectorFilters (const DetectorState&) {}
    void store (DetectorState&) const {}
};
#endif

// Where the detector reads its samples: both units' inputs and link inputs, lane B's repeating
// lane A's on a mono track.
template <typename Sample>
struct Inputs
{
    Inputs (const UnitStreams<Sample>& s, bool stereo)
        : left (s.left), right (stereo ? s.right : s.left),
          linkLeft (s.linkLeft), linkRight (stereo ? s.linkRight : s.linkLeft),
          crossed (stereo && s.route == LinkRoute::crossed), external (s.route == LinkRoute::external)
    {
    }

    const Sample* left;
    const Sample* right;
    const Sample* linkLeft;
    const Sample* linkRight;
    const bool crossed, external;
};

// What a linked detector adds to its own signal: nothing (no lane links), the other unit's, the
// sidechain's, or silence (the other unit's on a mono track, where there is none).
enum class Link { off, otherUnit, sidechain, silence };

// Detector filters, link and RMS for sample `at` of the stream, index i of its run, with its input
// after the input gain. allFilters: DetectorConfig::allFilters holds; rms: some lane averages.
template <bool allFilters, Link link, bool rms, typename Sample>
ZB_LANE_INLINE void detect (const DetectorConfig& k, DetectorState& s, DetectorFilters& f, const Inputs<Sample>& in, RunPair r,
                            size_t at, int i, Pair input)
{
    s.input = input;
#if defined(__AVX2__)
    if constexpr (allFilters)
    {
        const Quad y = filter (k.second, f.second, filter (k.first, f.first, quad (s.input, s.input)));
        s.detected = lowHalf (y);
        store (highHalf (y), r.a.audio, r.b.audio, i);
    }
    else
#else
    (void) f;
#endif
    {
        s.detected = filterWhere<false> (k.bandOn, k.band, s.band, filterWhere<false> (k.hpOn, k.hp, s.hp, s.input));
        const Pair audio = filterWhere<true> (k.audioOn, k.audio1, s.audio1, s.input);
        store (filterWhere<false> (k.audioOn, k.audio2, s.audio2, audio), r.a.audio, r.b.audio, i);
    }

    // What a linked detector adds, and which lanes link and average, by the choices fixed for the block.
    Pair from = 0.0;
    if constexpr (link == Link::otherUnit)
        from = swapped (s.detected);
    else if constexpr (link == Link::sidechain)
        from = pair ((double) in.linkLeft[at], (double) in.linkRight[at]);
    const auto linked = [&] {
        if constexpr (link == Link::off)
            return Nowhere {};
        else
            return k.linked.lanes;
    }();
    const auto averaged = [&] {
        if constexpr (rms)
            return k.rms.lanes;
        else
            return Nowhere {};
    }();
    store (detectorValue (s.power, s.detected, from, linked, averaged, k.rmsCoeff), r.a.level, r.b.level, i);
}

// The detector of both lanes over the n samples of a run from `start` in the stream; `plain`:
// LaneConfig::plain holds, so that the detector is the input alone.
template <bool plain, typename Sample>
void detectRun (const DetectorConfig& config, DetectorState& state, const Inputs<Sample>& in, RunPair r, size_t start, int n)
{
    if constexpr (plain)
    {
        // The input alone, sample by sample independent: the static curve reads its levels from
        // the audio run too.
        const double gainA = first (config.gain), gainB = second (config.gain);
        for (int i = 0; i < n; ++i)
        {
            r.a.audio[i] = (double) in.left[start + (size_t) i] * gainA;
            r.b.audio[i] = (double) in.right[start + (size_t) i] * gainB;
        }
        state.input = state.detected = pair (r.a.audio[n - 1], r.b.audio[n - 1]);
        return;
    }
    const Link link = config.linked.none ? Link::off
                      : in.crossed       ? Link::otherUnit
                      : in.external      ? Link::sidechain
                                         : Link::silence;
    auto loop = [&] (auto every) {
        withConstant<Link, Link::off, Link::otherUnit, Link::sidechain, Link::silence> (link, [&] (auto from) {
            withBool (! config.rms.none, [&] (auto rms) {
                const DetectorConfig k = config;
                DetectorState s = state;
                DetectorFilters filters (s);
                auto gained = [&] (int i) {
                    const size_t at = start + (size_t) i;
                    return pair ((double) in.left[at], (double) in.right[at]) * k.gain;
                };
                forEachTwoAhead<Pair> (n, gained, [&] (int i, Pair input) {
                    detect<every, from, rms> (k, s, filters, in, r, start + (size_t) i, i, input);
                });
                if (every)
                    filters.store (s);
                state = s;
            });
        });
    };
#if defined(__AVX2__)
    withBool (config.allFilters, loop);
#else
    loop (std::false_type {});
#endif
}

} // namespace
} // namespace ZB_ISA_NAMESPACE
} // namespace zbs::blockpath
