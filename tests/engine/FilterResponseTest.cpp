#include "UnitDriver.h"

#include <gtest/gtest.h>

#include <vector>

using namespace enginetest;

namespace
{

constexpr double kFs = 96000.0;

// Detector high-pass: 100 Hz, Q 0.707. Band emphasis: +12 dB bell at 6 kHz, Q 0.9 (A = 10^(12/40)).
double detectorHighPassDb (double f) { return highPass2Db (f, 100.0, 0.707, kFs); }
double bandEmphasisDb (double f) { return bellDb (f, 6000.0, 0.9, 1.9952623149688795, kFs); }

// Audio low cut: first order at 45.365 Hz into second order at 41.448 Hz, Q 0.691.
double audioLowCutDb (double f)
{
    return highPass1Db (f, 45.365, kFs) + highPass2Db (f, 41.448, 0.691, kFs);
}

struct ResponseCase
{
    int audioMode, detectorMode;
    Tap tap;
    double freq;
    double expectedDb;
};

class MagnitudeResponse : public ::testing::TestWithParam<ResponseCase> {};

// Small sines through a unit without reduction, at unity input and output gain.
TEST_P (MagnitudeResponse, MatchesTheFilterDesign)
{
    const ResponseCase& c = GetParam();
    zbs::Channel unit;
    start (unit, plainSettings (0, c.audioMode, c.detectorMode), kFs);
    EXPECT_NEAR (toneGainDb (unit, c.freq, 1e-3, c.tap), c.expectedDb, 0.005) << c.freq << " Hz";
}

std::vector<ResponseCase> responseCases()
{
    std::vector<ResponseCase> cases;
    for (double f : { 25.0, 50.0, 100.0, 400.0, 20000.0 })
        cases.push_back ({ 0, 1, Tap::detector, f, detectorHighPassDb (f) });
    for (double f : { 100.0, 3000.0, 6000.0, 12000.0, 30000.0 })
        cases.push_back ({ 0, 2, Tap::detector, f, bandEmphasisDb (f) });
    for (double f : { 50.0, 6000.0 })
        cases.push_back ({ 0, 3, Tap::detector, f, detectorHighPassDb (f) + bandEmphasisDb (f) });
    for (double f : { 20.0, 41.0, 45.0, 100.0, 1000.0, 20000.0 })
        cases.push_back ({ 1, 0, Tap::output, f, audioLowCutDb (f) });
    // The audio low cut is not heard by the detector, and nothing is filtered without its bit.
    for (double f : { 20.0, 1000.0 })
    {
        cases.push_back ({ 1, 0, Tap::detector, f, 0.0 });
        cases.push_back ({ 0, 0, Tap::output, f, 0.0 });
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Filters, MagnitudeResponse, ::testing::ValuesIn (responseCases()));

TEST (MagnitudeResponse, HighPassesAtTheirCorners)
{
    // Spot values that do not lean on the prototype formulas above.
    zbs::Channel det;
    start (det, plainSettings (0, 0, 1), kFs);
    EXPECT_NEAR (toneGainDb (det, 100.0, 1e-3, Tap::detector), -3.01, 0.01);
    EXPECT_NEAR (toneGainDb (det, 25.0, 1e-3, Tap::detector), -24.1, 0.1); // 12 dB per octave

    zbs::Channel bell;
    start (bell, plainSettings (0, 0, 2), kFs);
    EXPECT_NEAR (toneGainDb (bell, 6000.0, 1e-3, Tap::detector), 12.0, 0.01);

    zbs::Channel lowCut;
    start (lowCut, plainSettings (0, 1, 0), kFs);
    EXPECT_LT (toneGainDb (lowCut, 20.0, 1e-3, Tap::output), -20.0); // third order: a 20 Hz tone is strongly cut
}

struct ColourChainCase
{
    double fs;
    int audioMode;
    double lowPassHz; // corner of the low-pass after the colour circuit
    double bumpA;     // square root of the 75 Hz bell's gain
};

class ColourChain : public ::testing::TestWithParam<ColourChainCase> {};

// After either Dist circuit: 6 Hz DC blocker, first-order low-pass (19 kHz with Dist 3, 34 kHz with
// Dist 2, never above 0.45 fs), and a 75 Hz bell (+1 dB with Dist 3, +0.4 dB with Dist 2, Q 0.8).
TEST_P (ColourChain, FiltersAfterTheDistCircuits)
{
    const ColourChainCase& c = GetParam();
    for (double f : { 10.0, 75.0, 1000.0, 10000.0, 19000.0, 25000.0 })
    {
        zbs::Channel unit;
        start (unit, plainSettings (0, c.audioMode), c.fs);
        const double expected = highPass1Db (f, 6.0, c.fs) + lowPass1Db (f, c.lowPassHz, c.fs)
                              + bellDb (f, 75.0, 0.8, c.bumpA, c.fs);
        EXPECT_NEAR (toneGainDb (unit, f, 1e-4, Tap::output), expected, 0.005) << c.fs << " Hz rate, " << f << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndModes, ColourChain,
                          ::testing::Values (ColourChainCase { 88200.0, 2, 34000.0, 1.023292992280754 },
                                             ColourChainCase { 88200.0, 4, 19000.0, 1.0592537251772889 },
                                             ColourChainCase { 64000.0, 2, 28800.0, 1.023292992280754 }, // 0.45 fs cap
                                             ColourChainCase { 64000.0, 4, 19000.0, 1.0592537251772889 },
                                             ColourChainCase { 192000.0, 2, 34000.0, 1.023292992280754 },
                                             ColourChainCase { 192000.0, 4, 19000.0, 1.0592537251772889 }));

// Switching between the Dist circuits on a running unit moves the low-pass corner and the bump.
TEST (ColourChain, FollowsTheModeOnReconfigure)
{
    const double fs = 88200.0;
    zbs::Channel unit;
    auto s = plainSettings (0, 2);
    start (unit, s, fs);
    const double dist2At15k = toneGainDb (unit, 15000.0, 1e-4, Tap::output);
    s.audioMode = 4;
    unit.configure (s);
    const double dist3At15k = toneGainDb (unit, 15000.0, 1e-4, Tap::output);
    EXPECT_NEAR (dist2At15k - dist3At15k, lowPass1Db (15000.0, 34000.0, fs) - lowPass1Db (15000.0, 19000.0, fs)
                                            + bellDb (15000.0, 75.0, 0.8, 1.023292992280754, fs)
                                            - bellDb (15000.0, 75.0, 0.8, 1.0592537251772889, fs),
                 0.005);
}

} // namespace
