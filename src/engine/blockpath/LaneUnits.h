#pragma once

#include "engine/Channel.h"
#include "engine/IsaNamespace.h"
#include "engine/blockpath/ElementPasses.h"
#include "engine/blockpath/LaneFilters.h"
#include "engine/math/ReleaseSeries.h"
#include "engine/stages/Ballistics.h"
#include "engine/stages/StaticCurve.h"

#include <type_traits>

// The two units of the block path's lanes, and what their settings select for a whole block.
// Like every header of the block path, for its sources alone (one per instruction set): the code
// is in that set's namespace and internal to the source.
namespace zbs::blockpath
{
inline namespace ZB_ISA_NAMESPACE
{
namespace
{

using zbs::sample::Curve;
using zbs::sample::ReleaseShape;
using zbs::sample::releaseShape;
using zbs::sample::optoSlowReleaseScale;
using zbs::lanes::Pair;
using zbs::lanes::Choice;
using zbs::lanes::pair;

// What a unit's settings select for the whole block.
struct Unit
{
    explicit Unit (Channel& channel)
        : c (channel),
          detHighPass (c.settings.detectorHighPass()),
          detBand (c.settings.bandEmphasis()),
          linked (c.settings.linked()),
          audioHighPass (c.settings.audioHighPass()),
          filteredColour (c.settings.filteredColour()),
          dist3 (c.settings.dist3()),
          dist2 (c.settings.dist2()),
          measures (c.settings.measures()),
          rms (c.settings.rmsDetection()),
          opto (c.settings.optoBallistics()),
          on (c.settings.on ? 1.0 : 0.0),
          shape (releaseShape (c.settings)),
          optoScale (optoSlowReleaseScale (c.settings.release)),
          quiet (c.quietBelow),
          optoAttack (c)
    {
    }

    // The Taylor coefficients of the release time around a reduction of g dB.
    StandardReleaseSeries::Expansion standardExpansion (double g) const
    {
        return standardReleaseExpansion (shape.base, shape.depth, c.releaseTime, g);
    }

    // Whether the static curve and the opto's attack give this unit and `other` the same targets and
    // attack coefficients for the same levels.
    bool sameTargetsAs (const Unit& other) const
    {
        const Curve x (c), y (other.c);
        const bool sameCurve = x.threshold == y.threshold && x.knee == y.knee && x.ratio == y.ratio && x.secondStage == y.secondStage
                               && (! x.secondStage || (x.threshold2 == y.threshold2 && x.knee2 == y.knee2 && x.ratio2 == y.ratio2));
        const bool sameAttack = ! opto || (optoAttack.attackTime == other.optoAttack.attackTime && optoAttack.fs == other.optoAttack.fs);
        return measures == other.measures && rms == other.rms && opto == other.opto && sameCurve && sameAttack;
    }

    // The slow opto envelope's release time is linear in the memory.
    OptoReleaseSeries::Expansion optoExpansion (double memory) const { return optoReleaseExpansion (optoScale, memory); }

    Channel& c;
    const bool detHighPass, detBand, linked, audioHighPass, filteredColour, dist3, dist2;
    const bool measures, rms, opto;
    const double on; // the bypass gain's target, and the weight of the reduction's meter
    const ReleaseShape shape;
    const double optoScale;
    const double quiet;
    const OptoAttack optoAttack;
};

// Calls f with std::integral_constant<T, v> for the value v of `value` among `Values`: a loop
// instantiated for each setting that is fixed for a whole block carries no test of it per sample.
template <typename T, T... Values, typename F>
void withConstant (T value, F&& f)
{
    ((value == Values ? f (std::integral_constant<T, Values> {}) : void()), ...);
}

template <typename F>
void withBool (bool value, F&& f)
{
    withConstant<bool, false, true> (value, f);
}

// The units of the two lanes: A and B, or A twice on a mono track.
struct LaneUnits
{
    const Unit& a;
    const Unit& b;

    template <typename F>
    Pair of (F f) const { return pair (f (a), f (b)); }

    template <typename F>
    Choice choice (F f) const { return Choice (f (a), f (b)); }
};

} // namespace
} // namespace ZB_ISA_NAMESPACE
} // namespace zbs::blockpath
