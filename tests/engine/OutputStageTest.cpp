#include "UnitDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace enginetest;

namespace
{

constexpr double kFs = 96000.0;

// A compressed, coloured, music-like test signal.
double program (int i)
{
    const double t = i / kFs;
    return 0.6 * std::sin (2.0 * kPi * 110.0 * t) * (0.5 + 0.5 * std::sin (2.0 * kPi * 3.0 * t))
         + 0.3 * std::sin (2.0 * kPi * 2500.0 * t);
}

zbs::ChannelSettings colouredSettings()
{
    auto s = plainSettings (3, 2, 1);
    s.input = 6.0f;
    return s;
}

TEST (Mix, HalfIsTheMeanOfDryAndWet)
{
    auto s = colouredSettings();
    zbs::Channel wet, half, dry;
    s.mix = 100.0f;
    start (wet, s, kFs);
    s.mix = 50.0f;
    start (half, s, kFs);
    s.mix = 0.0f;
    start (dry, s, kFs);
    for (int i = 0; i < 20000; ++i)
    {
        const double x = program (i);
        const double w = step (wet, x);
        ASSERT_NEAR (step (half, x), (x + w) / 2.0, 1e-12);
        ASSERT_EQ (step (dry, x), x);
    }
    EXPECT_GT (wet.grPeak, 3.0);
}

// A mix change on a running unit glides with a 10 ms time constant instead of jumping.
TEST (Mix, ChangeGlidesOverTenMilliseconds)
{
    auto s = plainSettings (0);
    s.input = 5.0f; // +5 dB, so wet and dry differ
    zbs::Channel wet, gliding;
    start (wet, s, kFs);
    start (gliding, s, kFs);
    s.mix = 0.0f;
    gliding.configure (s);

    const double x = 0.1;
    const int tenMs = (int) (0.01 * kFs);
    for (int i = 1; i <= 3 * tenMs; ++i)
    {
        const double w = step (wet, x);
        const double amount = (step (gliding, x) - x) / (w - x);
        if (i == 1)
        {
            EXPECT_GT (amount, 0.99);
        }
        else if (i == tenMs)
        {
            EXPECT_NEAR (amount, std::exp (-1.0), 1e-6);
        }
        else if (i == 3 * tenMs)
        {
            EXPECT_NEAR (amount, std::exp (-3.0), 1e-6);
        }
    }
}

struct RampResult
{
    int samples = -1; // samples until the output is exactly the target
    bool stayed = true;
};

// Switches `unit` to `on`, feeds the program from sample `from` on, and counts samples until the
// output equals `target(x)` exactly; `target` is called once per sample.
RampResult rampUntil (zbs::Channel& unit, bool on, int from, const std::function<double (double)>& target)
{
    auto s = unit.settings;
    s.on = on;
    unit.configure (s);
    RampResult r;
    for (int i = 0; i < 10000; ++i)
    {
        const double x = program (from + i);
        const double expected = target (x);
        const bool there = step (unit, x) == expected;
        if (r.samples < 0 && there)
            r.samples = i + 1;
        else if (r.samples >= 0 && ! there)
            r.stayed = false;
    }
    return r;
}

// At a 44.1 kHz host rate the ramp takes 882 oversampled samples (10 ms), rounding may add one,
// and it ends exactly on its target.
TEST (Bypass, RampLandsExactlyOnDry)
{
    const double fs = 88200.0;
    zbs::Channel unit;
    start (unit, colouredSettings(), fs);
    for (int i = 0; i < 1000; ++i)
        step (unit, program (i));

    const RampResult off = rampUntil (unit, false, 1000, [] (double x) { return x; });
    EXPECT_GE (off.samples, 882);
    EXPECT_LE (off.samples, 883);
    EXPECT_TRUE (off.stayed);
}

// Switched back in, the output ends bit-identical to a twin that was never switched off: the
// model kept running underneath.
TEST (Bypass, RampLandsExactlyOnWet)
{
    const double fs = 88200.0;
    auto s = colouredSettings();
    zbs::Channel twin, unit;
    start (twin, s, fs);
    s.on = false;
    start (unit, s, fs);
    for (int i = 0; i < 1000; ++i)
    {
        step (twin, program (i));
        ASSERT_EQ (step (unit, program (i)), program (i));
    }

    const RampResult in = rampUntil (unit, true, 1000, [&] (double x) { return step (twin, x); });
    EXPECT_GE (in.samples, 882);
    EXPECT_LE (in.samples, 883);
    EXPECT_TRUE (in.stayed);
}

TEST (Bypass, RampIsLinear)
{
    const double fs = 88200.0;
    auto s = plainSettings (0);
    s.input = 5.0f;
    zbs::Channel wet, unit;
    start (wet, s, fs);
    start (unit, s, fs);
    s.on = false;
    unit.configure (s);
    const double x = 0.1;
    for (int i = 1; i <= 441; ++i)
    {
        const double w = step (wet, x);
        const double amount = (step (unit, x) - x) / (w - x);
        EXPECT_NEAR (amount, 1.0 - i / 882.0, 1e-9) << "sample " << i;
    }
}

// A unit switched off keeps compressing underneath but reports no reduction from the next sample on.
TEST (Bypass, MeterStopsAtOnce)
{
    auto s = colouredSettings();
    zbs::Channel unit;
    start (unit, s, kFs);
    for (int i = 0; i < 5000; ++i)
        step (unit, program (i));
    EXPECT_GT (unit.grPeak, 3.0);
    unit.publishMeters();

    s.on = false;
    unit.configure (s);
    for (int i = 5000; i < 6000; ++i)
        step (unit, program (i));
    EXPECT_EQ (unit.grPeak, 0.0);
    EXPECT_GT (unit.grDb, 0.5);
}

struct GainCase
{
    float input, output;
    int ratioIndex;
    double expectedDb;
};

class Gains : public ::testing::TestWithParam<GainCase> {};

// 4 dB per knob step: the input is -15 dB at 0 and +5 dB at 5, the output 0 dB at 5; "Nuke" sits
// 2 dB lower. Measured on a level far below every threshold.
TEST_P (Gains, KnobsScaleByFourDecibelsPerStep)
{
    const GainCase& c = GetParam();
    auto s = plainSettings (c.ratioIndex);
    s.input = c.input;
    s.output = c.output;
    zbs::Channel unit;
    start (unit, s, kFs);
    const double x = 1e-5;
    double out = 0.0;
    for (int i = 0; i < 100; ++i)
        out = step (unit, x);
    EXPECT_NEAR (toDb (out / x), c.expectedDb, 1e-6);
}

INSTANTIATE_TEST_SUITE_P (Knobs, Gains,
                          ::testing::Values (GainCase { 3.75f, 5.0f, 0, 0.0 }, GainCase { 5.0f, 5.0f, 0, 5.0 },
                                             GainCase { 0.0f, 5.0f, 0, -15.0 }, GainCase { 10.0f, 5.0f, 2, 25.0 },
                                             GainCase { 3.75f, 0.0f, 0, -20.0 }, GainCase { 3.75f, 10.5f, 6, 22.0 },
                                             GainCase { 3.75f, 5.0f, 7, -2.0 }, GainCase { 3.75f, 10.0f, 7, 18.0 }));

} // namespace
