#pragma once

#include "engine/Channel.h"
#include "engine/IsaNamespace.h"
#include "engine/UnitBlock.h"
#include "engine/blockpath/BallisticsLanes.h"
#include "engine/blockpath/ColourLanes.h"
#include "engine/blockpath/DetectorLanes.h"
#include "engine/blockpath/ElementPasses.h"
#include "engine/blockpath/LaneSetup.h"
#include "engine/blockpath/LaneUnits.h"
#include "engine/blockpath/ReleaseLanes.h"
#include "engine/blockpath/Runs.h"
#include "engine/math/Lanes.h"
#include "engine/oversampling/HalfBandCascade.h"
#include "engine/stages/OutputMix.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

// The block path. Each run of kRunLength samples goes through three sequential stages, each a
// chain from sample to sample (detector, ballistics, colour filters and followers), and element-
// wise passes between them (levels and static curve; gain and colour shaping; output mix). The
// two units ride in the two lanes of one SIMD register through the sequential stages, and the
// stages are pipelined over the runs: each round runs the detector over run k, the colour filters
// over run k - 2 and the ballistics over run k - 1, independent of each other, so that the
// processor can overlap the end of one loop with the next. Each stage has a loop of its own, with
// few enough values to keep in registers (one loop for all three spilled them on every sample),
// but for a plain colour stage: its few values and short chains ride in the ballistics' loop. On a
// mono track lane B repeats lane A and is dropped.

// Like every header of the block path, for its sources alone (one per instruction set): the code
// is in that set's namespace and internal to the source.
namespace zbs::blockpath
{
inline namespace ZB_ISA_NAMESPACE
{
namespace
{

using zbs::sample::mixOutput;
using zbs::lanes::Pair;
using zbs::lanes::lane;
using zbs::lanes::load;
using zbs::lanes::store;

// The output mix of both lanes over the n samples of a run (n even), taken down to the base rate on
// the way, into output sample `at` on: the mix's element-wise steps fill in beside the
// downsampler's chains.
template <int Sections>
void mixDownsampled (const LaneUnits& l, RunPair r, const float* dryA, const float* dryB, int n, const Downsampling& to, size_t at)
{
    // Samples i and i + 1 of one lane, as floats.
    auto mixed = [] (const float* dry, const Run& run, Pair gain, int i) {
        const Pair d = _mm_cvtps_pd (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (dry + i)));
        return _mm_cvtpd_ps (mixOutput (d, Pair::load (run.shaped + i), gain, Pair::load (run.blend + i)).v);
    };
    const Pair gainA (l.a.c.outputGain), gainB (l.b.c.outputGain);
    float* left = to.left + at;
    float* right = to.right != nullptr ? to.right + at : nullptr;
    // LaneUnits: even left, even right, odd left, odd right.
    downsampleRun<Sections> (
        *to.filter, n / 2, [&] (int j) { return _mm_unpacklo_ps (mixed (dryA, r.a, gainA, 2 * j), mixed (dryB, r.b, gainB, 2 * j)); },
        [&] (int j, __m128 sum) { storeLeftRight (sum, left, right, j); });
}

// The static curve's targets of a run into its levels, from the detector values in `detected`
// (which may be the levels themselves), and the opto's attack coefficients for them.
inline void targetsOf (const Unit& unit, const double* detected, const Run& run, int n)
{
    if (! unit.measures)
    {
        std::fill (run.level, run.level + n, 0.0);
        return;
    }
    targetReductions (unit.c, unit.rms, unit.quiet, detected, run.level, n);
    if (unit.opto)
        optoAttacks (unit.optoAttack, run.level, run.attack, n);
}

template <Follow kind, typename Sample>
void runPipeline (const LaneUnits& lanes, const LaneConfig& k, LaneState& state, const UnitStreams<Sample>& streams)
{
    const bool stereo = streams.right != nullptr;
    const Unit* units[2] = { &lanes.a, &lanes.b };
    const int unitCount = stereo ? 2 : 1;
    const Inputs<Sample> in (streams, stereo);

    // The runs in flight, on the stack (13 arrays of kRunLength doubles for each lane); on a mono
    // track lane B reads and writes lane A's arrays.
    RunsInFlight runsA, runsB;
    // Round r's runs: the one it detects (behind = 0), follows (1) or colours (2).
    auto runs = [&] (size_t r, size_t behind) {
        const size_t k = r - behind;
        return RunPair { runsA.run (k), stereo ? runsB.run (k) : runsA.run (k) };
    };

    const size_t total = streams.numSamples;
    const size_t runCount = (total + kRunLength - 1) / kRunLength;
    auto lengthOf = [&] (size_t r) { return (int) std::min<size_t> (kRunLength, total - r * kRunLength); };

    // The element-wise passes round a short run up to four samples: give them defined values.
    auto clearTail = [] (double* x, int n) { std::fill (x + n, x + ((n + 3) & ~3), 0.0); };

    // Linked units with the same settings see the same levels and follow the same reductions: their
    // targets and gains are then computed once, for lane A.
    const bool sameTargets = stereo && lanes.a.sameTargetsAs (lanes.b);
    alignas (32) double gain[kRunLength];

    // The output to the base rate through the downsampler, where there is one.
    const Downsampling* down = nullptr;
    if constexpr (std::is_same_v<Sample, float>)
        down = streams.down.filter != nullptr ? &streams.down : nullptr;

    for (size_t r = 0; r < runCount + 2; ++r)
    {
        // This time round: the detector for run r, the ballistics for r - 1, the colour for r - 2.
        const bool detecting = r < runCount, following = r >= 1 && r - 1 < runCount, colouring = r >= 2;
        const struct { int detect, follow, colour; } n { detecting ? lengthOf (r) : 0, following ? lengthOf (r - 1) : 0,
                                                         colouring ? lengthOf (r - 2) : 0 };
        const RunPair det = runs (r, 0), fol = runs (r, 1), col = runs (r, 2);
        const bool gliding = colouring && ! settled (k.colour, state.colour);

        if (detecting)
        {
            if (k.plain)
                detectRun<true> (k.detector, state.detector, in, det, r * kRunLength, n.detect);
            else
                detectRun<false> (k.detector, state.detector, in, det, r * kRunLength, n.detect);
        }

        // The ballistics, and the colour stage: beside them where it is plain, after them otherwise.
        if (colouring && k.plain)
        {
            int coloured = 0;
            if (following)
                withColourFlags (k.colour, gliding, [&] (auto faint, auto glides) {
                    PlainColour<faint, glides> companion { k.colour, state.colour, col, n.colour };
                    followWhole<kind> (lanes, k.ballistics, state.ballistics, state.standard, state.slow, fol, n.follow, companion);
                    state.colour = companion.s;
                    coloured = std::min (n.follow, n.colour);
                });
            followColour (k.colour, state.colour, col, coloured, n.colour, gliding);
        }
        else
        {
            NoCompanion none;
            if (following)
                followWhole<kind> (lanes, k.ballistics, state.ballistics, state.standard, state.slow, fol, n.follow, none);
            if (colouring)
                colourRun (k.colour, state.colour, col, 0, n.colour, gliding);
        }

        // Decided before lane A's passes turn its levels into targets.
        const double* levelsA = k.plain ? det.a.audio : det.a.level;
        const double* levelsB = k.plain ? det.b.audio : det.b.level;
        const bool sharedTargets = detecting && sameTargets && sameValues (levelsA, levelsB, n.detect);
        const bool sharedGains = following && stereo && sameValues (fol.a.reduction, fol.b.reduction, n.follow);

        for (int u = 0; u < unitCount; ++u)
        {
            const Unit& unit = *units[u];
            const Run& run = u == 0 ? det.a : det.b;
            const Run& folRun = u == 0 ? fol.a : fol.b;
            const Run& colRun = u == 0 ? col.a : col.b;

            if (detecting)
            {
                clearTail (run.level, n.detect);
                clearTail (run.audio, n.detect);
                if (u == 1 && sharedTargets)
                {
                    std::copy (det.a.level, det.a.level + roundedUp (n.detect), run.level);
                    if (unit.opto)
                        std::copy (det.a.attack, det.a.attack + roundedUp (n.detect), run.attack);
                }
                else // the plain detector signal is the audio itself
                    targetsOf (unit, k.plain ? run.audio : run.level, run, n.detect);
                if (r + 1 == runCount)
                    unit.c.dryIn = (double) (u == 0 ? streams.left : streams.right)[total - 1];
            }

            if (following)
            {
                clearTail (folRun.reduction, n.follow);
                // A unit switched off adds 0, which leaves its peak as it is.
                if (unit.on != 0.0)
                    unit.c.grPeak = peakOf (unit.c.grPeak, folRun.reduction, roundedUp (n.follow));
                if (u == 0 || ! sharedGains)
                    gains (folRun.reduction, gain, n.follow);
                colourShapes (unit.c, folRun.audio, folRun.reduction, gain, folRun.y, folRun.shaped, n.follow);
            }

            if (colouring)
            {
                if (! gliding)
                    std::fill (colRun.blend, colRun.blend + n.colour, lane (state.colour.bypass * state.colour.mix, u));
                if (down == nullptr)
                    mixOutputs (unit.c, colRun.shaped, colRun.blend, (u == 0 ? streams.left : streams.right) + (r - 2) * kRunLength,
                                n.colour);
            }
        }

        if constexpr (std::is_same_v<Sample, float>)
            if (colouring && down != nullptr)
            {
                const float* dry = streams.left + (r - 2) * kRunLength;
                const float* dryB = stereo ? streams.right + (r - 2) * kRunLength : dry;
                withSectionCount (down->filter->cascade.sections, [&] (auto sections) {
                    mixDownsampled<decltype (sections)::value> (lanes, col, dry, dryB, n.colour, *down, (r - 2) * kRunLength / 2);
                });
            }
    }
}

template <typename Sample>
void run (Channel& a, Channel& b, const UnitStreams<Sample>& streams)
{
    if (streams.numSamples == 0)
        return;

    const Unit unitA (a);
    const Unit unitB (b);
    const bool stereo = streams.right != nullptr;
    const LaneUnits lanes { unitA, stereo ? unitB : unitA };
    const LaneConfig config (lanes);
    LaneState state (lanes);

    if (config.ballistics.opto.none)
        runPipeline<Follow::standard> (lanes, config, state, streams);
    else if (config.ballistics.opto.all)
        runPipeline<Follow::opto> (lanes, config, state, streams);
    else
        runPipeline<Follow::mixed> (lanes, config, state, streams);

    state.store (a, 0);
    if (stereo)
        state.store (b, 1);
}

} // namespace
} // namespace ZB_ISA_NAMESPACE
} // namespace zbs::blockpath
