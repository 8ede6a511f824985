// The block path against the per-sample reference: the same units, settings and signals through
// both, block after block, as the processor drives them.

#include "BlockPathBuilds.h"
#include "UnitDriver.h"
#include "engine/blockpath/BlockPath.h"
#include "engine/UnitBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace enginetest;

namespace
{

constexpr double kFs = 96000.0;

// Deterministic pseudo-random numbers in [0, 1).
struct Random
{
    uint64_t state;
    double next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (double) (state >> 11) * (1.0 / 9007199254740992.0);
    }
    int below (int n) { return (int) (next() * n); }
};

// Music-like material with loud and quiet sections, silence, bass, brightness and noise; `voice`
// shifts the parts so that the two channels and the sidechain differ.
double programme (size_t i, int voice)
{
    const double t = (double) i / kFs;
    const double section = std::fmod (t, 1.6);
    const double level = section < 0.6 ? 1.0 : (section < 1.2 ? 0.12 : (section < 1.3 ? 0.0 : 2.5));
    const double beat = std::exp (-std::fmod (t + 0.07 * voice, 0.25) * 18.0);
    const double bass = 0.6 * beat * std::sin (2.0 * kPi * (45.0 + 10.0 * voice) * t);
    const double chord = 0.25 * (std::sin (2.0 * kPi * 220.0 * t + voice) + std::sin (2.0 * kPi * 331.0 * t));
    const double bright = 0.1 * std::sin (2.0 * kPi * (5800.0 + 300.0 * voice) * t) * (0.5 + 0.5 * std::sin (2.0 * kPi * 3.0 * t));
    const double noise = 0.03 * std::sin (1.0e4 * std::sin (t * (977.0 + voice)));
    return level * (bass + chord + bright + noise);
}

zbs::ChannelSettings randomSettings (Random& r)
{
    zbs::ChannelSettings s;
    s.input = (float) (10.5 * r.next());
    s.attack = (float) (10.5 * r.next());
    s.release = (float) (10.5 * r.next());
    s.output = (float) (10.5 * r.next());
    s.ratioIndex = r.below (9); // 8 is outside the table: compresses nothing
    s.audioMode = r.below (6);
    s.detectorMode = r.below (8);
    s.mix = r.next() < 0.5 ? 100.0f : (float) (100.0 * r.next());
    s.on = r.next() < 0.85;
    return s;
}

// Two units through one path, driven block by block like the processor does.
struct Pair
{
    zbs::Channel a, b;

    void start (double fs)
    {
        a.reset (fs);
        b.reset (fs);
    }

    using Path = void (*) (zbs::Channel&, zbs::Channel&, const zbs::UnitStreams<double>&);

    void block (Path path, const zbs::ChannelSettings& sa, const zbs::ChannelSettings& sb,
                const zbs::UnitStreams<double>& streams)
    {
        a.configure (sa);
        b.configure (sb);
        path (a, b, streams);
    }
};

// Within 1e-9 of the reference, or 1e-11 absolute near zero. That floor is the per-sample path's
// own: its colour filters (poles within 1e-3 of 1 at these rates) turn any one-ulp change of their
// input into output changes of some 1e-12, as nudging one reduction by one ulp shows.
bool close (double fast, double reference)
{
    const double diff = std::abs (fast - reference);
    return diff <= 1e-11 || diff <= 1e-9 * std::abs (reference);
}

// What the two units' settings have in common, besides chance: nothing; their detector high-pass
// and band and their audio high-pass on (a case the path treats apart); or linked detectors and,
// most of the time, every setting (then the path computes their targets and gains once).
enum class Units { varied, everyFilter, linkedTwins };

// Runs both paths over `blocks` blocks of random lengths with settings that change every few
// blocks, and requires equal outputs and meters throughout.
void expectSamePaths (const zbs::blockpath::Table& build, uint64_t seed, bool stereo, zbs::LinkRoute route, int blocks,
                      double fs = kFs, Units units = Units::varied)
{
    Random r { seed };
    Pair reference, fast;
    reference.start (fs);
    fast.start (fs);

    zbs::ChannelSettings sa = randomSettings (r), sb = randomSettings (r);
    auto keepFilters = [units] (zbs::ChannelSettings& s)
    {
        if (units == Units::everyFilter)
        {
            s.detectorMode |= 3;
            s.audioMode |= 1;
        }
        if (units == Units::linkedTwins)
            s.detectorMode |= 4;
    };
    keepFilters (sa);
    keepFilters (sb);
    if (units == Units::linkedTwins)
        sb = sa;
    size_t position = 0;
    double largestReduction = 0.0;

    for (int block = 0; block < blocks; ++block)
    {
        if (block % 4 == 3)
        {
            // A new program now and then, else a knob, a mode, the mix or the switch of one unit.
            auto& s = r.below (2) == 0 ? sa : sb;
            const auto fresh = randomSettings (r);
            switch (r.below (6))
            {
                case 0: s = fresh; break;
                case 1: s.release = fresh.release; s.attack = fresh.attack; break;
                case 2: s.ratioIndex = fresh.ratioIndex; break;
                case 3: s.audioMode = fresh.audioMode; s.detectorMode = fresh.detectorMode; break;
                case 4: s.mix = fresh.mix; break;
                default: s.on = ! s.on; break;
            }
            keepFilters (s);
            // Twins part for a few blocks now and then.
            if (units == Units::linkedTwins && r.below (4) != 0)
                sb = sa;
        }

        // Blocks within one run of the block path, several whole runs, and whole runs with a short last one.
        const int lengths[] = { 1, 3, 63, 64, 65, 600, 1024, 2048 };
        const size_t n = (size_t) lengths[r.below (8)];

        std::vector<double> left (n), right (n), linkLeft (n), linkRight (n);
        for (size_t i = 0; i < n; ++i)
        {
            left[i] = programme (position + i, 0);
            right[i] = programme (position + i, 1);
            linkLeft[i] = 0.7 * programme (position + i, 2);
            linkRight[i] = 0.5 * programme (position + i, 3);
        }
        position += n;

        auto fastLeft = left, fastRight = right;
        const zbs::UnitStreams<double> refStreams { left.data(), stereo ? right.data() : nullptr, route,
                                                    linkLeft.data(), linkRight.data(), n };
        const zbs::UnitStreams<double> fastStreams { fastLeft.data(), stereo ? fastRight.data() : nullptr, route,
                                                     linkLeft.data(), linkRight.data(), n };
        reference.block (zbs::runUnitsPerSample<double>, sa, sb, refStreams);
        fast.block (build.runDouble, sa, sb, fastStreams);

        for (size_t i = 0; i < n; ++i)
        {
            ASSERT_TRUE (close (fastLeft[i], left[i])) << "block " << block << " sample " << i << ": " << fastLeft[i] << " vs " << left[i];
            if (stereo)
            {
                ASSERT_TRUE (close (fastRight[i], right[i])) << "block " << block << " sample " << i << ": " << fastRight[i] << " vs " << right[i];
            }
        }

        for (auto [f, ref] : { std::pair { &fast.a, &reference.a }, std::pair { &fast.b, &reference.b } })
        {
            ASSERT_TRUE (close (f->grPeak, ref->grPeak)) << "block " << block << ": " << f->grPeak << " vs " << ref->grPeak;
            largestReduction = std::max (largestReduction, ref->grPeak);
            ASSERT_FALSE (f->recoverIfNonFinite());
            ASSERT_FALSE (ref->recoverIfNonFinite());
            f->publishMeters();
            ref->publishMeters();
            ASSERT_EQ (f->colourLed.load(), ref->colourLed.load()) << "block " << block;
        }
    }

    // The material did make the units work.
    EXPECT_GT (largestReduction, 10.0);
}

class BlockPath : public EachBlockPathBuild
{
};

TEST_P (BlockPath, MatchesPerSamplePathInStereoWithEveryLinkRoute)
{
    expectSamePaths (build(), 1, true, zbs::LinkRoute::crossed, 3000);
    expectSamePaths (build(), 2, true, zbs::LinkRoute::none, 1500);
    expectSamePaths (build(), 3, true, zbs::LinkRoute::external, 1500);
}

TEST_P (BlockPath, MatchesPerSamplePathOnAMonoTrack)
{
    expectSamePaths (build(), 4, false, zbs::LinkRoute::crossed, 1500);
    expectSamePaths (build(), 5, false, zbs::LinkRoute::external, 1500);
}

TEST_P (BlockPath, MatchesPerSamplePathAtOtherRates)
{
    expectSamePaths (build(), 6, true, zbs::LinkRoute::crossed, 1000, 88200.0);
    expectSamePaths (build(), 7, true, zbs::LinkRoute::crossed, 500, 384000.0);
    expectSamePaths (build(), 8, true, zbs::LinkRoute::crossed, 1000, 16000.0);
}

TEST_P (BlockPath, MatchesPerSamplePathWithEveryDetectorAndAudioFilterOn)
{
    expectSamePaths (build(), 9, true, zbs::LinkRoute::crossed, 1500, kFs, Units::everyFilter);
    expectSamePaths (build(), 10, false, zbs::LinkRoute::external, 1000, kFs, Units::everyFilter);
}

TEST_P (BlockPath, MatchesPerSamplePathWithLinkedTwinUnits)
{
    expectSamePaths (build(), 11, true, zbs::LinkRoute::crossed, 2000, kFs, Units::linkedTwins);
}

// Steady peak levels just around the foot of the static curve, where the block path leaves out
// the logarithms of levels clearly below it: the same reductions as the reference, and none at
// all below the foot.
TEST_P (BlockPath, LevelsAroundTheCurvesFootReduceAsTheReferenceDoes)
{
    for (int ratio : { 2, 3, 4, 5, 6, 7 })
    {
        zbs::ChannelSettings settings;
        settings.ratioIndex = ratio;
        settings.input = 4.0f;
        zbs::Channel probe;
        probe.reset (kFs);
        probe.configure (settings);
        double foot = probe.threshold - std::max (0.0, probe.knee) / 2.0;
        if (probe.secondStage)
            foot = std::min (foot, probe.threshold2 - std::max (0.0, probe.knee2) / 2.0);

        for (double offset : { -1e-6, -3e-9, -1e-9, -1e-12, 0.0, 1e-12, 1e-9, 1e-5, 1e-3 })
        {
            SCOPED_TRACE (testing::Message() << "ratio " << ratio << ", level at the foot times 1 + " << offset);
            const double magnitude = std::pow (10.0, foot / 20.0) * (1.0 + offset);
            const double x = (magnitude - 1e-10) / probe.inputGain;

            Pair reference, fast;
            reference.start (kFs);
            fast.start (kFs);
            std::vector<double> left (512, x), fastLeft (512, x);
            reference.block (zbs::runUnitsPerSample<double>, settings, settings,
                             { left.data(), nullptr, zbs::LinkRoute::none, nullptr, nullptr, left.size() });
            fast.block (build().runDouble, settings, settings,
                        { fastLeft.data(), nullptr, zbs::LinkRoute::none, nullptr, nullptr, fastLeft.size() });

            // Relative agreement for the small reductions above the foot (closer to it, the knee's
            // square turns the logarithms' last-place differences into larger relative ones).
            const double ref = reference.a.grPeak, got = fast.a.grPeak;
            if (offset < 0.0)
            {
                EXPECT_EQ (ref, 0.0);
                EXPECT_EQ (got, 0.0);
            }
            else if (offset >= 1e-5)
            {
                EXPECT_GT (ref, 0.0);
                EXPECT_LE (std::abs (got - ref), 1e-9 * ref) << got << " vs " << ref;
            }
            EXPECT_TRUE (close (got, ref)) << got << " vs " << ref;
            for (size_t i = 0; i < left.size(); ++i)
                ASSERT_TRUE (close (fastLeft[i], left[i])) << "sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Builds, BlockPath, ::testing::Values (false, true), blockPathBuildName);

} // namespace
