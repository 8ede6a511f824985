// Each stage of the block path, the one the plug-in plays, against the per-sample path's form of
// it on tables of edge inputs; and the series the block path evaluates in place of the C library
// against long double over their whole ranges, in units in the last place.

#include "BlockPathBuilds.h"
#include "UnitDriver.h"
#include "engine/Channel.h"
#include "engine/blockpath/BlockPath.h"
#include "engine/math/ReleaseSeries.h"
#include "engine/stages/Ballistics.h"
#include "engine/stages/StaticCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <vector>

using namespace enginetest;

namespace
{

constexpr double kFs = 96000.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// NaN for NaN, the same infinity, or within `relative` of the reference or `absolute` of it.
bool agrees (double got, double reference, double relative, double absolute)
{
    if (std::isnan (reference) || std::isnan (got))
        return std::isnan (reference) && std::isnan (got);
    if (got == reference)
        return true;
    const double diff = std::abs (got - reference);
    return diff <= absolute || diff <= relative * std::abs (reference);
}

// Calls stage (from, n) over `size` values in runs of at most the build's run length.
void inRuns (const zbs::blockpath::Stages& stages, size_t size, const std::function<void (size_t, int)>& stage)
{
    for (size_t from = 0; from < size; from += (size_t) stages.runLength)
        stage (from, (int) std::min<size_t> ((size_t) stages.runLength, size - from));
}

// `value` for `seconds` at the end of v.
void hold (std::vector<double>& v, double value, double seconds, double fs = kFs)
{
    v.insert (v.end(), (size_t) std::lround (seconds * fs), value);
}

// The units in range and an unknown ratio position, with the attack and release knobs at their
// ends and in the middle (the 2:1 knee widens with them).
std::vector<zbs::ChannelSettings> curveSettings()
{
    std::vector<zbs::ChannelSettings> all;
    for (int ratio = 0; ratio <= 8; ++ratio)
        for (float knob : { 0.0f, 5.0f, 10.5f })
        {
            zbs::ChannelSettings s;
            s.ratioIndex = ratio;
            s.attack = knob;
            s.release = 10.5f - knob;
            all.push_back (s);
        }
    return all;
}

class BlockPathStage : public EachBlockPathBuild
{
protected:
    const zbs::blockpath::Stages& stages() const { return build().stages; }
};

// The levels in dB at which a stage's curve changes form: its threshold and its knee's feet, and
// just either side of them.
void addEdges (std::vector<double>& levels, double threshold, double knee)
{
    for (double edge : { threshold - knee / 2.0, threshold, threshold + knee / 2.0 })
        for (double offset : { -1e-3, -1e-9, 0.0, 1e-9, 1e-3 })
            levels.push_back (edge + offset);
}

// The input level at which the second stage, which hears the level less the first stage's
// reduction, is `over2` dB over its threshold: that level rises with the input, so bisection finds it.
double secondStageLevel (const zbs::Channel& c, double over2)
{
    auto over = [&] (double level) {
        return level - zbs::sample::kneeStage (level - c.threshold, c.knee, c.ratio) - c.threshold2 - over2;
    };
    double low = -300.0, high = 300.0;
    for (int i = 0; i < 200; ++i)
    {
        const double mid = (low + high) / 2.0;
        (over (mid) < 0.0 ? low : high) = mid;
    }
    return low;
}

// Tones at the detector filters' corners (a 20 Hz bass under the high-passes, 6 kHz at the band's
// centre), the rate's highest frequency, steps out of silence and beyond any level, each unit its
// own; then, on their own, values that are not numbers.
std::vector<double> detectorInput (int voice)
{
    std::vector<double> x;
    for (int i = 0; i < 3000; ++i)
    {
        const double t = i / kFs;
        x.push_back (0.8 * std::sin (2.0 * kPi * (20.0 + voice) * t) + 0.3 * std::sin (2.0 * kPi * 6000.0 * t + voice)
                     + (i > 2000 ? 0.5 * ((i + voice) % 2 == 0 ? 1.0 : -1.0) : 0.0));
    }
    hold (x, 0.0, 0.003);
    hold (x, voice == 0 ? 1.0 : -1.0, 0.003);
    hold (x, 1e150, 0.001);
    hold (x, 0.0, 0.002);
    return x;
}

TEST_P (BlockPathStage, DetectorsFilterLinkAndAverageAsTheReference)
{
    const zbs::LinkRoute routes[] = { zbs::LinkRoute::none, zbs::LinkRoute::crossed, zbs::LinkRoute::external };
    for (auto route : routes)
        for (int mode = 0; mode < 8; ++mode)
            for (bool mirrored : { false, true })
            {
                SCOPED_TRACE (testing::Message() << "route " << (int) route << ", detector modes " << mode << " and "
                                                 << (mirrored ? 7 - mode : mode));
                // A at the RMS position or B, the audio high-pass in one or both: every lane's
                // choice on its own and together, and (modes 0 without either) the plain detector.
                zbs::ChannelSettings sa, sb;
                sa.detectorMode = mode;
                sb.detectorMode = mirrored ? 7 - mode : mode;
                sa.ratioIndex = mirrored ? 1 : 4;
                sb.ratioIndex = mode % 3 == 0 ? 4 : 1;
                sa.audioMode = mode % 2;
                sb.audioMode = mirrored ? 1 : 0;
                sa.input = 9.0f;
                sb.input = 2.0f;
                zbs::Channel referenceA, referenceB, fastA, fastB;
                start (referenceA, sa, kFs);
                start (referenceB, sb, kFs);
                start (fastA, sa, kFs);
                start (fastB, sb, kFs);

                std::vector<double> inA = detectorInput (0), inB = detectorInput (1);
                std::vector<double> linkA (inA.size()), linkB (inA.size());
                for (size_t i = 0; i < inA.size(); ++i)
                {
                    linkA[i] = 0.7 * inB[inA.size() - 1 - i];
                    linkB[i] = -0.4 * inA[i];
                }
                inA.insert (inA.end(), { kNaN, 0.5, 0.5 });
                inB.insert (inB.end(), { 0.5, kInf, 0.5 });
                linkA.insert (linkA.end(), { 0.0, 0.0, kNaN });
                linkB.insert (linkB.end(), 3, 0.0);

                const size_t n = inA.size();
                std::vector<double> audioA (n), audioB (n), valueA (n), valueB (n);
                inRuns (stages(), n, [&] (size_t from, int count) {
                    stages().detector (fastA, fastB, &inA[from], &inB[from], route, &linkA[from], &linkB[from], &audioA[from],
                                       &audioB[from], &valueA[from], &valueB[from], count);
                });

                for (size_t i = 0; i < n; ++i)
                {
                    const double dA = referenceA.pre (inA[i]), dB = referenceB.pre (inB[i]);
                    const bool crossed = route == zbs::LinkRoute::crossed, external = route == zbs::LinkRoute::external;
                    const double fromA = crossed ? dB : (external ? linkA[i] : 0.0);
                    const double fromB = crossed ? dA : (external ? linkB[i] : 0.0);
                    const double expected[] = { referenceA.audioPath(), referenceB.audioPath(), referenceA.detected (fromA),
                                                referenceB.detected (fromB) };
                    const double got[] = { audioA[i], audioB[i], valueA[i], valueB[i] };
                    for (int k = 0; k < 4; ++k)
                        ASSERT_TRUE (agrees (got[k], expected[k], 1e-12, 0.0))
                            << "sample " << i << ", " << (k % 2 == 0 ? "A " : "B ") << (k < 2 ? "audio" : "detector") << ": " << got[k]
                            << " vs " << expected[k];
                }
                EXPECT_TRUE (agrees (fastA.rmsPower, referenceA.rmsPower, 1e-12, 0.0));
                EXPECT_TRUE (agrees (fastB.rmsPower, referenceB.rmsPower, 1e-12, 0.0));
            }
}

TEST_P (BlockPathStage, StaticCurveGivesTheReferencesTargetsAtItsEdges)
{
    for (const auto& s : curveSettings())
    {
        SCOPED_TRACE (testing::Message() << "ratio " << s.ratioIndex << ", attack " << s.attack);
        zbs::Channel reference, fast;
        start (reference, s, kFs);
        start (fast, s, kFs);

        std::vector<double> levels;
        addEdges (levels, reference.threshold, reference.knee);
        if (reference.secondStage)
            for (double over2 : { -reference.knee2 / 2.0, 0.0, reference.knee2 / 2.0 })
                for (double offset : { -1e-3, -1e-9, 0.0, 1e-9, 1e-3 })
                    levels.push_back (secondStageLevel (reference, over2) + offset);
        for (double level = -120.0; level <= 40.0; level += 0.37)
            levels.push_back (level);

        // As detector values: peaks of either sign, or mean squares at the RMS position; then
        // silence, levels beyond any music and values that are not numbers.
        const bool rms = s.rmsDetection();
        std::vector<double> values;
        for (size_t i = 0; i < levels.size(); ++i)
        {
            const double peak = std::pow (10.0, levels[i] / 20.0);
            values.push_back (rms ? std::pow (10.0, (levels[i] - 3.0) / 10.0) : (i % 2 == 0 ? peak : -peak));
        }
        for (double extreme : { 0.0, -0.0, 1e-300, 1e-20, 1e-10, 1e150, 1e300, -1e300, kInf, -kInf, kNaN, -kNaN })
            if (! (rms && std::signbit (extreme))) // a mean square is never negative
                values.push_back (extreme);

        // Each value once among its neighbours, and once in a group of four with three silences,
        // which the block path may leave out of its logarithms.
        std::vector<double> detected = values;
        for (double v : values)
            detected.insert (detected.end(), { 0.0, v, 0.0, 0.0 });

        std::vector<double> target (detected.size());
        inRuns (stages(), detected.size(), [&] (size_t from, int n) { stages().targets (fast, &detected[from], &target[from], n); });

        for (size_t i = 0; i < detected.size(); ++i)
        {
            const double expected = ! s.measures() ? 0.0 : zbs::sample::targetReduction (zbs::sample::Curve (reference), reference.levelDb (detected[i]));
            ASSERT_TRUE (agrees (target[i], expected, 1e-12, 1e-12)) << "value " << detected[i] << ": " << target[i] << " vs " << expected;
        }
    }
}

// Target sequences that take the ballistics through their regimes: attack and release over the
// release polynomials' reach, the opto's memory charging above 2 dB and discharging below, its
// level-dependent attack from small targets to ones beyond its series' bound, and silence.
std::vector<std::vector<double>> targetSequences()
{
    std::vector<double> silence, swings, opto, huge, broken;
    hold (silence, 0.0, 0.05);

    // (target, seconds) in turn.
    auto steps = [] (std::vector<double>& v, std::initializer_list<std::pair<double, double>> held) {
        for (auto [target, seconds] : held)
            hold (v, target, seconds);
    };
    steps (swings, { { 20.0, 0.05 }, { 0.0, 1.0 }, { 45.0, 0.01 }, { 3.0, 0.3 }, { 60.0, 0.002 }, { 0.0, 0.4 } });
    steps (opto, { { 10.0, 1.5 }, { 1.5, 0.5 }, { 2.0, 0.1 }, { 0.4, 0.3 }, { 25.0, 0.2 }, { 0.0, 1.0 } });

    for (double t : { 1e5, 1e6, 1e6 * (1.0 + 1e-15), 2e6, 1e12, 1e300 })
        hold (huge, t, 0.001);
    hold (huge, 0.0, 0.05);

    hold (broken, 5.0, 0.01);
    broken.push_back (kNaN);
    hold (broken, 5.0, 0.01);
    return { silence, swings, opto, huge, broken };
}

TEST_P (BlockPathStage, BallisticsFollowTheReferenceThroughEveryRegime)
{
    // Pairs of units in one register: both standard (with Nuke's faster release), both opto, and
    // one of each; knobs at their ends and in the middle.
    const std::pair<int, int> ratios[] = { { 4, 7 }, { 5, 5 }, { 5, 2 }, { 0, 5 } };
    const std::pair<float, float> knobs[] = { { 0.0f, 10.5f }, { 5.0f, 5.0f }, { 10.5f, 0.0f } };
    const auto sequences = targetSequences();

    for (auto [ratioA, ratioB] : ratios)
        for (auto [attack, release] : knobs)
            for (size_t q = 0; q < sequences.size(); ++q)
            {
                SCOPED_TRACE (testing::Message() << "ratios " << ratioA << " and " << ratioB << ", attack " << attack
                                                 << ", release " << release << ", sequence " << q);
                zbs::ChannelSettings sa, sb;
                sa.ratioIndex = ratioA;
                sb.ratioIndex = ratioB;
                sa.attack = sb.release = attack;
                sa.release = sb.attack = release;
                zbs::Channel referenceA, referenceB, fastA, fastB;
                start (referenceA, sa, kFs);
                start (referenceB, sb, kFs);
                start (fastA, sa, kFs);
                start (fastB, sb, kFs);

                // Unit B follows the same moves at two thirds of the depth, from one sample later; a
                // unit at 1:1 has targets of 0 throughout.
                std::vector<double> targetA = sequences[q];
                std::vector<double> targetB { 0.0 };
                for (size_t i = 0; i + 1 < targetA.size(); ++i)
                    targetB.push_back (targetA[i] * (2.0 / 3.0));
                if (ratioA == 0)
                    std::fill (targetA.begin(), targetA.end(), 0.0);

                std::vector<double> reductionA (targetA.size()), reductionB (targetA.size());
                inRuns (stages(), targetA.size(), [&] (size_t from, int n) {
                    stages().ballistics (fastA, fastB, &targetA[from], &targetB[from], &reductionA[from], &reductionB[from], n);
                });

                for (size_t i = 0; i < targetA.size(); ++i)
                {
                    const double expectedA = referenceA.followTarget (targetA[i]);
                    const double expectedB = referenceB.followTarget (targetB[i]);
                    ASSERT_TRUE (agrees (reductionA[i], expectedA, 1e-9, 1e-11)) << "sample " << i << ": " << reductionA[i] << " vs " << expectedA;
                    ASSERT_TRUE (agrees (reductionB[i], expectedB, 1e-9, 1e-11)) << "sample " << i << ": " << reductionB[i] << " vs " << expectedB;
                }
                for (auto [f, r] : { std::pair { &fastA, &referenceA }, std::pair { &fastB, &referenceB } })
                {
                    EXPECT_TRUE (agrees (f->grDb, r->grDb, 1e-9, 1e-11)) << f->grDb << " vs " << r->grDb;
                    EXPECT_TRUE (agrees (f->optoFast, r->optoFast, 1e-9, 1e-11)) << f->optoFast << " vs " << r->optoFast;
                    EXPECT_TRUE (agrees (f->optoSlow, r->optoSlow, 1e-9, 1e-11)) << f->optoSlow << " vs " << r->optoSlow;
                    EXPECT_TRUE (agrees (f->optoMemory, r->optoMemory, 1e-9, 1e-11)) << f->optoMemory << " vs " << r->optoMemory;
                }
                if (ratioA == 5 && q == 2)
                {
                    EXPECT_GT (referenceA.optoMemory, 0.05); // the memory did charge and discharge
                }
            }
}

TEST_P (BlockPathStage, ColourCircuitsShapeAsTheReferenceAtTheirLimits)
{
    // A bright tone past the circuits' limits (±1.5, Dist 2's argument up to 2.04) with the
    // reduction sweeping past the 20 dB cap; then single edge values and silence. Then, on its own
    // run, a sample that is not a number.
    std::vector<double> y, reduction;
    for (int i = 0; i < 4000; ++i)
    {
        y.push_back (2.6 * std::sin (2.0 * kPi * 3100.0 * i / kFs) * std::min (1.0, i / 1500.0));
        reduction.push_back (0.01 * i);
    }
    for (double edge : { 0.0, -0.0, 1e-300, 0.1, -0.1, 1.5, -1.5, 1.5000001, -1.5000001, 2.04, -2.04, 3.0, -3.0, 10.0,
                         1e300, -1e300, kInf, -kInf })
        for (double r : { 0.0, 20.0, 1e300 })
        {
            y.insert (y.end(), 3, edge);
            reduction.insert (reduction.end(), 3, r);
        }
    hold (y, 0.0, 0.01);
    reduction.resize (y.size(), 0.0);
    std::vector<double> broken { 0.5, kNaN, -kNaN, 0.5 }, brokenReduction { 3.0, 3.0, 3.0, 3.0 };
    hold (broken, 0.5, 0.001);
    brokenReduction.resize (broken.size(), 3.0);

    for (int mode = 0; mode <= 5; ++mode)
    {
        SCOPED_TRACE (testing::Message() << "audio mode " << mode);
        zbs::ChannelSettings s;
        s.audioMode = mode;
        zbs::Channel reference, fast;
        start (reference, s, kFs);
        start (fast, s, kFs);

        // The colour filters' poles near 1 turn one-ulp changes of a sine into some 1e-12 of output.
        for (const auto& [input, inputReduction] : { std::pair { &y, &reduction }, std::pair { &broken, &brokenReduction } })
        {
            const std::vector<double>* in = input; // a structured binding is no lambda's capture before C++20
            const std::vector<double>* r = inputReduction;
            std::vector<double> shaped (in->size());
            inRuns (stages(), in->size(), [&] (size_t from, int n) { stages().colour (fast, &(*in)[from], &(*r)[from], &shaped[from], n); });
            for (size_t i = 0; i < in->size(); ++i)
            {
                const double expected = reference.shape ((*in)[i], (*r)[i]);
                ASSERT_TRUE (agrees (shaped[i], expected, 1e-9, 1e-11)) << "sample " << i << ", y " << (*in)[i] << ": " << shaped[i] << " vs " << expected;
            }
            EXPECT_TRUE (agrees (fast.peakFollower, reference.peakFollower, 1e-12, 0.0));
            EXPECT_TRUE (agrees (fast.driveFollower, reference.driveFollower, 1e-9, 1e-15)) << fast.driveFollower << " vs " << reference.driveFollower;
            EXPECT_TRUE (agrees (fast.prevSine, reference.prevSine, 1e-14, 0.0));
        }
    }
}

TEST_P (BlockPathStage, OutputMixLimitsTheWetPathAndGlidesAsTheReference)
{
    const double shapedTable[] = { 0.0, -0.0, 0.5, -1.25, 1.999999999, 2.0, 2.000000001, -2.0, -2.000000001, 2.5, -2.5, 7.0,
                                   1e300, -1e300, kInf, -kInf, kNaN };
    // The dry path is never limited.
    const double dryTable[] = { 0.0, 0.3, -1.7, 3.0, -1e3 };
    const double reductionTable[] = { 0.0, 3.0, 25.0, 1e300, kNaN };

    // Long enough for the mix and bypass glides (10 ms) to move and to settle.
    std::vector<double> shaped, dry, reduction;
    for (int round = 0; round < 15; ++round)
        for (double d : dryTable)
            for (size_t k = 0; k < std::size (shapedTable); ++k)
            {
                shaped.push_back (shapedTable[k]);
                dry.push_back (d);
                reduction.push_back (reductionTable[(k + (size_t) round) % std::size (reductionTable)]);
            }

    for (float output : { 0.0f, 5.0f, 10.5f })
        for (float mix : { 100.0f, 50.0f, 0.0f })
            for (bool on : { true, false })
            {
                SCOPED_TRACE (testing::Message() << "output " << output << ", mix " << mix << ", on " << on);
                zbs::ChannelSettings s;
                s.output = output;
                s.mix = mix;
                s.on = on;
                zbs::Channel reference, fast;
                start (reference, s, kFs);
                start (fast, s, kFs);
                // Then the other way, so that both glides move.
                s.mix = 100.0f - mix;
                s.on = ! on;
                reference.configure (s);
                fast.configure (s);

                std::vector<double> out = dry;
                inRuns (stages(), dry.size(), [&] (size_t from, int n) { stages().output (fast, &shaped[from], &reduction[from], &out[from], n); });

                for (size_t i = 0; i < dry.size(); ++i)
                {
                    reference.dryIn = dry[i];
                    const double expected = reference.mixOut (shaped[i], reduction[i]);
                    ASSERT_TRUE (agrees (out[i], expected, 1e-12, 0.0)) << "sample " << i << ", shaped " << shaped[i] << ", dry " << dry[i]
                                                                        << ": " << out[i] << " vs " << expected;
                }
                EXPECT_EQ (fast.mixSmoothed, reference.mixSmoothed);
                EXPECT_EQ (fast.bypassGain, reference.bypassGain);
                EXPECT_EQ (fast.grPeak, reference.grPeak);
            }
}

// The distance from `got` to the exact value in units in the last place of the double nearest it.
double ulpsFrom (double got, long double exact)
{
    const double nearest = (double) exact;
    const double ulp = std::nextafter (std::abs (nearest), kInf) - std::abs (nearest);
    return (double) (std::abs ((long double) got - exact) / ulp);
}

// Over the whole range the colour circuits give it (within ±2.1, the series' bound) the sine is
// within 4.1 units in the last place; a finer grid near the ends, where it is least accurate.
TEST_P (BlockPathStage, ColourSineIsWithinItsStatedErrorOverItsWholeRange)
{
    std::vector<double> x;
    constexpr int kSteps = 1 << 18;
    for (int i = -kSteps; i <= kSteps; ++i)
        x.push_back (2.1 * i / kSteps);
    for (double end : { 2.1, -2.1 })
        for (int i = 0; i < 4096; ++i)
            x.push_back (end - std::copysign (1e-6 * i, end));
    for (double tiny : { 1e-300, -1e-300, 1e-160, 1e-8, std::numeric_limits<double>::denorm_min() })
        x.push_back (tiny);
    x.resize ((x.size() + 3) & ~size_t (3), 0.0);

    std::vector<double> sine = x;
    for (size_t i = 0; i < sine.size(); i += 4)
        stages().sine4 (&sine[i]);

    double worst = 0.0, worstAt = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const long double exact = std::sin ((long double) x[i]);
        const double ulps = exact == 0.0L ? (sine[i] == 0.0 ? 0.0 : kInf) : ulpsFrom (sine[i], exact);
        if (ulps > worst)
        {
            worst = ulps;
            worstAt = x[i];
        }
    }
    EXPECT_LE (worst, 4.1) << "at " << worstAt;
    RecordProperty ("worstUlps", std::to_string (worst));
}

// The release polynomials within their reach, for every release the knobs and positions give at
// the oversampled rates, against the exact coefficient 1 - exp(-1 / (tau fs)) in long double:
// within 4 units in the last place, most of them from rounding tau itself (3.0 seen).
TEST (ReleaseSeries, PolynomialsAreWithinAFewUlpsOfTheCoefficientOverTheirReach)
{
    auto worstOf = [] (auto& series, double anchor, double fs, const auto& expansion, auto tauAt) {
        series.anchorAt (anchor, fs, expansion);
        double worst = 0.0;
        const double reach = series.reach();
        for (int j = -32; j <= 32; ++j)
        {
            const long double t = (long double) reach * j / 32.0L;
            long double sum = 0.0L;
            for (int k = series.kDegree; k >= 0; --k)
                sum = sum * t + (long double) series.coefficient (k);
            const long double exact = -std::expm1 (-1.0L / (tauAt ((long double) anchor + t) * (long double) fs));
            worst = std::max (worst, ulpsFrom ((double) sum, exact));
        }
        return std::make_pair (worst, reach);
    };

    for (double fs : { 32000.0, 88200.0, 96000.0, 192000.0, 384000.0 })
        for (float release : { 0.0f, 5.0f, 10.5f })
        {
            for (int ratio : { 2, 7 })
            {
                zbs::ChannelSettings s;
                s.ratioIndex = ratio;
                s.release = release;
                zbs::Channel c;
                start (c, s, fs);
                const auto shape = zbs::sample::releaseShape (s);
                for (double g = 0.0; g <= 90.0; g += 0.75)
                {
                    zbs::StandardReleaseSeries series;
                    const auto [worst, reach] = worstOf (series, g, fs, zbs::standardReleaseExpansion (shape.base, shape.depth, c.releaseTime, g),
                                                         [&] (long double x) {
                                                             return ((long double) shape.base + (long double) shape.depth * std::exp (-x / 6.0L))
                                                                    * (long double) c.releaseTime;
                                                         });
                    ASSERT_LE (worst, 4.0) << "fs " << fs << ", release " << release << ", ratio " << ratio << ", anchor " << g << " dB";
                    ASSERT_GT (reach, 0.0);
                }
            }

            const double scale = zbs::sample::optoSlowReleaseScale (release);
            for (double m = 0.0; m <= 1.0; m += 1.0 / 64.0)
            {
                zbs::OptoReleaseSeries series;
                const auto [worst, reach] = worstOf (series, m, fs, zbs::optoReleaseExpansion (scale, m), [&] (long double x) {
                    return (long double) scale * (0.35L + 2.15L * x);
                });
                ASSERT_LE (worst, 4.0) << "fs " << fs << ", release " << release << ", memory " << m;
                ASSERT_GT (reach, 0.0);
            }
        }
}

INSTANTIATE_TEST_SUITE_P (Builds, BlockPathStage, ::testing::Values (false, true), blockPathBuildName);

} // namespace
