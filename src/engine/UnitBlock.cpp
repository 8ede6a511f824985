#include "engine/UnitBlock.h"

#include "engine/BlockKernels.h"
#include "engine/LanePair.h"
#include "engine/ReleaseSeries.h"
#include "engine/SampleMath.h"

#include <algorithm>
#include <initializer_list>
#include <type_traits>

// The block path. Each run of kRunLength samples goes through three sequential stages, each a
// chain from sample to sample (detector, ballistics, colour filters and followers), and element-
// wise passes between them (levels and static curve; gain and colour shaping; output mix). The
// two units ride in the two lanes of one SIMD register through the sequential stages, and the
// stages are pipelined over the runs: one loop advances the detector of run k, the ballistics of
// run k - 1 and the colour filters of run k - 2, so that the processor overlaps three independent
// chains instead of waiting on each in turn. On a mono track lane B repeats lane A and is dropped.

namespace zbs
{
namespace
{

using namespace sample;
using namespace lanes;
using kernels::kRunLength;

// One unit's signals over one run of samples.
struct Run
{
    alignas (32) double dry[kRunLength];
    alignas (32) double audio[kRunLength];     // after the input gain and the audio high-pass
    alignas (32) double level[kRunLength];     // linked detector signal or mean square, then target
    alignas (32) double attack[kRunLength];    // opto attack coefficients
    alignas (32) double reduction[kRunLength];
    alignas (32) double y[kRunLength];         // gain-reduced audio
    alignas (32) double shaped[kRunLength];    // colour circuit output
    alignas (32) double blend[kRunLength];     // bypass gain times smoothed mix
};

// What a unit's settings select for the whole block.
struct Unit
{
    explicit Unit (Channel& channel)
        : c (channel),
          detHighPass ((c.settings.detectorMode & 1) != 0),
          detBand ((c.settings.detectorMode & 2) != 0),
          linked ((c.settings.detectorMode & 4) != 0),
          audioHighPass ((c.settings.audioMode & 1) != 0),
          filteredColour ((c.settings.audioMode & 6) != 0),
          dist3 ((c.settings.audioMode & 4) != 0),
          dist2 (! dist3 && (c.settings.audioMode & 2) != 0),
          measures (c.settings.ratioIndex != 0),
          rms (c.settings.ratioIndex == 1),
          opto (c.settings.ratioIndex == 5),
          shape (releaseShape (c.settings.ratioIndex)),
          optoScale (optoSlowReleaseScale (c.settings.release))
    {
    }

    // The Taylor coefficients of the release time around a reduction of g dB.
    ReleaseSeries::Expansion standardExpansion (double g) const
    {
        ReleaseSeries::Expansion e;
        const double e0 = std::exp (-g / 6.0);
        e.tau[0] = (shape.base + shape.depth * e0) * c.releaseTime;
        double term = shape.depth * e0 * c.releaseTime;
        for (int k = 1; k < ReleaseSeries::kTerms; ++k)
        {
            term *= -1.0 / (6.0 * k);
            e.tau[k] = term;
        }
        e.maxReach = 6.0;
        return e;
    }

    // The slow opto envelope's release time is linear in the memory.
    ReleaseSeries::Expansion optoExpansion (double memory) const
    {
        ReleaseSeries::Expansion e;
        e.tau[0] = optoSlowReleaseTime (optoScale, memory);
        e.tau[1] = optoScale * 2.15;
        e.maxReach = 0.05;
        return e;
    }

    Channel& c;
    const bool detHighPass, detBand, linked, audioHighPass, filteredColour, dist3, dist2;
    const bool measures, rms, opto;
    const ReleaseShape shape;
    const double optoScale;
};

// The units of the two lanes (both A on a mono track) and where their samples come from.
struct Lanes
{
    Unit& a;
    Unit& b;
    const bool stereo;

    template <typename F>
    Pair of (F f) const { return pair (f (a), f (b)); }

    template <typename F>
    Pair maskOf (F f) const { return mask (f (a), f (b)); }

    template <typename F>
    bool all (F f) const { return f (a) && f (b); }

    template <typename F>
    bool none (F f) const { return ! f (a) && ! f (b); }
};

// A section of both lanes that runs only where the unit's setting switches it in.
template <typename Section>
struct Switched
{
    template <typename F>
    Switched (const Lanes& l, const Biquad& fa, const Biquad& fb, F on)
        : f (fa, fb), lanesOn (l.maskOf (on)), allOn (l.all (on)), noneOn (l.none (on))
    {
    }

    ZB_LANE_INLINE Pair process (Pair x)
    {
        if (noneOn)
            return x;
        return allOn ? f.process (x) : f.process (x, lanesOn);
    }

    Section f;
    const Pair lanesOn;
    const bool allOn, noneOn;
};

// Input gain, detector filters, link and RMS: everything `pre` does and `post` up to the level.
template <typename Sample>
struct Detector
{
    Detector (const Lanes& l, const UnitStreams<Sample>& s)
        : lanes (l), streams (s),
          hp (l, l.a.c.detHighPass, l.b.c.detHighPass, [] (const Unit& u) { return u.detHighPass; }),
          band (l, l.a.c.detBandEmphasis, l.b.c.detBandEmphasis, [] (const Unit& u) { return u.detBand; }),
          audio1 (l, l.a.c.audioHighPass1, l.b.c.audioHighPass1, [] (const Unit& u) { return u.audioHighPass; }),
          audio2 (l, l.a.c.audioHighPass2, l.b.c.audioHighPass2, [] (const Unit& u) { return u.audioHighPass; }),
          gain (l.of ([] (const Unit& u) { return u.c.inputGain; })),
          rmsCoeff (l.of ([] (const Unit& u) { return onePole (u.c.attackTime + 0.004, u.c.sampleRate); })),
          power (l.of ([] (const Unit& u) { return u.c.rmsPower; })),
          linked (l.maskOf ([] (const Unit& u) { return u.linked; })),
          rms (l.maskOf ([] (const Unit& u) { return u.rms; })),
          anyRms (! l.none ([] (const Unit& u) { return u.rms; })),
          right (l.stereo ? s.right : s.left),
          linkRight (l.stereo ? s.linkRight : s.linkLeft),
          crossed (l.stereo && s.route == LinkRoute::crossed),
          external (s.route == LinkRoute::external)
    {
    }

    ZB_LANE_INLINE void step (Run& ra, Run& rb, size_t start, int i)
    {
        const size_t at = start + (size_t) i;
        const Pair x = pair ((double) streams.left[at], (double) right[at]);
        store (x, ra.dry, rb.dry, i);
        input = mul (x, gain);
        detected = band.process (hp.process (input));
        store (audio2.process (audio1.process (input)), ra.audio, rb.audio, i);

        Pair link = both (0.0);
        if (crossed)
            link = _mm_shuffle_pd (detected, detected, 1);
        else if (external)
            link = pair ((double) streams.linkLeft[at], (double) linkRight[at]);

        // (link + d) / 2, halving exactly.
        const Pair d = select (linked, mul (add (link, detected), both (0.5)), detected);
        if (anyRms)
            power = select (rms, add (power, mul (rmsCoeff, sub (mul (d, d), power))), power);
        store (select (rms, power, d), ra.level, rb.level, i);
    }

    void finish (const Run& ra, int lastIndex)
    {
        Channel& a = lanes.a.c;
        hp.f.store (a.detHighPass, scratch);
        band.f.store (a.detBandEmphasis, scratch);
        audio1.f.store (a.audioHighPass1, scratch);
        audio2.f.store (a.audioHighPass2, scratch);
        a.rmsPower = first (power);
        a.detectorIn = first (detected);
        a.audioIn = first (input);
        a.dryIn = ra.dry[lastIndex];
    }

    void finishSecond (const Run& rb, int lastIndex)
    {
        Channel& b = lanes.b.c;
        hp.f.store (scratch, b.detHighPass);
        band.f.store (scratch, b.detBandEmphasis);
        audio1.f.store (scratch, b.audioHighPass1);
        audio2.f.store (scratch, b.audioHighPass2);
        b.rmsPower = second (power);
        b.detectorIn = second (detected);
        b.audioIn = second (input);
        b.dryIn = rb.dry[lastIndex];
    }

    const Lanes& lanes;
    const UnitStreams<Sample>& streams;
    Switched<Sections> hp, band;
    Switched<FirstOrderSections> audio1;
    Switched<Sections> audio2;
    const Pair gain, rmsCoeff;
    Pair power, input = both (0.0), detected = both (0.0);
    const Pair linked, rms;
    const bool anyRms;
    const Sample* right;
    const Sample* linkRight;
    const bool crossed, external;
    Biquad scratch;
};

// The release polynomials of both lanes, evaluated side by side.
struct ReleaseLanes
{
    ReleaseSeries series[2];
    Pair anchor = both (0.0), reach = both (-1.0), p[ReleaseSeries::kDegree + 1] {};

    // Re-anchors the lanes set in `which` at x: standard releases or the opto's slow one.
    __attribute__ ((noinline)) void anchorLanes (int which, Pair x, const Lanes& l, bool opto)
    {
        for (int lane = 0; lane < 2; ++lane)
        {
            if ((which & (1 << lane)) == 0)
                continue;
            const Unit& u = lane == 0 ? l.a : l.b;
            const double at = lane == 0 ? first (x) : second (x);
            series[lane].anchorAt (at, u.c.sampleRate, opto ? u.optoExpansion (at) : u.standardExpansion (at));
        }
        anchor = pair (series[0].anchor(), series[1].anchor());
        reach = pair (series[0].reach(), series[1].reach());
        for (int k = 0; k <= ReleaseSeries::kDegree; ++k)
            p[k] = pair (series[0].coefficient (k), series[1].coefficient (k));
    }

    // c(x) for the lanes in `wanted`, re-anchoring those that left their reach.
    ZB_LANE_INLINE Pair at (Pair x, Pair wanted, const Lanes& l, bool opto)
    {
        Pair t = sub (x, anchor);
        const int outside = _mm_movemask_pd (_mm_and_pd (wanted, _mm_cmpnle_pd (abs (t), reach)));
        if (__builtin_expect (outside != 0, 0))
        {
            anchorLanes (outside, x, l, opto);
            t = sub (x, anchor);
        }
        const Pair t2 = mul (t, t);
        return add (add (add (p[0], mul (p[1], t)), mul (t2, add (p[2], mul (p[3], t)))),
                    mul (mul (t2, t2), add (p[4], mul (p[5], t))));
    }
};

// The ballistics of both lanes, standard or opto per unit.
struct Ballistics
{
    Ballistics (const Lanes& l, ReleaseLanes& standardReleases, ReleaseLanes& optoReleases)
        : lanes (l), releases (standardReleases), slowReleases (optoReleases),
          grDb (l.of ([] (const Unit& u) { return u.c.grDb; })),
          fast (l.of ([] (const Unit& u) { return u.c.optoFast; })),
          slow (l.of ([] (const Unit& u) { return u.c.optoSlow; })),
          memory (l.of ([] (const Unit& u) { return u.c.optoMemory; })),
          peak (l.of ([] (const Unit& u) { return u.c.grPeak; })),
          attackCoeff (l.of ([] (const Unit& u) { return u.c.attackCoeff; })),
          fastRelease (l.of ([] (const Unit& u) { return onePole (optoFastReleaseTime (u.c.settings.release), u.c.sampleRate); })),
          invRate (l.of ([] (const Unit& u) { return u.c.invSampleRate; })),
          on (l.maskOf ([] (const Unit& u) { return u.c.settings.on; })),
          opto (l.maskOf ([] (const Unit& u) { return u.opto; })),
          standard (_mm_xor_pd (opto, mask (true, true))),
          anyOpto (! l.none ([] (const Unit& u) { return u.opto; })),
          anyStandard (! l.all ([] (const Unit& u) { return u.opto; }))
    {
    }

    ZB_LANE_INLINE Pair standardStep (Pair target)
    {
        const Pair attacking = greater (target, grDb);
        Pair coeff = attackCoeff;
        if (_mm_movemask_pd (_mm_and_pd (attacking, standard)) != _mm_movemask_pd (standard))
        {
            const Pair release = releases.at (grDb, _mm_andnot_pd (attacking, standard), lanes, false);
            coeff = select (attacking, attackCoeff, release);
        }
        return select (standard, add (grDb, mul (sub (target, grDb), coeff)), grDb);
    }

    ZB_LANE_INLINE Pair optoStep (Pair target, Pair attack)
    {
        fast = select (opto, add (fast, mul (sub (target, fast), select (greater (target, fast), attack, fastRelease))), fast);

        const Pair slowAttacking = greater (target, slow);
        Pair coeff = attack;
        if (_mm_movemask_pd (_mm_and_pd (slowAttacking, opto)) != _mm_movemask_pd (opto))
        {
            const Pair release = slowReleases.at (memory, _mm_andnot_pd (slowAttacking, opto), lanes, true);
            coeff = select (slowAttacking, attack, release);
        }
        slow = select (opto, add (slow, mul (sub (target, slow), coeff)), slow);

        const Pair reduction = add (mul (both (0.4), fast), mul (both (0.6), slow));

        // Charges toward 1 over 3 s above 2 dB, discharges over 8 s below; mostly the same way for long.
        const Pair charging = greater (reduction, both (2.0));
        const Pair charged = add (memory, _mm_div_pd (mul (sub (both (1.0), memory), invRate), both (3.0)));
        const Pair discharged = add (memory, mul (mul (both (-0.125), memory), invRate));
        switch (_mm_movemask_pd (charging))
        {
            case 0: memory = select (opto, discharged, memory); break;
            case 3: memory = select (opto, charged, memory); break;
            default: memory = select (opto, select (charging, charged, discharged), memory); break;
        }
        return reduction;
    }

    ZB_LANE_INLINE void step (Run& ra, Run& rb, int i)
    {
        const Pair target = load (ra.level, rb.level, i);
        Pair reduction = grDb;
        if (anyStandard)
            reduction = grDb = standardStep (target);
        if (anyOpto)
            reduction = select (opto, optoStep (target, load (ra.attack, rb.attack, i)), reduction);
        peak = stdMax (peak, select (on, reduction, both (0.0)));
        store (reduction, ra.reduction, rb.reduction, i);
    }

    void storeInto (Channel& c, int lane) const
    {
        auto pick = [lane] (Pair p) { return lane == 0 ? first (p) : second (p); };
        c.grDb = pick (grDb);
        c.optoFast = pick (fast);
        c.optoSlow = pick (slow);
        c.optoMemory = pick (memory);
        c.grPeak = pick (peak);
    }

    const Lanes& lanes;
    ReleaseLanes& releases;
    ReleaseLanes& slowReleases;
    Pair grDb, fast, slow, memory, peak;
    const Pair attackCoeff, fastRelease, invRate, on, opto, standard;
    const bool anyOpto, anyStandard;
};

// Peak and drive followers, the colour circuit's filters and the mix and bypass glides.
struct Colour
{
    explicit Colour (const Lanes& l)
        : lanes (l),
          dc (l, l.a.c.dcBlocker, l.b.c.dcBlocker, [] (const Unit& u) { return u.filteredColour; }),
          lowPass (l, l.a.c.colourLowPass, l.b.c.colourLowPass, [] (const Unit& u) { return u.filteredColour; }),
          bump (l, l.a.c.lowBump, l.b.c.lowBump, [] (const Unit& u) { return u.filteredColour; }),
          peak (l.of ([] (const Unit& u) { return u.c.peakFollower; })),
          drive (l.of ([] (const Unit& u) { return u.c.driveFollower; })),
          mix (l.of ([] (const Unit& u) { return u.c.mixSmoothed; })),
          bypass (l.of ([] (const Unit& u) { return u.c.bypassGain; })),
          decay (l.of ([] (const Unit& u) { return followerDecay (u.c.sampleRate); })),
          // Each circuit's distortion estimate as alpha p^2 + (k / 2) p, p = min(cap, scale * peak),
          // k = k0 + k1 min(20, reduction): exactly the per-sample forms, term for term.
          cap (l.of ([] (const Unit& u) { return u.dist3 ? 1.2 : 1.5; })),
          scale (l.of ([] (const Unit& u) { return u.dist3 ? 1.4 : 1.0; })),
          alpha (l.of ([] (const Unit& u) { return u.dist3 ? 0.103 : (u.dist2 ? 0.01 : 0.0); })),
          k0 (l.of ([] (const Unit& u) { return u.dist3 ? 0.03 : (u.dist2 ? 0.02 : 0.0008); })),
          k1 (l.of ([] (const Unit& u) { return u.dist3 ? 0.004 : (u.dist2 ? 0.011 : 0.0); })),
          mixTarget (l.of ([] (const Unit& u) { return (double) u.c.settings.mix / 100.0; })),
          mixCoeff (l.of ([] (const Unit& u) { return u.c.mixCoeff; })),
          bypassTarget (l.of ([] (const Unit& u) { return u.c.settings.on ? 1.0 : 0.0; })),
          bypassStep (l.of ([] (const Unit& u) { return u.c.bypassStep; }))
    {
    }

    // Whether the mix and bypass glides have come to rest, so that the blend stays as it is.
    bool settled() const
    {
        const Pair next = add (mix, mul (sub (mixTarget, mix), mixCoeff));
        return _mm_movemask_pd (_mm_cmpeq_pd (next, mix)) == 3 && _mm_movemask_pd (_mm_cmpeq_pd (bypass, bypassTarget)) == 3;
    }

    ZB_LANE_INLINE void step (Run& ra, Run& rb, int i, bool gliding)
    {
        peak = stdMax (mul (peak, decay), abs (load (ra.y, rb.y, i)));
        const Pair p = stdMin (cap, mul (scale, peak));
        const Pair k = add (k0, mul (k1, stdMin (both (20.0), load (ra.reduction, rb.reduction, i))));
        const Pair distortion = add (mul (alpha, mul (p, p)), mul (mul (both (0.5), k), p));
        drive = stdMax (mul (drive, decay), distortion);

        store (bump.process (lowPass.process (dc.process (load (ra.shaped, rb.shaped, i)))), ra.shaped, rb.shaped, i);

        if (gliding)
        {
            mix = add (mix, mul (sub (mixTarget, mix), mixCoeff));
            const Pair up = stdMin (bypassTarget, add (bypass, bypassStep));
            const Pair down = stdMax (bypassTarget, sub (bypass, bypassStep));
            bypass = select (less (bypass, bypassTarget), up, select (greater (bypass, bypassTarget), down, bypass));
            store (mul (bypass, mix), ra.blend, rb.blend, i);
        }
    }

    void fillBlends (Run& ra, Run& rb, int n) const
    {
        const Pair blend = mul (bypass, mix);
        std::fill (ra.blend, ra.blend + n, first (blend));
        std::fill (rb.blend, rb.blend + n, second (blend));
    }

    void storeInto (Channel& c, int lane, Biquad& scratch) const
    {
        auto pick = [lane] (Pair p) { return lane == 0 ? first (p) : second (p); };
        dc.f.store (lane == 0 ? c.dcBlocker : scratch, lane == 0 ? scratch : c.dcBlocker);
        lowPass.f.store (lane == 0 ? c.colourLowPass : scratch, lane == 0 ? scratch : c.colourLowPass);
        bump.f.store (lane == 0 ? c.lowBump : scratch, lane == 0 ? scratch : c.lowBump);
        c.peakFollower = pick (peak);
        c.driveFollower = pick (drive);
        c.mixSmoothed = pick (mix);
        c.bypassGain = pick (bypass);
    }

    const Lanes& lanes;
    Switched<FirstOrderSections> dc, lowPass;
    Switched<Sections> bump;
    Pair peak, drive, mix, bypass;
    const Pair decay, cap, scale, alpha, k0, k1, mixTarget, mixCoeff, bypassTarget, bypassStep;
};

} // namespace

template <typename Sample>
void runUnits (Channel& a, Channel& b, const UnitStreams<Sample>& streams)
{
    const auto& kernel = kernels::table();
    const size_t total = streams.numSamples;
    if (total == 0)
        return;

    Unit unitA (a);
    Unit unitB (b);
    const bool stereo = streams.right != nullptr;
    const Lanes lanes { unitA, stereo ? unitB : unitA, stereo };

    Detector<Sample> detector (lanes, streams);
    ReleaseLanes standardReleases, optoReleases;
    Ballistics ballistics (lanes, standardReleases, optoReleases);
    Colour colour (lanes);

    // Three runs in flight; on a mono track lane B reads and writes lane A's arrays.
    Run runsA[3];
    Run runsB[3];
    auto runA = [&] (size_t k) -> Run& { return runsA[k % 3]; };
    auto runB = [&] (size_t k) -> Run& { return stereo ? runsB[k % 3] : runsA[k % 3]; };

    const size_t runs = (total + kRunLength - 1) / kRunLength;
    auto lengthOf = [&] (size_t k) { return (int) std::min<size_t> (kRunLength, total - k * kRunLength); };

    for (size_t k = 0; k < runs + 2; ++k)
    {
        // Stage of each run this time round: detector for run k, ballistics for k - 1, colour for k - 2.
        const bool detecting = k < runs, following = k >= 1 && k - 1 < runs, colouring = k >= 2;
        const int nDetect = detecting ? lengthOf (k) : 0;
        const int nFollow = following ? lengthOf (k - 1) : 0;
        const int nColour = colouring ? lengthOf (k - 2) : 0;
        const bool gliding = colouring && ! colour.settled();

        Run& detA = runA (k);
        Run& detB = runB (k);
        Run& folA = runA (k + 2);
        Run& folB = runB (k + 2);
        Run& colA = runA (k + 1);
        Run& colB = runB (k + 1);
        const size_t start = k * kRunLength;

        const int n = std::max ({ nDetect, nFollow, nColour });
        for (int i = 0; i < n; ++i)
        {
            if (i < nDetect)
                detector.step (detA, detB, start, i);
            if (i < nFollow)
                ballistics.step (folA, folB, i);
            if (i < nColour)
                colour.step (colA, colB, i, gliding);
        }

        // The element-wise passes round a short run up to four samples: give them defined values.
        auto clearTail = [] (double* x, int n) { std::fill (x + n, x + ((n + 3) & ~3), 0.0); };
        if (detecting)
            for (Run* r : { &detA, &detB })
            {
                clearTail (r->level, nDetect);
                clearTail (r->audio, nDetect);
            }
        if (following)
            for (Run* r : { &folA, &folB })
                clearTail (r->reduction, nFollow);

        if (detecting)
        {
            for (Unit* u : { &unitA, &unitB })
            {
                if (u == &unitB && ! stereo)
                    break;
                Run& r = u == &unitA ? detA : detB;
                if (! u->measures)
                    std::fill (r.level, r.level + nDetect, 0.0);
                else
                {
                    kernel.targetReductions (u->c, u->rms, r.level, nDetect);
                    if (u->opto)
                        kernel.optoAttacks (u->c, r.level, r.attack, nDetect);
                }
            }
            if (k + 1 == runs)
            {
                detector.finish (detA, nDetect - 1);
                if (stereo)
                    detector.finishSecond (detB, nDetect - 1);
            }
        }

        if (following)
        {
            kernel.colourShapes (a, folA.audio, folA.reduction, folA.y, folA.shaped, nFollow);
            if (stereo)
                kernel.colourShapes (b, folB.audio, folB.reduction, folB.y, folB.shaped, nFollow);
        }

        if (colouring)
        {
            if (! gliding)
                colour.fillBlends (colA, colB, nColour);
            const size_t at = (k - 2) * kRunLength;
            if constexpr (std::is_same_v<Sample, float>)
            {
                kernel.mixOutputsToFloat (a, colA.dry, colA.shaped, colA.blend, streams.left + at, nColour);
                if (stereo)
                    kernel.mixOutputsToFloat (b, colB.dry, colB.shaped, colB.blend, streams.right + at, nColour);
            }
            else
            {
                kernel.mixOutputs (a, colA.dry, colA.shaped, colA.blend, streams.left + at, nColour);
                if (stereo)
                    kernel.mixOutputs (b, colB.dry, colB.shaped, colB.blend, streams.right + at, nColour);
            }
        }
    }

    ballistics.storeInto (a, 0);
    Biquad scratch;
    colour.storeInto (a, 0, scratch);
    if (stereo)
    {
        ballistics.storeInto (b, 1);
        colour.storeInto (b, 1, scratch);
    }
}

template void runUnits (Channel&, Channel&, const UnitStreams<float>&);
template void runUnits (Channel&, Channel&, const UnitStreams<double>&);

} // namespace zbs
