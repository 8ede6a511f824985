#include "engine/Channel.h"

#include <algorithm>
#include <cmath>

namespace zbs
{
namespace
{

// One soft-knee stage: reduction in dB for a level `over` dB above the threshold.
double kneeStage (double over, double kneeWidth, double ratio)
{
    const double slope = 1.0 - 1.0 / ratio;
    if (kneeWidth <= 0.0)
        return over > 0.0 ? slope * over : 0.0;
    if (over <= -kneeWidth / 2.0)
        return 0.0;
    if (over >= kneeWidth / 2.0)
        return slope * over;
    const double into = over + kneeWidth / 2.0;
    return slope * (into * into) / (2.0 * kneeWidth);
}

// Coefficient of a one-pole smoother with time constant tau seconds at rate fs.
double onePole (double tau, double fs)
{
    return 1.0 - std::exp (-1.0 / (std::max (1e-6, tau) * fs));
}

double limit (double x, double bound)
{
    return std::clamp (x, -bound, bound);
}

} // namespace

double Channel::pre (double x)
{
    dryIn = x;
    audioIn = x * inputGain;

    double d = audioIn;
    if ((settings.detectorMode & 1) != 0)
        d = detHighPass.process (d);
    if ((settings.detectorMode & 2) != 0)
        d = detBandEmphasis.process (d);

    detectorIn = d;
    return d;
}

double Channel::detectorLevelDb (double d)
{
    if (settings.ratioIndex == 1)
    {
        rmsPower += onePole (attackTime + 0.004, sampleRate) * (d * d - rmsPower);
        return 10.0 * std::log10 (rmsPower + 1e-20) + 3.0; // +3 dB reads a sine at its peak level
    }
    return 20.0 * std::log10 (std::abs (d) + 1e-10);
}

// The second stage works on the level already reduced by the first.
double Channel::targetReduction (double levelDb) const
{
    double g = kneeStage (levelDb - threshold, knee, ratio);
    if (secondStage)
        g += kneeStage (levelDb - g - threshold2, knee2, ratio2);
    return g;
}

// Attack by the precomputed coefficient; the release speeds up as the reduction deepens.
double Channel::followStandard (double target)
{
    if (target > grDb)
    {
        grDb += (target - grDb) * attackCoeff;
    }
    else
    {
        const double h = settings.ratioIndex == 7 ? 0.3 + 0.7 * std::exp (-grDb / 6.0)
                                                  : 0.75 + 0.25 * std::exp (-grDb / 6.0);
        grDb += (target - grDb) * onePole (h * releaseTime, sampleRate);
    }
    return grDb;
}

// Two envelopes share a level-dependent attack; the slow one releases longer the more memory
// long heavy compression has charged. The Release knob drives the release times directly.
double Channel::followOpto (double target)
{
    const double fs = sampleRate;
    const double rel = settings.release;
    const double attack = onePole ((1.0 + 2.0 / (target + 1.0)) * std::max (0.001, attackTime), fs);

    if (target > optoFast)
        optoFast += (target - optoFast) * attack;
    else
        optoFast += (target - optoFast) * onePole (0.06 * (1.0 + 0.1 * rel), fs);

    if (target > optoSlow)
        optoSlow += (target - optoSlow) * attack;
    else
        optoSlow += (target - optoSlow) * onePole ((1.0 + 0.34 * rel) * (0.35 + 2.15 * optoMemory), fs);

    const double reduction = 0.4 * optoFast + 0.6 * optoSlow;

    if (reduction > 2.0)
        optoMemory += (1.0 - optoMemory) * invSampleRate / 3.0; // charges over 3 s
    else
        optoMemory += -0.125 * optoMemory * invSampleRate;      // discharges over 8 s

    return reduction;
}

// Shapes the gain-reduced sample; distortion receives the estimated distortion as a fraction.
double Channel::colour (double y, double reduction, double& distortion)
{
    if ((settings.audioMode & 4) != 0)
    {
        const double k = 0.03 + 0.004 * std::min (20.0, reduction);
        const double z = 1.4 * y;
        const double s = std::sin (std::min (1.57079633, 1.57079633 * std::abs (z)));
        const double m = z > 0.0 ? s / 1.5707963 : -s / 1.5707963;
        const double w = (m + k * (m * m)) / 1.4;
        const double p = std::min (1.2, 1.4 * peakFollower);
        distortion = 0.103 * (p * p) + 0.5 * k * p;
        return lowBump.process (colourLowPass.process (dcBlocker.process (w)));
    }

    if ((settings.audioMode & 2) != 0)
    {
        const double k = 0.02 + 0.011 * std::min (20.0, reduction);
        const double u = limit (y, 1.5);
        const double m = u + k * (u * u);
        const double s = std::sin (m);
        const double b = 0.15 * std::abs (prevSine + s) / 2.0;
        const double w = (1.0 - b) * m + b * s;
        prevSine = s;
        const double p = std::min (1.5, peakFollower);
        distortion = 0.5 * k * p + 0.01 * (p * p);
        return lowBump.process (colourLowPass.process (dcBlocker.process (w)));
    }

    const double u = limit (y, 1.5);
    const double s = std::sin (u);
    const double b = 0.04 * std::abs (prevSine + s) / 2.0;
    prevSine = s;
    distortion = 0.0004 * std::min (1.5, peakFollower);
    return (1.0 - b) * u + b * s;
}

double Channel::post (double link)
{
    double d = detectorIn;
    if ((settings.detectorMode & 4) != 0)
        d = (link + d) / 2.0;

    double reduction = 0.0;
    if (settings.ratioIndex == 0)
    {
        reduction = followStandard (0.0);
    }
    else
    {
        const double target = targetReduction (detectorLevelDb (d));
        reduction = settings.ratioIndex == 5 ? followOpto (target) : followStandard (target);
    }

    double a = audioIn;
    if ((settings.audioMode & 1) != 0)
        a = audioHighPass2.process (audioHighPass1.process (a));

    const double y = a * std::pow (10.0, -reduction / 20.0);
    const double decay = 1.0 - 1.0 / (0.08 * sampleRate); // 80 ms
    peakFollower = std::max (peakFollower * decay, std::abs (y));

    double distortion = 0.0;
    const double v = colour (y, reduction, distortion);

    mixSmoothed += ((double) settings.mix / 100.0 - mixSmoothed) * mixCoeff;

    const double bypassTarget = settings.on ? 1.0 : 0.0;
    if (bypassGain < bypassTarget)
        bypassGain = std::min (bypassTarget, bypassGain + bypassStep);
    else if (bypassGain > bypassTarget)
        bypassGain = std::max (bypassTarget, bypassGain - bypassStep);

    const double wet = outputGain * limit (v, 2.0);
    const double out = dryIn + bypassGain * mixSmoothed * (wet - dryIn);

    grPeak = std::max (grPeak, settings.on ? reduction : 0.0);
    driveFollower = std::max (decay * driveFollower, distortion);
    return out;
}

} // namespace zbs
