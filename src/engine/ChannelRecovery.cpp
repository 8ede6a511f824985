#include "engine/Channel.h"

#include <initializer_list>

namespace zbs
{

bool Channel::recoverIfNonFinite()
{
    // x - x is 0 for every finite x and NaN for an infinity or a NaN, so one sum tells.
    double sum = 0.0;
    for (const Biquad* f : { &detHighPass, &detBandEmphasis, &audioHighPass1, &audioHighPass2,
                             &dcBlocker, &colourLowPass, &lowBump })
        sum += (f->s1 - f->s1) + (f->s2 - f->s2);

    for (double x : { grDb, optoFast, optoSlow, optoMemory, rmsPower, peakFollower, driveFollower,
                      audioIn, detectorIn, dryIn, prevSine, bypassGain, mixSmoothed, grPeak })
        sum += x - x;

    if (sum == 0.0)
        return false;

    reset (sampleRate);
    return true;
}

} // namespace zbs
