#include "engine/Channel.h"
#include "engine/math/OnePole.h"
#include "engine/stages/Ballistics.h"
#include "engine/stages/Colour.h"
#include "engine/stages/Detector.h"
#include "engine/stages/OutputMix.h"
#include "engine/stages/StaticCurve.h"

#include <algorithm>
#include <cmath>

namespace zbs
{

using namespace sample;

double Channel::pre (double x)
{
    dryIn = x;
    audioIn = x * inputGain;

    double d = audioIn;
    if (settings.detectorHighPass())
        d = detHighPass.process (d);
    if (settings.bandEmphasis())
        d = detBandEmphasis.process (d);

    detectorIn = d;
    return d;
}

double Channel::levelDb (double value) const
{
    if (settings.rmsDetection())
        return 10.0 * std::log10 (rmsPowerFloor (value)) + 3.0;
    return 20.0 * std::log10 (peakMagnitude (value));
}

double Channel::detected (double link)
{
    const bool rms = settings.rmsDetection();
    return detectorValue (rmsPower, detectorIn, link, settings.linked(), rms, rms ? rmsCoefficient (attackTime, sampleRate) : 0.0);
}

double Channel::audioPath()
{
    double a = audioIn;
    if (settings.audioHighPass())
        a = audioHighPass2.process (audioHighPass1.process (a));
    return a;
}

double Channel::followTarget (double target)
{
    return settings.optoBallistics() ? followOpto (target) : followStandard (target);
}

// Attack by the precomputed coefficient; the release speeds up as the reduction deepens.
double Channel::followStandard (double target)
{
    grDb = standardStep (grDb, target, attackCoeff, [this, target] {
        return follow (grDb, target, releaseCoefficient (releaseShape (settings), grDb, releaseTime, sampleRate));
    });
    return grDb;
}

// Two envelopes share a level-dependent attack; the slow one releases longer the more memory
// long heavy compression has charged. The Release knob drives the release times directly.
double Channel::followOpto (double target)
{
    const double fs = sampleRate;
    const double rel = settings.release;
    const double attack = onePole (optoAttackTime (target, attackTime), fs);
    const double reduction = optoStep (optoFast, optoSlow, target, attack, onePole (optoFastReleaseTime (rel), fs), [&] {
        return onePole (optoSlowReleaseTime (optoSlowReleaseScale (rel), optoMemory), fs);
    });
    optoMemory = optoMemoryStep (optoMemory, reduction, invSampleRate);
    return reduction;
}

// Shapes the gain-reduced sample.
double Channel::colour (double y, double reduction)
{
    if (settings.dist3())
    {
        const double w = dist3Shape (y, reduction, std::sin (dist3SineArgument (y)));
        return lowBump.process (colourLowPass.process (dcBlocker.process (w)));
    }

    if (settings.dist2())
    {
        const double m = dist2SineArgument (y, reduction);
        const double s = std::sin (m);
        const double w = dist2Shape (m, s, prevSine);
        prevSine = s;
        return lowBump.process (colourLowPass.process (dcBlocker.process (w)));
    }

    const double u = faintSineArgument (y);
    const double s = std::sin (u);
    const double v = faintShape (u, s, prevSine);
    prevSine = s;
    return v;
}

// The colour circuit's distortion estimate, as a fraction, for the peak follower's value.
double Channel::distortion (double peak, double reduction) const
{
    if (settings.dist3())
        return dist3Distortion (peak, reduction);
    if (settings.dist2())
        return dist2Distortion (peak, reduction);
    return faintDistortion (peak);
}

double Channel::shape (double y, double reduction)
{
    followPeakAndDrive (peakFollower, driveFollower, followerDecay (sampleRate), std::abs (y),
                        [this, reduction] (double peak) { return distortion (peak, reduction); });
    return colour (y, reduction);
}

double Channel::mixOut (double shaped, double reduction)
{
    const double blend = glideStep (mixSmoothed, bypassGain, (double) settings.mix / 100.0, mixCoeff, settings.on ? 1.0 : 0.0,
                                    bypassStep);
    const double out = mixOutput (dryIn, shaped, outputGain, blend);

    grPeak = std::max (grPeak, settings.on ? reduction : 0.0);
    return out;
}

double Channel::post (double link)
{
    // Ratio 1:1 measures nothing: its reduction releases toward 0 dB.
    const double target = ! settings.measures() ? 0.0 : targetReduction (Curve (*this), levelDb (detected (link)));
    const double reduction = followTarget (target);

    const double y = audioPath() * std::pow (10.0, -reduction / 20.0);
    return mixOut (shape (y, reduction), reduction);
}

} // namespace zbs
