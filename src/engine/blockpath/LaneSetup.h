#pragma once

#include "engine/Biquad.h"
#include "engine/Channel.h"
#include "engine/IsaNamespace.h"
#include "engine/blockpath/BallisticsLanes.h"
#include "engine/blockpath/ColourLanes.h"
#include "engine/blockpath/DetectorLanes.h"
#include "engine/blockpath/LaneUnits.h"
#include "engine/blockpath/ReleaseLanes.h"

#include <type_traits>
#include <utility>

// What the block path's lanes read and carry during a block: each stage's settings, and its state
// gathered from the units and scattered back.
// Like every header of the block path, for its sources alone (one per instruction set): the code
// is in that set's namespace and internal to the source.
namespace zbs::blockpath
{
inline namespace ZB_ISA_NAMESPACE
{
namespace
{

using zbs::lanes::SectionState;
using zbs::lanes::pair;
using zbs::lanes::first;
using zbs::lanes::second;
using zbs::lanes::lane;
using zbs::lanes::store;

struct LaneConfig
{
    explicit LaneConfig (const LaneUnits& l)
        : detector (l), ballistics (l), colour (l),
          plain (detector.hpOn.none && detector.bandOn.none && detector.audioOn.none && detector.linked.none
                 && detector.rms.none && colour.colourOn.none)
    {
    }

    const DetectorConfig detector;
    const BallisticsConfig ballistics;
    const ColourConfig colour;
    const bool plain; // no lane filters, links or averages its detector, or filters its colour
};

// The unit's members that a stage's state carries, paired in order with the state's own: filter
// sections with section states, doubles with pairs (lane 0 for unit A, lane 1 for unit B).
template <typename State>
struct Carry
{
    static constexpr int kMost = 8;

    struct UnitMembers
    {
        Biquad Channel::* sections[kMost] {};
        double Channel::* values[kMost] {};
        int sectionCount = 0, valueCount = 0;
    };

    static constexpr UnitMembers unitMembers()
    {
        UnitMembers m;
        Channel::forEachCarried ([&m] (Channel::Carrier carrier, auto member) {
            if (carrier != State::kCarrier)
                return;
            if constexpr (std::is_same_v<decltype (member), Biquad Channel::*>)
                m.sections[m.sectionCount++] = member;
            else
                m.values[m.valueCount++] = member;
        });
        return m;
    }

    static constexpr UnitMembers kUnit = unitMembers();

    // Calls f (unit member, state member) for each pair.
    template <typename F>
    static void zip (F f)
    {
        int section = 0, value = 0;
        State::forEachCarried ([&] (auto member) {
            if constexpr (std::is_same_v<decltype (member), SectionState State::*>)
                f (kUnit.sections[section++], member);
            else
                f (kUnit.values[value++], member);
        });
    }

    // The state's members of each kind, to be held against the unit's.
    static constexpr std::pair<int, int> stateCounts()
    {
        std::pair<int, int> counts { 0, 0 };
        State::forEachCarried ([&counts] (auto member) {
            if constexpr (std::is_same_v<decltype (member), SectionState State::*>)
                ++counts.first;
            else
                ++counts.second;
        });
        return counts;
    }

    static_assert (stateCounts().first == kUnit.sectionCount && stateCounts().second == kUnit.valueCount,
                   "a stage's state carries every member the unit lists for it");

    static State gather (const LaneUnits& l)
    {
        State s;
        zip ([&] (auto unitMember, auto stateMember) {
            if constexpr (std::is_same_v<decltype (unitMember), Biquad Channel::*>)
                s.*stateMember = SectionState (pair, l.a.c.*unitMember, l.b.c.*unitMember);
            else
                s.*stateMember = pair (l.a.c.*unitMember, l.b.c.*unitMember);
        });
        return s;
    }

    // Back into the unit of lane k.
    static void scatter (const State& s, Channel& c, int k)
    {
        zip ([&] (auto unitMember, auto stateMember) {
            if constexpr (std::is_same_v<decltype (unitMember), Biquad Channel::*>)
            {
                Biquad unused;
                (s.*stateMember).store (first, second, k == 0 ? c.*unitMember : unused, k == 0 ? unused : c.*unitMember);
            }
            else
                c.*unitMember = lane (s.*stateMember, k);
        });
    }
};

struct LaneState
{
    explicit LaneState (const LaneUnits& l)
        : detector (Carry<DetectorState>::gather (l)), ballistics (Carry<BallisticsState>::gather (l)),
          colour (Carry<ColourState>::gather (l)), standard (l, &Channel::standardRelease, &Channel::grDb),
          slow (l, &Channel::slowRelease, &Channel::optoMemory)
    {
    }

    // Back into the unit of lane k.
    void store (Channel& c, int k) const
    {
        Carry<DetectorState>::scatter (detector, c, k);
        Carry<BallisticsState>::scatter (ballistics, c, k);
        Carry<ColourState>::scatter (colour, c, k);
        standard.store (c, &Channel::standardRelease, k);
        slow.store (c, &Channel::slowRelease, k);
    }

    DetectorState detector;
    BallisticsState ballistics;
    ColourState colour;
    StandardRelease standard; // the ballistics' release polynomials, anchored as they go
    OptoRelease slow;
};

} // namespace
} // namespace ZB_ISA_NAMESPACE
} // namespace zbs::blockpath
