#include "engine/Channel.h"
#include "engine/FilterDesign.h"
#include "engine/math/OnePole.h"
#include "engine/stages/Ballistics.h"
#include "engine/stages/Detector.h"
#include "engine/stages/StaticCurve.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <type_traits>

namespace zbs
{
namespace
{

constexpr double kPi = 3.141592653589793;

// The gain computer and timing of one ratio position.
struct RatioCurve
{
    double threshold;  // dBFS
    double knee;       // dB, before the knob-dependent part
    double kneePerKnob; // dB of extra knee per attack + release knob step
    double ratio;
    bool secondStage;
    double threshold2, knee2, ratio2;
    double releaseScale;
    double outputTrimDb;
};

constexpr RatioCurve kRatioCurves[] = {
    { 1000.0, 0.0, 0.0, 1.0, false, 0.0, 0.0, 1.0, 1.0, 0.0 },       // "1:1"
    { -24.0, 15.0, 0.75, 2.0, false, 0.0, 0.0, 1.0, 1.25, 0.0 },     // "2:1"
    { -20.0, 16.0, 0.0, 3.0, false, 0.0, 0.0, 1.0, 1.1, 0.0 },       // "3:1"
    { -17.0, 12.0, 0.0, 4.0, true, -11.0, 10.0, 12.0, 1.0, 0.0 },    // "4:1"
    { -16.0, 10.0, 0.0, 6.0, true, -12.5, 7.0, 20.0, 0.9, 0.0 },     // "6:1"
    { -16.0, 6.0, 0.0, 10.0, false, 0.0, 0.0, 1.0, 1.0, 0.0 },       // "10:1 Opto"
    { -14.0, 2.0, 0.0, 20.0, false, 0.0, 0.0, 1.0, 0.85, 0.0 },      // "20:1"
    { -15.0, 0.5, 0.0, 1000.0, false, 0.0, 0.0, 1.0, 0.8, -2.0 },    // "Nuke"
};

static_assert (std::size (kRatioCurves) == (size_t) RatioPosition::nuke + 1, "a curve for every ratio position");

// An unknown position is no compression at all.
const RatioCurve& curveFor (int ratioIndex)
{
    const bool known = ratioIndex >= 0 && ratioIndex < (int) std::size (kRatioCurves);
    return kRatioCurves[known ? ratioIndex : 0];
}

} // namespace

void Channel::configure (const ChannelSettings& s)
{
    if (configured && s == settings)
        return;

    const bool wasConfigured = configured;
    settings = s;
    configured = true;
    standardRelease = {};
    slowRelease = {};

    const double fs = sampleRate;
    const double input = s.input, attack = s.attack, release = s.release, output = s.output, mix = s.mix;
    const RatioCurve& curve = curveFor (s.ratioIndex);

    // 4 dB per knob step: -15 dB at 0 on the input, 0 dB at 5 on the output.
    inputGain = std::pow (10.0, (4.0 * input - 15.0) / 20.0);
    outputGain = std::pow (10.0, (4.0 * (output - 5.0) + curve.outputTrimDb) / 20.0);

    threshold = curve.threshold;
    knee = curve.knee + curve.kneePerKnob * (attack + release);
    ratio = curve.ratio;
    secondStage = curve.secondStage;
    threshold2 = curve.threshold2;
    knee2 = curve.knee2;
    ratio2 = curve.ratio2;

    // 50 us .. 30 ms attack; release time constant 21.7 ms .. 1.52 s before the per-ratio scale.
    attackTime = 5e-5 * std::pow (600.0, attack / 10.0);
    releaseTime = std::pow (70.0, release / 10.0) * 0.05 / 2.3 * curve.releaseScale;
    attackCoeff = 1.0 - std::exp (-1.0 / (std::max (1e-6, attackTime) * fs));

    const bool dist3 = s.dist3();
    filters::setHighPass2 (detHighPass, 2.0 * kPi * 100.0 / fs, 1.414);
    filters::setBell (detBandEmphasis, 2.0 * kPi * 6000.0 / fs, 1.8, 1.9952623149688795); // +12 dB
    filters::setHighPass1 (audioHighPass1, std::tan (142.5189469343623 / fs));           // 45.365 Hz
    filters::setHighPass2 (audioHighPass2, 260.4249229281398 / fs, 1.382);               // 41.448 Hz
    filters::setHighPass1 (dcBlocker, std::tan (6.0 * kPi / fs));
    const double lowPassHz = std::min (0.45 * fs, dist3 ? 19000.0 : 34000.0);
    filters::setLowPass1 (colourLowPass, std::tan (kPi * lowPassHz / fs));
    filters::setBell (lowBump, 2.0 * kPi * 75.0 / fs, 1.6,
                      dist3 ? 1.0592537251772889 : 1.023292992280754); // +1 dB or +0.4 dB

    // A fresh unit starts at its targets; afterwards bypass and mix glide in the sample path.
    if (! wasConfigured)
    {
        bypassGain = s.on ? 1.0 : 0.0;
        mixSmoothed = mix / 100.0;
    }

    mixCoeff = 1.0 - std::exp (-1.0 / (0.01 * fs)); // 10 ms time constant
    bypassStep = 1.0 / (0.01 * fs);                  // a full bypass ramp takes 10 ms
    invSampleRate = 1.0 / fs;

    rmsCoeff = sample::rmsCoefficient (attackTime, fs);
    optoFastRelease = sample::onePole (sample::optoFastReleaseTime (release), fs);
    quietBelow = sample::quietLevel (sample::Curve (*this), s.rmsDetection());
}

void Channel::reset (double oversampledRate)
{
    sampleRate = oversampledRate;

    forEachCarried ([this] (Carrier, auto member) {
        if constexpr (std::is_same_v<decltype (member), Biquad Channel::*>)
            (this->*member).clearState();
        else
            this->*member = 0.0;
    });

    bypassGain = 1.0;
    mixSmoothed = (double) settings.mix / 100.0;
    grPeak = 0.0;
    configured = false;
}

} // namespace zbs
