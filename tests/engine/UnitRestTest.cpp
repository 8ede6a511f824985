// Silent stretches that leave the units as they are may be skipped: with a UnitRest the block path
// must give, in double and in float streams, bit for bit what it gives without one, through music,
// silence, settings changed during the silence and music again, on every route; and it must skip.

#include "UnitDriver.h"
#include "engine/UnitRest.h"
#include "engine/stages/Ballistics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace enginetest;

namespace
{

constexpr double kFs = 44100.0;
constexpr size_t kBlock = 200;

struct Case
{
    const char* name;
    zbs::LinkRoute route;
    bool stereo;
    int ratioIndex, audioMode, detectorMode;
    bool longSilence; // long enough after music for the followers to stop, here two minutes
};

const Case kCases[] {
    { "stereo, crossed, 6:1", zbs::LinkRoute::crossed, true, 4, 0, 4, true },
    { "stereo, external, 2:1 RMS, band emphasis", zbs::LinkRoute::external, true, 1, 2, 6, false },
    { "mono, crossed, Nuke, Dist 3", zbs::LinkRoute::crossed, false, 7, 4, 4, false },
    { "stereo, none, opto", zbs::LinkRoute::none, true, 5, 0, 0, false },
};

template <typename Sample>
uint64_t bitsOf (Sample x)
{
    uint64_t bits = 0;
    std::memcpy (&bits, &x, sizeof x);
    return bits;
}

// Both units as the processor drives them, block by block, in streams of Sample.
template <typename Sample>
struct Units
{
    Units (const Case& c, zbs::UnitRest* withRest) : what (c), rest (withRest)
    {
        settings = plainSettings (c.ratioIndex, c.audioMode, c.detectorMode);
        settings.input = 8.0f;
        a.reset (kFs);
        b.reset (kFs);
    }

    // One block of `level` (0: silence); returns the output and the meters, as bits.
    std::vector<uint64_t> block (double level, size_t at)
    {
        std::vector<Sample> left (kBlock), right (kBlock), linkLeft (kBlock), linkRight (kBlock);
        for (size_t i = 0; i < kBlock; ++i)
        {
            const double t = (double) (at + i) / kFs;
            left[i] = level == 0.0 ? 0.0 : (Sample) (level * std::sin (2.0 * kPi * 150.0 * t));
            right[i] = level == 0.0 ? 0.0 : (Sample) (level * std::sin (2.0 * kPi * 230.0 * t));
            linkLeft[i] = level == 0.0 ? 0.0 : (Sample) (level * std::sin (2.0 * kPi * 61.0 * t));
            linkRight[i] = linkLeft[i];
        }

        a.configure (settings);
        b.configure (settings);
        zbs::UnitStreams<Sample> streams { left.data(), what.stereo ? right.data() : nullptr, what.route, linkLeft.data(),
                                           linkRight.data(), kBlock };
        streams.rest = rest;
        zbs::runUnits (a, b, streams);

        std::vector<uint64_t> seen;
        for (const auto* channel : { &left, &right })
            for (Sample x : *channel)
                seen.push_back (bitsOf (x));
        seen.push_back (bitsOf (a.grPeak));
        seen.push_back (bitsOf (b.grPeak));
        a.publishMeters();
        b.publishMeters();
        seen.push_back ((uint64_t) a.colourLed.load() * 4 + (uint64_t) b.colourLed.load());
        return seen;
    }

    bool resting() const { return rest->holds (a, b, what.route, what.stereo); }

    const Case what;
    zbs::UnitRest* rest;
    zbs::ChannelSettings settings;
    zbs::Channel a, b;
};

template <typename Sample>
void holdEqual (const Case& c)
{
    zbs::UnitRest rest, never;
    never.enabled = false;
    Units<Sample> shortcut (c, &rest), full (c, &never);
    size_t at = 0;
    int skippable = 0;

    auto play = [&] (double seconds, double level) {
        for (size_t end = at + (size_t) (seconds * kFs); at < end; at += kBlock)
        {
            skippable += shortcut.resting() && level == 0.0;
            ASSERT_EQ (shortcut.block (level, at), full.block (level, at)) << "the block from sample " << at;
        }
    };

    // A fresh pair rests on silence at once.
    play (0.05, 0.0);
    EXPECT_TRUE (shortcut.resting());

    // Music, then silence: whether it comes to rest depends on how the arithmetic flushes.
    play (0.5, 0.8);
    EXPECT_FALSE (shortcut.resting());
    // A unit resting with a reduction left (the follower's last step underflows) raises its meter
    // peak to it on every skipped stretch.
    for (int chunk = 0; chunk < (c.longSilence ? 80 : 2) && ! shortcut.resting(); ++chunk)
        play (2.0, 0.0);

    // Settings during the silence: the mix glides to its new point, where the units rest again.
    for (auto* units : { &shortcut, &full })
    {
        units->a.reset (kFs);
        units->b.reset (kFs);
    }
    play (0.05, 0.0);
    for (auto* units : { &shortcut, &full })
    {
        units->settings.mix = 30.0f;
        units->settings.output = 7.0f;
    }
    play (1.0, 0.0);
    EXPECT_TRUE (shortcut.resting());
    for (auto* units : { &shortcut, &full })
        units->settings.on = false;
    play (0.5, 0.0);
    EXPECT_TRUE (shortcut.resting());

    play (0.5, 0.8);
    EXPECT_GT (skippable, 0);
}

TEST (UnitRest, SkipsOnlyWhatFullProcessingLeavesUnchangedInDoubles)
{
    for (const auto& c : kCases)
    {
        SCOPED_TRACE (c.name);
        holdEqual<double> (c);
    }
}

TEST (UnitRest, SkipsOnlyWhatFullProcessingLeavesUnchangedInFloats)
{
    for (const auto& c : kCases)
    {
        SCOPED_TRACE (c.name);
        holdEqual<float> (c);
    }
}

TEST (UnitRest, SilenceIsPositiveZeroOnly)
{
    const float floats[] { 0.0f, 0.0f, -0.0f };
    const double doubles[] { 0.0, 1e-300, 0.0 };
    EXPECT_TRUE (zbs::silent (floats, 2));
    EXPECT_FALSE (zbs::silent (floats, 3));
    EXPECT_TRUE (zbs::silent (doubles, 1));
    EXPECT_FALSE (zbs::silent (doubles, 2));
}

// Anchors the unit's standard release polynomial at a reduction of g dB, as the block path would.
void anchorRelease (zbs::Channel& c, double g)
{
    const auto shape = zbs::sample::releaseShape (c.settings);
    c.standardRelease.anchorAt (g, c.sampleRate, zbs::standardReleaseExpansion (shape.base, shape.depth, c.releaseTime, g));
}

// A unit released to no reduction stands still on silence wherever its last release left its
// release polynomial anchored, in both lanes: else it would never come to rest.
TEST (UnitRest, ReleasedUnitStandsStillWhereverItsReleaseWasAnchored)
{
    const zbs::ChannelSettings settings = plainSettings (4);
    for (double anchor : { 1e-6, 1e-3, 0.01, 0.03, 0.06, 0.1 })
    {
        SCOPED_TRACE (anchor);
        zbs::Channel a, b;
        for (auto* unit : { &a, &b })
        {
            start (*unit, settings, kFs);
            anchorRelease (*unit, anchor);
        }
        std::vector<double> left (kBlock, 0.0), right (kBlock, 0.0);
        const zbs::UnitStreams<double> streams { left.data(), right.data(), zbs::LinkRoute::none, nullptr, nullptr, kBlock };
        for (int block = 0; block < 3; ++block)
        {
            zbs::runUnits (a, b, streams);
            EXPECT_EQ (a.grDb, 0.0);
            EXPECT_EQ (b.grDb, 0.0);
        }
    }
}

// A point holds with the release polynomials it was met with: full processing steps with them.
TEST (UnitRest, PointHoldsOnlyWithTheReleasePolynomialsItWasMetWith)
{
    zbs::UnitRest rest;
    Units<double> units (kCases[0], &rest);
    for (size_t at = 0; at < 4 * kBlock; at += kBlock)
        units.block (0.0, at);
    ASSERT_TRUE (units.resting());
    zbs::Channel& a = units.a;
    anchorRelease (a, 0.01);
    EXPECT_FALSE (units.resting());
}

} // namespace
