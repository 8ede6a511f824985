#include "UnitDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace enginetest;

namespace
{

constexpr double kFs = 96000.0;

double program (int i)
{
    const double t = i / kFs;
    return 0.7 * std::sin (2.0 * kPi * 60.0 * t) + 0.2 * std::sin (2.0 * kPi * 7000.0 * t) * std::sin (2.0 * kPi * 2.0 * t);
}

// Every filter, the opto and Dist 2 in use.
zbs::ChannelSettings busySettings()
{
    auto s = plainSettings (5, 3, 3);
    s.input = 7.0f;
    s.mix = 80.0f;
    return s;
}

TEST (Configure, IdenticalSnapshotChangesNothing)
{
    auto s = busySettings();
    zbs::Channel once, everySample;
    start (once, s, kFs);
    start (everySample, s, kFs);

    // Mid-way through a bypass ramp and a mix glide.
    s.on = false;
    s.mix = 20.0f;
    once.configure (s);
    everySample.configure (s);
    for (int i = 0; i < 3000; ++i)
    {
        everySample.configure (s);
        const double x = program (i);
        ASSERT_EQ (step (everySample, x), step (once, x)) << "sample " << i;
    }
    EXPECT_EQ (everySample.bypassGain, once.bypassGain);
}

// A change recomputes the derived values but carries every filter state over: with no reduction,
// moving the Attack knob leaves the output bit-identical to a unit whose knob never moved.
TEST (Configure, ChangeKeepsFilterStates)
{
    auto s = busySettings();
    s.ratioIndex = 0;
    zbs::Channel moved, still;
    start (moved, s, kFs);
    start (still, s, kFs);
    for (int i = 0; i < 20000; ++i)
    {
        if (i % 1000 == 500)
        {
            auto changed = s;
            changed.attack = (float) (i % 7);
            moved.configure (changed);
        }
        const double x = program (i);
        const double d = moved.pre (x);
        ASSERT_EQ (d, still.pre (x));
        ASSERT_EQ (moved.post (d), still.post (d)) << "sample " << i;
    }
}

// After a reset a unit sounds exactly like a new one, whatever it went through before.
TEST (Reset, StartsFromACleanState)
{
    zbs::Channel used;
    start (used, busySettings(), kFs);
    for (int i = 0; i < 50000; ++i)
        step (used, 4.0 * program (i), program (i));

    auto s = plainSettings (1, 5, 7);
    s.mix = 60.0f;
    zbs::Channel fresh;
    start (fresh, s, 88200.0);
    start (used, s, 88200.0);
    for (int i = 0; i < 20000; ++i)
    {
        const double x = program (i);
        ASSERT_EQ (step (used, x, 0.5 * x), step (fresh, x, 0.5 * x)) << "sample " << i;
    }
}

TEST (Reset, KeepsSettingsAndPublishedMeters)
{
    auto s = busySettings();
    s.on = false;
    zbs::Channel unit;
    start (unit, s, kFs);
    for (int i = 0; i < 1000; ++i)
        step (unit, program (i));
    unit.grMeter.store (7.5f);
    unit.colourLed.store (2);

    unit.reset (88200.0);
    EXPECT_EQ (unit.settings, s);
    EXPECT_EQ (unit.grMeter.load(), 7.5f);
    EXPECT_EQ (unit.colourLed.load(), 2);
    EXPECT_FALSE (unit.configured);
    EXPECT_EQ (unit.sampleRate, 88200.0);
    EXPECT_EQ (unit.bypassGain, 1.0);
    EXPECT_EQ (unit.mixSmoothed, 0.8);
    EXPECT_EQ (unit.grPeak, 0.0);
}

// The first configure after a reset jumps to the settings instead of ramping from the reset values.
TEST (Reset, FirstConfigureSeedsBypassAndMix)
{
    auto s = plainSettings (2);
    s.input = 6.0f;
    zbs::Channel wet;
    start (wet, s, kFs);

    s.mix = 40.0f;
    zbs::Channel mixed;
    start (mixed, s, kFs);
    s.mix = 100.0f;
    s.on = false;
    zbs::Channel off;
    start (off, s, kFs);

    for (int i = 0; i < 100; ++i)
    {
        const double x = program (i);
        const double w = step (wet, x);
        ASSERT_NEAR (step (mixed, x), x + 0.4 * (w - x), 1e-12);
        ASSERT_EQ (step (off, x), x);
    }
}

struct LedCase
{
    double driveFollower;
    bool on;
    int expected;
};

class Publication : public ::testing::TestWithParam<LedCase> {};

TEST_P (Publication, IndicatorThresholds)
{
    const LedCase& c = GetParam();
    zbs::Channel unit;
    auto s = plainSettings (0);
    s.on = c.on;
    start (unit, s, kFs);
    unit.driveFollower = c.driveFollower;
    unit.publishMeters();
    EXPECT_EQ (unit.colourLed.load(), c.expected);
}

INSTANTIATE_TEST_SUITE_P (Thresholds, Publication,
                          ::testing::Values (LedCase { 0.0, true, 0 }, LedCase { 0.0024999, true, 0 },
                                             LedCase { 0.0025, true, 1 }, LedCase { 0.0299999, true, 1 },
                                             LedCase { 0.03, true, 2 }, LedCase { 0.5, true, 2 },
                                             LedCase { 0.5, false, 0 }));

TEST (Publication, BlockPeakThenRestart)
{
    zbs::Channel unit;
    start (unit, plainSettings (7), kFs);
    double largest = 0.0;
    for (int i = 0; i < 2000; ++i)
    {
        step (unit, i < 1000 ? fromDb (-5.0) : fromDb (-12.0));
        largest = std::max (largest, unit.grDb);
    }
    unit.publishMeters();
    EXPECT_EQ (unit.grMeter.load(), (float) largest);
    EXPECT_NEAR (largest, 9.99, 1e-6); // "Nuke" 10 dB over its threshold
    EXPECT_EQ (unit.grPeak, 0.0);

    unit.publishMeters();
    EXPECT_EQ (unit.grMeter.load(), 0.0f);
}

} // namespace
