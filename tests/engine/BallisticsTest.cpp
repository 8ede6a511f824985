#include "UnitDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace enginetest;

namespace
{

struct AttackCase
{
    int ratioIndex;
    float attack;
    double levelDb;
    double expectedSeconds; // time constant: 63.2 % of the final reduction
};

class StandardAttack : public ::testing::TestWithParam<AttackCase> {};

// A level step from silence: the reduction rises as a one-pole toward its target, with the time
// constant of the Attack knob (50 us at 0, 30 ms at 10, 600-fold in between).
TEST_P (StandardAttack, TimeConstantFollowsTheKnob)
{
    const AttackCase& c = GetParam();
    const double fs = 192000.0;
    auto s = plainSettings (c.ratioIndex);
    s.attack = c.attack;
    EXPECT_NEAR (attackSeconds (s, c.levelDb, fs), c.expectedSeconds, 1.0 / fs + 1e-4 * c.expectedSeconds);
}

INSTANTIATE_TEST_SUITE_P (Knobs, StandardAttack,
                          ::testing::Values (AttackCase { 7, 0.0f, 5.0, 50e-6 },
                                             AttackCase { 7, 5.0f, 5.0, 1.2247448713915891e-3 },
                                             AttackCase { 2, 10.0f, 10.0, 0.03 },
                                             AttackCase { 3, 10.5f, 5.0, 0.04130749103131468 }));

struct ReleaseCase
{
    int ratioIndex;
    float release;
    double levelDb;         // gives a reduction well under 0.1 dB
    double expectedSeconds; // release time constant with the ratio's scale
};

class ReleaseNearZero : public ::testing::TestWithParam<ReleaseCase> {};

// From a shallow reduction the release runs at the full set time: 21.7 ms at 0 to 1.52 s at 10,
// scaled per ratio (x1.25 "2:1", x1.1 "3:1", x0.9 "6:1", x0.85 "20:1", x0.8 "Nuke").
TEST_P (ReleaseNearZero, TimeConstantFollowsTheKnobAndRatio)
{
    const ReleaseCase& c = GetParam();
    const double fs = 96000.0;
    auto s = plainSettings (c.ratioIndex);
    s.release = c.release;
    zbs::Channel unit;
    start (unit, s, fs);
    const double held = holdReduction (unit, fromDb (c.levelDb), 0.5);
    ASSERT_GT (held, 0.005);
    ASSERT_LT (held, 0.1);

    const int n = samplesUntil (unit, 0.0, 20.0, [&] (double r) { return r <= held / std::exp (1.0); });
    EXPECT_NEAR (n / fs, c.expectedSeconds, 0.01 * c.expectedSeconds);
}

INSTANTIATE_TEST_SUITE_P (Knobs, ReleaseNearZero,
                          ::testing::Values (ReleaseCase { 1, 10.0f, -36.25, 1.9021739130434783 },
                                             ReleaseCase { 2, 0.0f, -26.5, 0.023913043478260869 },
                                             ReleaseCase { 3, 5.0f, -22.0, 0.18188261446392948 },
                                             ReleaseCase { 4, 5.0f, -20.0, 0.16369435301753653 },
                                             ReleaseCase { 6, 10.0f, -14.5, 1.2934782608695652 },
                                             ReleaseCase { 7, 5.0f, -15.1, 0.14550609157114359 }));

struct DeepReleaseCase
{
    int ratioIndex;
    double levelDb;    // gives about 40 dB of reduction
    double setSeconds; // release time constant at Release 10 with the ratio's scale
    double fraction;   // of it, under deep reduction
};

class ReleaseUnderDeepReduction : public ::testing::TestWithParam<DeepReleaseCase> {};

// Deep reduction releases faster: at 0.75 of the set time, at 0.3 of it for "Nuke".
TEST_P (ReleaseUnderDeepReduction, StartsFaster)
{
    const DeepReleaseCase& c = GetParam();
    const double fs = 96000.0;
    auto s = plainSettings (c.ratioIndex);
    s.release = 10.0f;
    const double setTime = c.setSeconds;

    zbs::Channel unit;
    start (unit, s, fs);
    const double held = holdReduction (unit, fromDb (c.levelDb), 0.2);
    ASSERT_GT (held, 39.0);

    // Over a short stretch the reduction hardly moves, so the local time constant is the one at `held`.
    const int n = (int) (0.002 * setTime * fs);
    double r = held;
    for (int i = 0; i < n; ++i)
        r = stepReduction (unit, 0.0);
    const double localSeconds = n / fs / std::log (held / r);
    EXPECT_NEAR (localSeconds / setTime, c.fraction, 0.005 * c.fraction);
}

INSTANTIATE_TEST_SUITE_P (Ratios, ReleaseUnderDeepReduction,
                          ::testing::Values (DeepReleaseCase { 3, 30.0, 1.5217391304347827, 0.75 },
                                             DeepReleaseCase { 6, 30.0, 1.2934782608695652, 0.75 },
                                             DeepReleaseCase { 7, 25.0, 1.2173913043478262, 0.3 }));

struct OptoAttackCase
{
    float attack;
    double levelDb;
    double expectedSeconds;
};

class OptoAttack : public ::testing::TestWithParam<OptoAttackCase> {};

// The opto attack is three times the set time (at least 1 ms) for a target near 0 dB and
// approaches the set time as the target grows: (1 + 2 / (target + 1)) * max(1 ms, attack time).
TEST_P (OptoAttack, DependsOnTheTarget)
{
    const OptoAttackCase& c = GetParam();
    const double fs = 96000.0;
    auto s = plainSettings (5);
    s.attack = c.attack;
    EXPECT_NEAR (attackSeconds (s, c.levelDb, fs), c.expectedSeconds, 1.0 / fs + 1e-4 * c.expectedSeconds);
}

INSTANTIATE_TEST_SUITE_P (Targets, OptoAttack,
                          ::testing::Values (OptoAttackCase { 10.0f, -16.0, 0.06582089552238805 }, // 0.675 dB
                                             OptoAttackCase { 10.0f, -6.0, 0.036 },              // 9 dB
                                             OptoAttackCase { 10.0f, 20.0, 0.03179640718562874 },  // 32.4 dB
                                             OptoAttackCase { 5.0f, -16.0, 2.6871268073815464e-3 },
                                             OptoAttackCase { 0.0f, -6.0, 0.0012 }));            // 1 ms floor

class OptoRelease : public ::testing::TestWithParam<float> {};

// Below 2 dB the memory stays empty: the release is 0.4 of a fast envelope (60 ms at Release 0,
// 120 ms at 10) plus 0.6 of a slow one (0.35 s at 0, 1.54 s at 10).
TEST_P (OptoRelease, TwoEnvelopesWithEmptyMemory)
{
    const float rel = GetParam();
    const double fs = 48000.0;
    auto s = plainSettings (5);
    s.release = rel;
    zbs::Channel unit;
    start (unit, s, fs);
    const double held = holdReduction (unit, fromDb (-15.0), 0.5);
    ASSERT_NEAR (held, 1.2, 1e-7);

    const double fast = 0.06 * (1.0 + 0.1 * rel);
    const double slow = 0.35 * (1.0 + 0.34 * rel);
    int done = 0;
    for (double t : { 0.05, 0.2, 0.5, 1.0, 3.0 })
    {
        const int n = (int) std::lround (t * fs);
        double r = 0.0;
        for (; done < n; ++done)
            r = stepReduction (unit, 0.0);
        const double expected = held * (0.4 * std::exp (-t / fast) + 0.6 * std::exp (-t / slow));
        EXPECT_NEAR (r, expected, 1e-6 * held) << "t = " << t;
    }
}

INSTANTIATE_TEST_SUITE_P (Knobs, OptoRelease, ::testing::Values (0.0f, 5.0f, 10.0f));

// "2:1" averages the power over the attack time plus 4 ms: after a step, with the fastest attack,
// the reduction reaches its half-power value (3.01 dB of level, 1.505 dB of reduction short of
// the final 11 dB) after ln 2 of that window.
TEST (RmsWindow, FollowsTheAttackTimePlusFourMilliseconds)
{
    const double fs = 192000.0;
    auto s = plainSettings (1);
    s.release = 0.0f;
    zbs::Channel unit;
    start (unit, s, fs);
    const double halfPower = 11.0 - 0.5 * 10.0 * std::log10 (2.0);
    const int n = samplesUntil (unit, fromDb (-5.0), 1.0, [&] (double r) { return r >= halfPower; });
    EXPECT_NEAR (n / fs, (50e-6 + 0.004) * std::log (2.0), 1e-4);
}

// The opto memory charges toward 1 with a 3 s time constant while the reduction exceeds 2 dB and
// drains with an 8 s time constant below that.
TEST (OptoMemory, ChargesOverThreeSecondsDrainsOverEight)
{
    const double fs = 48000.0;
    zbs::Channel unit;
    start (unit, plainSettings (5), fs);
    holdReduction (unit, fromDb (-6.0), 3.0); // 9 dB
    EXPECT_NEAR (unit.optoMemory, 1.0 - std::exp (-1.0), 1e-3);

    samplesUntil (unit, 0.0, 30.0, [] (double r) { return r <= 2.0; });
    const double charged = unit.optoMemory;
    holdReduction (unit, 0.0, 8.0);
    EXPECT_NEAR (unit.optoMemory / charged, std::exp (-1.0), 1e-4);
}

// Local time constant of the opto's release, measured once the reduction has fallen under 2 dB.
double lateOptoRelease (double burstSeconds)
{
    const double fs = 48000.0;
    auto s = plainSettings (5);
    s.release = 0.0f;
    zbs::Channel unit;
    start (unit, s, fs);
    holdReduction (unit, fromDb (-6.0), burstSeconds); // 9 dB of reduction
    samplesUntil (unit, 0.0, 30.0, [] (double r) { return r < 2.0; });
    const double before = stepReduction (unit, 0.0);
    const double after = holdReduction (unit, 0.0, 0.2);
    return 0.2 / std::log (before / after);
}

// Long heavy compression charges the memory (3 s time constant), which stretches the slow release
// toward (0.35 + 2.15) s at Release 0; after a short burst it stays near 0.35 s.
TEST (OptoMemory, LongCompressionLengthensTheRelease)
{
    const double afterLong = lateOptoRelease (20.0);
    EXPECT_GT (afterLong, 2.3);
    EXPECT_LT (afterLong, 2.5);

    const double afterShort = lateOptoRelease (0.05);
    EXPECT_GT (afterShort, 0.35);
    EXPECT_LT (afterShort, 1.2);
}

} // namespace
