#include "UnitDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace enginetest;

namespace
{

struct CurveCase
{
    int ratioIndex;
    float attack, release;
    double levelDb;      // steady input level, dBFS
    double expectedGrDb; // from the ratio's curve, worked out by hand
};

// DC input at unity gain: the peak detector reads the level itself, the "2:1" RMS detector 3 dB more.
const std::vector<CurveCase> kCurveCases {
    { 0, 0.0f, 5.0f, 6.0, 0.0 },
    { 0, 0.0f, 5.0f, -10.0, 0.0 },
    // "2:1": threshold -24, knee 15 + 0.75 * (attack + release)
    { 1, 0.0f, 0.0f, -40.0, 0.0 },
    { 1, 0.0f, 0.0f, -27.0, 0.9375 },             // at threshold: 0.5 * 7.5^2 / 30
    { 1, 0.0f, 0.0f, -10.0, 8.5 },
    { 1, 10.5f, 10.5f, -27.0, 1.921875 },         // knee 30.75
    { 1, 5.0f, 5.0f, -20.0, 3.7006944444444443 }, // knee 22.5, 7 dB over
    // "3:1": threshold -20, knee 16
    { 2, 0.0f, 5.0f, -30.0, 0.0 },
    { 2, 0.0f, 5.0f, -20.0, 1.3333333333333333 },
    { 2, 0.0f, 5.0f, -5.0, 10.0 },
    // "4:1": -17 / 12 dB knee, then 12:1 from -11 / 10 dB knee on the reduced level
    { 3, 0.0f, 5.0f, -25.0, 0.0 },
    { 3, 0.0f, 5.0f, -17.0, 1.125 },
    { 3, 0.0f, 5.0f, -5.0, 9.183333333333334 }, // 9 dB, plus 0.183 from the second stage
    { 3, 0.0f, 5.0f, 5.0, 17.428125 },
    // "6:1": -16 / 10 dB knee, then 20:1 from -12.5 / 7 dB knee
    { 4, 0.0f, 5.0f, -20.0, 0.041666666666666667 },
    { 4, 0.0f, 5.0f, -16.0, 1.0416666666666667 },
    { 4, 0.0f, 5.0f, 0.0, 13.815873015873017 },
    // "10:1 Opto": -16 / 6 dB knee; both envelopes settle on the target
    { 5, 0.0f, 5.0f, -25.0, 0.0 },
    { 5, 0.0f, 5.0f, -16.0, 0.675 },
    { 5, 0.0f, 5.0f, -6.0, 9.0 },
    // "20:1": -14 / 2 dB knee
    { 6, 0.0f, 5.0f, -15.5, 0.0 },
    { 6, 0.0f, 5.0f, -14.0, 0.2375 },
    { 6, 0.0f, 5.0f, -4.0, 9.5 },
    // "Nuke": 1000:1 above -15 with a 0.5 dB knee
    { 7, 0.0f, 5.0f, -20.0, 0.0 },
    { 7, 0.0f, 5.0f, -15.0, 0.0624375 },
    { 7, 0.0f, 5.0f, -10.0, 4.995 },
    { 7, 0.0f, 5.0f, 5.0, 19.98 },
};

class SteadyReduction : public ::testing::TestWithParam<CurveCase> {};

TEST_P (SteadyReduction, MatchesTheRatioCurve)
{
    const CurveCase& c = GetParam();
    auto s = plainSettings (c.ratioIndex);
    s.attack = c.attack;
    s.release = c.release;
    EXPECT_NEAR (steadyReduction (s, c.levelDb), c.expectedGrDb, 1e-6);
}

INSTANTIATE_TEST_SUITE_P (EveryRatio, SteadyReduction, ::testing::ValuesIn (kCurveCases));

struct KneeCase
{
    int ratioIndex;
    double threshold, knee, slope; // slope = 1 - 1 / ratio
};

class KneeEdges : public ::testing::TestWithParam<KneeCase> {};

// The curve starts from exactly 0 at the lower edge, meets the straight line S * over at the upper
// edge, and has no step anywhere across either edge.
TEST_P (KneeEdges, CurveIsContinuous)
{
    const KneeCase& c = GetParam();
    const auto s = plainSettings (c.ratioIndex);
    const double lower = c.threshold - c.knee / 2.0;
    const double upper = c.threshold + c.knee / 2.0;

    EXPECT_NEAR (steadyReduction (s, lower, 96000.0, 0.1), 0.0, 1e-6);
    EXPECT_NEAR (steadyReduction (s, upper, 96000.0, 0.1), c.slope * c.knee / 2.0, 1e-6);

    const double stepDb = 0.002;
    for (double edge : { lower, upper })
    {
        double previous = steadyReduction (s, edge - 0.02, 96000.0, 0.1);
        for (double level = edge - 0.02 + stepDb; level <= edge + 0.02; level += stepDb)
        {
            const double g = steadyReduction (s, level, 96000.0, 0.1);
            EXPECT_GE (g, previous - 1e-9) << "level " << level;
            EXPECT_LE (g - previous, c.slope * stepDb + 1e-6) << "level " << level;
            previous = g;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (SoftKnees, KneeEdges,
                          ::testing::Values (KneeCase { 2, -20.0, 16.0, 2.0 / 3.0 },
                                             KneeCase { 5, -16.0, 6.0, 0.9 },
                                             KneeCase { 6, -14.0, 2.0, 0.95 },
                                             KneeCase { 7, -15.0, 0.5, 0.999 }));

// Mean reduction over the last `window` seconds of a signal.
double meanReduction (zbs::Channel& unit, const std::function<double (int)>& signal, double seconds, double window)
{
    const int n = (int) (seconds * unit.sampleRate);
    const int from = n - (int) (window * unit.sampleRate);
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double r = stepReduction (unit, signal (i));
        if (i >= from)
            sum += r;
    }
    return sum / (n - from);
}

// "2:1" measures the mean square, so a sine compresses like the DC level of equal power; the peak
// detectors of the other ratios compress a sine like DC at its peak.
TEST (Detection, RmsForTwoToOnePeakOtherwise)
{
    const double fs = 96000.0;
    const double amplitude = 0.5;
    auto sine = [&] (int i) { return amplitude * std::sin (2.0 * kPi * 1000.0 * i / fs); };

    auto rms = plainSettings (1);
    rms.attack = 10.0f; // a 34 ms window: the mean square barely ripples at twice 1 kHz
    zbs::Channel rmsUnit;
    start (rmsUnit, rms, fs);
    const double rmsOnSine = meanReduction (rmsUnit, sine, 1.0, 0.1);
    EXPECT_NEAR (rmsOnSine, steadyReduction (rms, toDb (amplitude / std::sqrt (2.0))), 0.01);
    EXPECT_GT (steadyReduction (rms, toDb (amplitude)) - rmsOnSine, 1.0);

    auto peak = plainSettings (2);
    peak.release = 10.0f; // long enough that the reduction barely sags between peaks
    zbs::Channel peakUnit;
    start (peakUnit, peak, fs);
    EXPECT_NEAR (meanReduction (peakUnit, sine, 1.0, 0.1), steadyReduction (peak, toDb (amplitude)), 0.01);
}

struct LinkCase
{
    int detectorMode;
    double link;           // link input, as a multiple of the unit's own detector signal
    double equivalentGain; // the level the detector then hears, relative to its own signal
};

class LinkInput : public ::testing::TestWithParam<LinkCase> {};

// With the Link bit the detector hears the mean of its own signal and the link input; without it
// the link input is ignored.
TEST_P (LinkInput, DetectorHearsTheAverage)
{
    const LinkCase& c = GetParam();
    const double x = 0.5;
    auto s = plainSettings (2, 0, c.detectorMode);
    zbs::Channel unit;
    start (unit, s, 96000.0);
    const double linked = holdReduction (unit, x, 0.2, c.link * x);

    const double expected = c.equivalentGain == 0.0 ? 0.0 : steadyReduction (plainSettings (2), toDb (x * c.equivalentGain));
    EXPECT_NEAR (linked, expected, 1e-9);
}

INSTANTIATE_TEST_SUITE_P (LinkBit, LinkInput,
                          ::testing::Values (LinkCase { 4, 0.0, 0.5 },   // silent link: 6.02 dB less
                                             LinkCase { 4, 1.0, 1.0 },   // the same signal
                                             LinkCase { 4, 3.0, 2.0 },   // a louder other side
                                             LinkCase { 4, -1.0, 0.0 },  // opposite phase cancels
                                             LinkCase { 0, 3.0, 1.0 },   // no Link bit: ignored
                                             LinkCase { 0, -1.0, 1.0 }));

TEST (Detection, SilentLinkCostsSixDecibels)
{
    // "3:1": -6.02 dBFS with Link and silence on the other side reads as -12.04 dBFS, in the knee.
    auto s = plainSettings (2, 0, 4);
    zbs::Channel unit;
    start (unit, s, 96000.0);
    const double over = toDb (0.25) + 20.0;
    EXPECT_NEAR (holdReduction (unit, 0.5, 0.2), (2.0 / 3.0) * (over + 8.0) * (over + 8.0) / 32.0, 1e-6);
}

// Positions outside the table compress nothing and sound exactly like "1:1".
TEST (Detection, UnknownRatioIndexIsOneToOne)
{
    const double fs = 96000.0;
    for (int index : { -1, 8, 100 })
    {
        zbs::Channel reference, unknown;
        start (reference, plainSettings (0), fs);
        start (unknown, plainSettings (index), fs);
        for (int i = 0; i < 20000; ++i)
        {
            const double x = 3.0 * std::sin (2.0 * kPi * 300.0 * i / fs);
            ASSERT_EQ (step (unknown, x), step (reference, x)) << "index " << index << " sample " << i;
            ASSERT_EQ (unknown.grPeak, 0.0);
        }
    }
}

} // namespace
