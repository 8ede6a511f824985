#include "StaticCurve.h"

#include "engine/Channel.h"

#include <cmath>

namespace zbcurves
{
namespace
{
constexpr double kPi = 3.141592653589793;
constexpr double kToneHz = 1000.0;
constexpr double kSettleSeconds = 1.0;  // the slowest attack (the opto's, tripled near 0 dB) is long done
constexpr double kMeasureSeconds = 0.5; // a whole number of cycles

// Amplitude of the tone in a run of samples, by correlation with it (exact over whole cycles), so
// that ripple and harmonics of the gain reduction do not count.
double toneAmplitude (const std::vector<double>& y, double fs)
{
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < y.size(); ++i)
    {
        const double phase = 2.0 * kPi * kToneHz * (double) i / fs;
        re += y[i] * std::cos (phase);
        im += y[i] * std::sin (phase);
    }
    return 2.0 * std::hypot (re, im) / (double) y.size();
}

double outputLevelDb (int ratioIndex, double inputDb, double fs)
{
    zbs::ChannelSettings settings;
    settings.input = kUnityInput;
    settings.ratioIndex = ratioIndex;

    zbs::Channel unit;
    unit.reset (fs);
    unit.configure (settings);

    const double amplitude = std::pow (10.0, inputDb / 20.0);
    const auto settle = (size_t) std::lround (kSettleSeconds * fs);
    std::vector<double> kept ((size_t) std::lround (kMeasureSeconds * fs));

    for (size_t i = 0; i < settle + kept.size(); ++i)
    {
        unit.pre (amplitude * std::sin (2.0 * kPi * kToneHz * (double) i / fs));
        const double out = unit.post (0.0);
        if (i >= settle)
            kept[i - settle] = out;
    }

    return 20.0 * std::log10 (toneAmplitude (kept, fs));
}
} // namespace

std::vector<CurvePoint> measureStaticCurve (int ratioIndex, double lowestDb, double stepDb, double oversampledRate)
{
    std::vector<CurvePoint> curve;
    const int steps = (int) std::lround (-lowestDb / stepDb);

    for (int i = 0; i <= steps; ++i)
    {
        const double level = lowestDb + stepDb * i;
        curve.push_back ({ level, outputLevelDb (ratioIndex, level, oversampledRate) });
    }

    return curve;
}

} // namespace zbcurves
