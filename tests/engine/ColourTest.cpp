#include "UnitDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace enginetest;

namespace
{

constexpr double kFs = 96000.0;

struct Peaks
{
    double high, low;
};

// Output peaks of a 1 kHz sine after half a second of settling.
Peaks sinePeaks (const zbs::ChannelSettings& s, double amplitude)
{
    zbs::Channel unit;
    start (unit, s, kFs);
    const auto y = sineResponse (unit, 1000.0, amplitude, 0.5, 0.1);
    const auto [low, high] = std::minmax_element (y.begin(), y.end());
    return { *high, *low };
}

// Second harmonic of a 1 kHz sine relative to its fundamental, after `settleSeconds`.
double secondHarmonic (const zbs::ChannelSettings& s, double amplitude, double settleSeconds)
{
    zbs::Channel unit;
    start (unit, s, kFs);
    const auto y = sineResponse (unit, 1000.0, amplitude, settleSeconds, 0.1);
    return toneAmplitude (y, 2000.0, kFs) / toneAmplitude (y, 1000.0, kFs);
}

// Dist 3 saturates at 1 / 1.5707963 before the 1.4 make-down, about 0.455 (-6.85 dBFS); once
// driven into it, more drive hardly raises the level.
TEST (Dist3, SaturatesAFullScaleSine)
{
    const double saturation = (1.0 / 1.5707963) / 1.4;
    for (float input : { 7.0f, 10.5f })
    {
        auto s = plainSettings (0, 4);
        s.input = input;
        const Peaks p = sinePeaks (s, 1.0);
        EXPECT_NEAR ((p.high - p.low) / 2.0, saturation, 0.01 * saturation) << "input " << input;
    }

    // Small signals pass at unity gain.
    const Peaks small = sinePeaks (plainSettings (0, 4), 0.01);
    EXPECT_NEAR ((small.high - small.low) / 2.0, 0.01, 0.0002);
}

struct EvenOrderCase
{
    int audioMode;
    double amplitude;
    double expectedH2; // second harmonic relative to the fundamental
    double tolerance;
};

class EvenOrder : public ::testing::TestWithParam<EvenOrderCase> {};

// The k * m^2 term of the Dist circuits adds a second harmonic of k * peak / 2 (k = 0.02 for Dist 2,
// 0.03 on the 1.4-fold drive for Dist 3 without reduction); the plain path stays odd-symmetric.
TEST_P (EvenOrder, SecondHarmonic)
{
    const EvenOrderCase& c = GetParam();
    const auto s = plainSettings (0, c.audioMode);
    EXPECT_NEAR (secondHarmonic (s, c.amplitude, 0.5), c.expectedH2, c.tolerance);

    const Peaks p = sinePeaks (s, c.amplitude);
    if (c.expectedH2 > 0.0)
    {
        EXPECT_GT (p.high + p.low, 0.5 * c.expectedH2 * c.amplitude); // positive half larger
    }
    else
    {
        EXPECT_NEAR (p.high + p.low, 0.0, 1e-12);
    }
}

INSTANTIATE_TEST_SUITE_P (Modes, EvenOrder,
                          ::testing::Values (EvenOrderCase { 0, 0.5, 0.0, 1e-9 },
                                             EvenOrderCase { 1, 0.5, 0.0, 1e-9 },
                                             EvenOrderCase { 2, 0.5, 0.02 * 0.5 / 2.0, 0.0002 },
                                             EvenOrderCase { 4, 0.05, 0.03 * 1.4 * 0.05 / 2.0, 0.00003 }));

// Deeper reduction raises k of Dist 2 (0.011 per dB, up to 20 dB): more even order at the same output level.
TEST (Dist2, EvenOrderGrowsWithReduction)
{
    auto s = plainSettings (6, 2);
    s.release = 10.0f;
    // "20:1" at +6 dBFS: about 19 dB of reduction brings the peak to about -13 dBFS.
    const double compressed = secondHarmonic (s, 2.0, 1.0);
    const double reduction = steadyReduction (plainSettings (6), toDb (2.0));
    const double peak = 2.0 * fromDb (-reduction);
    EXPECT_NEAR (compressed, (0.02 + 0.011 * reduction) * peak / 2.0, 0.05 * compressed);
    EXPECT_GT (compressed, 5.0 * secondHarmonic (plainSettings (0, 2), peak, 1.0));
}

// The plain path clips at +-1.5 and blends in 4 % of the sine of the mean of two successive
// samples: a steady level is rounded faintly, a signal alternating at the Nyquist rate is not.
TEST (PlainPath, FaintSineBlend)
{
    struct Case
    {
        double level;
        bool alternating;
        double expected; // final output sample
    };
    for (const Case& c : { Case { 1.0, false, 0.994664097338627 }, Case { 3.0, false, 1.4799501507357655 },
                           Case { -3.0, false, -1.4799501507357655 }, Case { 1.0, true, -1.0 },
                           Case { 3.0, true, -1.5 } })
    {
        zbs::Channel unit;
        start (unit, plainSettings (0), kFs);
        double out = 0.0;
        for (int i = 0; i < 1000; ++i)
            out = step (unit, c.alternating && i % 2 == 1 ? -c.level : c.level);
        EXPECT_NEAR (out, c.expected, 1e-12) << c.level << (c.alternating ? " alternating" : " steady");
    }
}

// Silence in, silence out: every ratio, colour, detector and switch setting, with a silent link.
TEST (Silence, StaysSilentInEveryMode)
{
    for (int ratio = 0; ratio < 8; ++ratio)
        for (int audio = 0; audio < 6; ++audio)
            for (int det = 0; det < 8; ++det)
                for (bool on : { true, false })
                {
                    auto s = plainSettings (ratio, audio, det);
                    s.on = on;
                    s.mix = 70.0f;
                    zbs::Channel unit;
                    start (unit, s, kFs);
                    for (int i = 0; i < 2000; ++i)
                        ASSERT_EQ (step (unit, 0.0), 0.0) << ratio << " " << audio << " " << det << " " << on;
                    EXPECT_EQ (unit.grPeak, 0.0);
                    unit.publishMeters();
                    EXPECT_EQ (unit.colourLed.load(), 0);
                }
}

struct DriveCase
{
    int audioMode;
    double level; // steady input, unity gain, no reduction: the circuit sees this level
    int expectedLed;
};

class DistortionEstimate : public ::testing::TestWithParam<DriveCase> {};

// The indicator lights at 0.25 % (1) and 3 % (2) of estimated distortion. Dist 3 estimates
// 0.103 P^2 + 0.015 P with P = 1.4 * peak: 0.25 % at a peak of 0.0708, 3 % at 0.3370.
// Dist 2 estimates 0.01 P + 0.01 P^2 with P = peak: 0.25 % at 0.2071, 3 % at 1.3028.
// The plain path estimates at most 0.0006, so it never lights.
TEST_P (DistortionEstimate, CrossesTheIndicatorThresholds)
{
    const DriveCase& c = GetParam();
    zbs::Channel unit;
    start (unit, plainSettings (0, c.audioMode), kFs);
    for (int i = 0; i < 1000; ++i)
        step (unit, c.level);
    unit.publishMeters();
    EXPECT_EQ (unit.colourLed.load(), c.expectedLed) << "level " << c.level;
}

INSTANTIATE_TEST_SUITE_P (Circuits, DistortionEstimate,
                          ::testing::Values (DriveCase { 4, 0.067, 0 }, DriveCase { 4, 0.0745, 1 },
                                             DriveCase { 4, 0.32, 1 }, DriveCase { 4, 0.354, 2 },
                                             DriveCase { 4, -0.354, 2 },
                                             DriveCase { 2, 0.197, 0 }, DriveCase { 2, 0.2175, 1 },
                                             DriveCase { 2, 1.24, 1 }, DriveCase { 2, 1.368, 2 },
                                             DriveCase { 0, 1.5, 0 }, DriveCase { 0, 100.0, 0 },
                                             DriveCase { 1, 100.0, 0 }));

TEST (DistortionEstimate, DecaysOverEightyMilliseconds)
{
    zbs::Channel unit;
    start (unit, plainSettings (0, 4), kFs);
    for (int i = 0; i < 1000; ++i)
        step (unit, 0.5);
    const double held = unit.driveFollower;
    holdReduction (unit, 0.0, 0.08);
    EXPECT_NEAR (unit.driveFollower / held, std::exp (-1.0), 0.001);
}

TEST (DistortionEstimate, DarkWhileSwitchedOff)
{
    auto s = plainSettings (0, 4);
    s.on = false;
    zbs::Channel unit;
    start (unit, s, kFs);
    for (int i = 0; i < 1000; ++i)
        step (unit, 0.9);
    unit.publishMeters();
    EXPECT_EQ (unit.colourLed.load(), 0);
}

// The wet signal is clipped at +-2 before the output gain; the dry signal never is.
TEST (Limits, WetPathClipsAtTwoBeforeTheOutputGain)
{
    // A 2 Hz square wave of +-10 through Dist 2: each edge leaves the DC blocker at about +-2.85.
    auto wetPeak = [] (float output)
    {
        auto s = plainSettings (0, 2);
        s.output = output;
        zbs::Channel unit;
        start (unit, s, kFs);
        double peak = 0.0;
        for (int i = 0; i < (int) kFs; ++i)
            peak = std::max (peak, std::abs (step (unit, (i / 24000) % 2 == 0 ? 10.0 : -10.0)));
        return peak;
    };
    EXPECT_EQ (wetPeak (5.0f), 2.0);
    EXPECT_NEAR (wetPeak (7.5f), 2.0 * fromDb (10.0), 1e-12);

    auto s = plainSettings (0, 4);
    s.mix = 0.0f;
    zbs::Channel dry;
    start (dry, s, kFs);
    for (double x : { 50.0, -50.0, 3.0 })
        EXPECT_EQ (step (dry, x), x);
}

} // namespace
