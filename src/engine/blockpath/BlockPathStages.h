#pragma once

#include "engine/Channel.h"
#include "engine/IsaNamespace.h"
#include "engine/UnitBlock.h"
#include "engine/blockpath/BallisticsLanes.h"
#include "engine/blockpath/BlockPath.h"
#include "engine/blockpath/ColourLanes.h"
#include "engine/blockpath/DetectorLanes.h"
#include "engine/blockpath/ElementPasses.h"
#include "engine/blockpath/LaneSetup.h"
#include "engine/blockpath/LaneUnits.h"
#include "engine/blockpath/Runs.h"
#include "engine/blockpath/Schedule.h"

#include <algorithm>
#include <tuple>

// Each stage of the block path on its own, over one run of at most kRunLength values, with the
// same functions and the same preparation as runPipeline gives it: the tests hold every stage to
// the per-sample path's form of it, where the whole-unit comparison would let a fault hide behind
// the stages around it.
// Like every header of the block path, for its sources alone (one per instruction set): the code
// is in that set's namespace and internal to the source.
namespace zbs::blockpath
{
inline namespace ZB_ISA_NAMESPACE
{
namespace
{

using zbs::lanes::Choice;
using zbs::lanes::first;
using zbs::lanes::store;
using zbs::lanes::sin4;

// The first n values into `to`, and the rest of its rounded-up group set to `fill`.
inline void copyRun (const double* from, double* to, int n, double fill = 0.0)
{
    std::copy (from, from + n, to);
    std::fill (to + n, to + roundedUp (n), fill);
}

// Both lanes' units, settings and state, set up as the block sets them up: of units a and b, or of
// one unit in both lanes as on a mono track.
struct StageLanes
{
    StageLanes (Channel& a, Channel& b) : unitA (a), unitB (b), lanes { unitA, unitB }, config (lanes), state (lanes) {}
    explicit StageLanes (Channel& c) : unitA (c), unitB (c), lanes { unitA, unitA }, config (lanes), state (lanes) {}

    const Unit unitA, unitB;
    const LaneUnits lanes;
    const LaneConfig config;
    LaneState state;
};

inline void stageDetector (Channel& a, Channel& b, double* inA, double* inB, LinkRoute route, const double* linkA, const double* linkB,
                           double* audioA, double* audioB, double* valueA, double* valueB, int n)
{
    StageLanes l (a, b);
    const LaneConfig& config = l.config;
    LaneState& state = l.state;
    RunArrays arraysA, arraysB;
    const Run runA = arraysA.run(), runB = arraysB.run();
    const RunPair r { runA, runB };
    const Inputs<double> in (UnitStreams<double> { inA, inB, route, linkA, linkB, (size_t) n }, true);
    if (config.plain)
        detectRun<true> (config.detector, state.detector, in, r, 0, n);
    else
        detectRun<false> (config.detector, state.detector, in, r, 0, n);
    state.store (a, 0);
    state.store (b, 1);

    // The plain detector's values are the audio itself.
    for (auto [run, audio, value] : { std::tuple { &runA, audioA, valueA }, std::tuple { &runB, audioB, valueB } })
    {
        std::copy (run->audio, run->audio + n, audio);
        const double* values = config.plain ? run->audio : run->level;
        std::copy (values, values + n, value);
    }
}

inline void stageTargets (Channel& c, const double* detected, double* target, int n)
{
    const Unit unit (c);
    RunArrays arrays;
    const Run run = arrays.run();
    copyRun (detected, run.level, n);
    targetsOf (unit, run.level, run, n);
    std::copy (run.level, run.level + n, target);
}

inline void stageBallistics (Channel& a, Channel& b, const double* targetA, const double* targetB, double* reductionA,
                             double* reductionB, int n)
{
    StageLanes l (a, b);
    const LaneUnits& lanes = l.lanes;
    const LaneConfig& config = l.config;
    LaneState& state = l.state;
    RunArrays arraysA, arraysB;
    const Run runA = arraysA.run(), runB = arraysB.run();
    const RunPair r { runA, runB };
    for (auto [unit, target, run] : { std::tuple { &l.unitA, targetA, &runA }, std::tuple { &l.unitB, targetB, &runB } })
    {
        copyRun (target, run->level, n);
        if (unit->opto)
            optoAttacks (unit->optoAttack, run->level, run->attack, n);
    }

    NoCompanion none;
    const Choice& opto = config.ballistics.opto;
    if (opto.none)
        followWhole<Follow::standard> (lanes, config.ballistics, state.ballistics, state.standard, state.slow, r, n, none);
    else if (opto.all)
        followWhole<Follow::opto> (lanes, config.ballistics, state.ballistics, state.standard, state.slow, r, n, none);
    else
        followWhole<Follow::mixed> (lanes, config.ballistics, state.ballistics, state.standard, state.slow, r, n, none);

    state.store (a, 0);
    state.store (b, 1);
    std::copy (runA.reduction, runA.reduction + n, reductionA);
    std::copy (runB.reduction, runB.reduction + n, reductionB);
}

// One unit in both lanes as on a mono track, for its colour and output stages: its settings and
// state, and a run holding the reductions and `signal` in the array `into` names.
struct MonoColour
{
    MonoColour (Channel& c, const double* reduction, const double* signal, double* Run::* into, int n)
        : lanes (c), config (lanes.config.colour), state (lanes.state.colour), run (arrays.run())
    {
        copyRun (reduction, run.reduction, n);
        copyRun (signal, run.*into, n);
    }

    RunPair runs() { return { run, run }; }

    StageLanes lanes;
    const ColourConfig& config;
    ColourState& state;
    RunArrays arrays {};
    const Run run;
};

inline void stageColour (Channel& c, const double* y, const double* reduction, double* shaped, int n)
{
    MonoColour m (c, reduction, y, &Run::audio, n);
    alignas (32) double unity[kRunLength];
    std::fill (unity, unity + kRunLength, 1.0); // y = audio * 1 exactly

    colourShapes (c, m.run.audio, m.run.reduction, unity, m.run.y, m.run.shaped, n);
    colourRun (m.config, m.state, m.runs(), 0, n, ! settled (m.config, m.state));
    m.lanes.state.store (c, 0);
    std::copy (m.run.shaped, m.run.shaped + n, shaped);
}

// The glides (with the followers they run beside, here on silence), the reduction meter's peak and
// the output mix into the dry samples of `stream`.
inline void stageOutput (Channel& c, const double* shaped, const double* reduction, double* stream, int n)
{
    MonoColour m (c, reduction, shaped, &Run::shaped, n);
    std::fill (m.run.y, m.run.y + kRunLength, 0.0);

    const bool gliding = ! settled (m.config, m.state);
    followColour (m.config, m.state, m.runs(), 0, n, gliding);
    if (! gliding)
        std::fill (m.run.blend, m.run.blend + n, first (m.state.bypass * m.state.mix));
    if (m.lanes.unitA.on != 0.0)
        c.grPeak = peakOf (c.grPeak, m.run.reduction, roundedUp (n));
    mixOutputs (c, m.run.shaped, m.run.blend, stream, n);
    m.lanes.state.store (c, 0);
}

const Stages stages { kRunLength, stageDetector, stageTargets, stageBallistics, stageColour, stageOutput, sin4 };

} // namespace
} // namespace ZB_ISA_NAMESPACE
} // namespace zbs::blockpath
