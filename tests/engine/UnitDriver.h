#pragma once

#include "engine/Channel.h"

#include <cmath>
#include <functional>
#include <vector>

// Helpers that drive one unit the way the block code does (pre, then post) and measure what comes out.
namespace enginetest
{

constexpr double kPi = 3.141592653589793;

// Input knob at which the input gain is exactly 0 dB (4 * 3.75 - 15 = 0).
constexpr float kUnityInput = 3.75f;

inline double toDb (double gain) { return 20.0 * std::log10 (gain); }
inline double fromDb (double db) { return std::pow (10.0, db / 20.0); }

// A unit at unity input and output gain, fastest attack, detector and colour off.
inline zbs::ChannelSettings plainSettings (int ratioIndex, int audioMode = 0, int detectorMode = 0)
{
    zbs::ChannelSettings s;
    s.input = kUnityInput;
    s.attack = 0.0f;
    s.release = 5.0f;
    s.output = 5.0f;
    s.ratioIndex = ratioIndex;
    s.audioMode = audioMode;
    s.detectorMode = detectorMode;
    return s;
}

// Reset at the given oversampled rate, then the first configure, as before playback.
inline void start (zbs::Channel& unit, const zbs::ChannelSettings& s, double fs)
{
    unit.reset (fs);
    unit.configure (s);
}

inline double step (zbs::Channel& unit, double x, double link = 0.0)
{
    unit.pre (x);
    return unit.post (link);
}

// One sample; returns the gain reduction the unit applied to it (read through its meter peak).
inline double stepReduction (zbs::Channel& unit, double x, double link = 0.0)
{
    unit.grPeak = 0.0;
    step (unit, x, link);
    return unit.grPeak;
}

// Feeds a constant level for `seconds` and returns the reduction of the last sample.
inline double holdReduction (zbs::Channel& unit, double x, double seconds, double link = 0.0)
{
    const int n = (int) std::lround (seconds * unit.sampleRate);
    double r = 0.0;
    for (int i = 0; i < n; ++i)
        r = stepReduction (unit, x, link);
    return r;
}

// Steady reduction of a fresh unit for a constant input level in dBFS.
inline double steadyReduction (const zbs::ChannelSettings& s, double levelDb, double fs = 96000.0,
                               double seconds = 3.0)
{
    zbs::Channel unit;
    start (unit, s, fs);
    return holdReduction (unit, fromDb (levelDb), seconds);
}

// Samples until `done(reduction)` first holds, feeding x; -1 if it never does within maxSeconds.
inline int samplesUntil (zbs::Channel& unit, double x, double maxSeconds, const std::function<bool (double)>& done)
{
    const int n = (int) std::lround (maxSeconds * unit.sampleRate);
    for (int i = 1; i <= n; ++i)
        if (done (stepReduction (unit, x)))
            return i;
    return -1;
}

// Seconds from a level step out of silence until the reduction reaches 63.2 % of its steady value
// (one time constant of a one-pole rise).
inline double attackSeconds (const zbs::ChannelSettings& s, double levelDb, double fs)
{
    const double target = steadyReduction (s, levelDb, fs, 2.0);
    zbs::Channel unit;
    start (unit, s, fs);
    const double mark = (1.0 - std::exp (-1.0)) * target;
    return samplesUntil (unit, fromDb (levelDb), 2.0, [&] (double r) { return r >= mark; }) / fs;
}

enum class Tap { detector, output };

// What the tap carries while a sine plays: `seconds` of it, after `settleSeconds` of settling.
inline std::vector<double> sineResponse (zbs::Channel& unit, double freq, double amplitude, double settleSeconds,
                                         double seconds, Tap tap = Tap::output)
{
    const double fs = unit.sampleRate;
    const int settle = (int) std::lround (settleSeconds * fs);
    std::vector<double> kept ((size_t) std::lround (seconds * fs));
    for (int i = 0; i < settle + (int) kept.size(); ++i)
    {
        const double d = unit.pre (amplitude * std::sin (2.0 * kPi * freq * i / fs));
        const double out = unit.post (0.0);
        if (i >= settle)
            kept[(size_t) (i - settle)] = tap == Tap::detector ? d : out;
    }
    return kept;
}

// Amplitude of `freq` in a stretch of samples, by correlation (exact over whole cycles).
inline double toneAmplitude (const std::vector<double>& y, double freq, double fs)
{
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < y.size(); ++i)
    {
        re += y[i] * std::cos (2.0 * kPi * freq * (double) i / fs);
        im += y[i] * std::sin (2.0 * kPi * freq * (double) i / fs);
    }
    return 2.0 * std::hypot (re, im) / (double) y.size();
}

// Steady-state gain in dB from the raw input to the tap, for a sine of integer frequency (Hz):
// half a second of settling, then one second (whole cycles) of measurement.
inline double toneGainDb (zbs::Channel& unit, double freq, double amplitude, Tap tap)
{
    const auto y = sineResponse (unit, freq, amplitude, 0.5, 1.0, tap);
    return toDb (toneAmplitude (y, freq, unit.sampleRate) / amplitude);
}

// Magnitudes of the analogue prototypes that the bilinear designs map onto, at a frequency
// prewarped by tan(pi f / fs): these are the exact digital responses of such sections.
inline double warped (double f, double f0, double fs) { return std::tan (kPi * f / fs) / std::tan (kPi * f0 / fs); }

inline double highPass2Db (double f, double f0, double q, double fs)
{
    const double w = warped (f, f0, fs);
    return toDb (w * w / std::hypot (1.0 - w * w, w / q));
}

inline double bellDb (double f, double f0, double q, double a, double fs)
{
    const double w = warped (f, f0, fs);
    return toDb (std::hypot (1.0 - w * w, w * a / q) / std::hypot (1.0 - w * w, w / (a * q)));
}

inline double highPass1Db (double f, double fc, double fs)
{
    const double w = warped (f, fc, fs);
    return toDb (w / std::hypot (1.0, w));
}

inline double lowPass1Db (double f, double fc, double fs)
{
    return toDb (1.0 / std::hypot (1.0, warped (f, fc, fs)));
}

} // namespace enginetest
