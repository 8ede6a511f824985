#pragma once

#include "engine/Biquad.h"
#include "engine/ChannelSettings.h"
#include "engine/math/ReleaseSeries.h"

#include <atomic>

namespace zbs
{

// The signal model of one compressor unit, run at the oversampled rate. Levels and reduction in dB
// (reduction positive), times in seconds. Only grMeter and colourLed are shared with other threads.
struct Channel
{
    std::atomic<float> grMeter { 0.0f }; // largest reduction of the last block, dB
    std::atomic<int> colourLed { 0 };    // distortion indicator: 0 dark, 1 at 0.25 %, 2 at 3 %

    double sampleRate = 48000.0;
    bool configured = false;
    ChannelSettings settings;

    double threshold = 0.0, knee = 0.0, ratio = 1.0;
    bool secondStage = false;
    double threshold2 = 0.0, knee2 = 0.0, ratio2 = 1.0;
    double inputGain = 1.0, outputGain = 1.0;
    double attackTime = 0.001, releaseTime = 0.1;
    double attackCoeff = 0.1;
    double invSampleRate = 0.0;
    // Derived once for the block path, which would otherwise take their exponentials every block.
    double rmsCoeff = 0.0;        // the RMS detector's smoothing coefficient
    double optoFastRelease = 0.0; // the opto's fast envelope's release coefficient
    double quietBelow = 0.0;      // the detector level below which the static curve reduces nothing

    Biquad detHighPass;
    Biquad detBandEmphasis;
    Biquad audioHighPass1;
    Biquad audioHighPass2;
    Biquad dcBlocker;
    Biquad colourLowPass;
    Biquad lowBump;

    double grDb = 0.0;
    double optoFast = 0.0, optoSlow = 0.0;
    double optoMemory = 0.0;
    double rmsPower = 0.0;
    double peakFollower = 0.0;
    double driveFollower = 0.0;
    double audioIn = 0.0;
    double detectorIn = 0.0;
    double dryIn = 0.0;
    double prevSine = 0.0;
    double bypassGain = 1.0;
    double bypassStep = 0.001;
    double grPeak = 0.0;
    double mixSmoothed = 1.0;
    double mixCoeff = 0.001;

    // The block path's release polynomials as it last anchored them, kept from block to block: they
    // hold for one set of settings and rate, so configure leaves them unanchored whenever it derives
    // anew (on a change, and after a reset).
    StandardReleaseSeries standardRelease;
    OptoReleaseSeries slowRelease;

    // Which part of the block path carries a value from one sample to the next: one of its three
    // sequential stages, or its element-wise passes, which keep it in the unit itself.
    enum class Carrier { detector, ballistics, colour, passes };

    // Every value the unit carries from one sample to the next, each listed here once as visit
    // (carrier, member pointer): the filter sections (for their states) and the doubles. Reset,
    // recovery and the block path's lanes all go through this list, so that none of them can miss
    // a member added to it.
    template <typename Visit>
    static constexpr void forEachCarried (Visit&& visit)
    {
        visit (Carrier::detector, &Channel::detHighPass);
        visit (Carrier::detector, &Channel::detBandEmphasis);
        visit (Carrier::detector, &Channel::audioHighPass1);
        visit (Carrier::detector, &Channel::audioHighPass2);
        visit (Carrier::detector, &Channel::rmsPower);
        visit (Carrier::detector, &Channel::audioIn);
        visit (Carrier::detector, &Channel::detectorIn);
        visit (Carrier::ballistics, &Channel::grDb);
        visit (Carrier::ballistics, &Channel::optoFast);
        visit (Carrier::ballistics, &Channel::optoSlow);
        visit (Carrier::ballistics, &Channel::optoMemory);
        visit (Carrier::colour, &Channel::dcBlocker);
        visit (Carrier::colour, &Channel::colourLowPass);
        visit (Carrier::colour, &Channel::lowBump);
        visit (Carrier::colour, &Channel::peakFollower);
        visit (Carrier::colour, &Channel::driveFollower);
        visit (Carrier::colour, &Channel::mixSmoothed);
        visit (Carrier::colour, &Channel::bypassGain);
        visit (Carrier::passes, &Channel::prevSine);
        visit (Carrier::passes, &Channel::dryIn);
        visit (Carrier::passes, &Channel::grPeak);
    }

    // Derives gains, curve, times and filter coefficients from a snapshot; a no-op when nothing changed.
    void configure (const ChannelSettings& s);

    // Clears every carried value for a fresh start at oversampledRate (Hz), the unit switched in
    // at its mix; keeps the settings copy and the published meter values.
    void reset (double oversampledRate);

    // First half of a sample: takes the raw input, returns the detector signal (offered as link input).
    double pre (double x);

    // Second half of a sample: takes the link input, returns the output sample.
    double post (double link);

    // After each block: publishes the block's largest reduction and the distortion indicator, and
    // restarts the reduction peak.
    void publishMeters();

    // After each block: a unit whose state is no longer finite (a NaN or infinite input got into its
    // filters and envelopes) would stay broken; it is reset at its own rate, keeping its settings, so
    // that the next block's configure starts it afresh. Returns whether it was reset.
    bool recoverIfNonFinite();

    // The stages of post, each on its own, in the order post runs them: the forms that the block
    // path's stages are held to one by one.

    // The audio path ahead of the gain: the input after its gain and, where switched in, the audio
    // high-pass.
    double audioPath();

    // The detector's value for the static curve: its signal, averaged with the link input where
    // linked, and at the RMS position the running mean square of that.
    double detected (double link);

    // The level in dB of a detector value: a sample's peak or, at the RMS position, a mean square.
    double levelDb (double value) const;

    // The ballistics: the reduction applied for this sample, following the static curve's target.
    double followTarget (double target);

    // The colour stage for the gain-reduced sample y: the peak follower, the colour circuit (with
    // its filters) and the drive follower behind the indicator; returns the shaped sample.
    double shape (double y, double reduction);

    // The output stage: the mix and bypass glides, the limited wet path at the output gain mixed
    // with the dry sample, and the reduction meter's peak; returns the output sample.
    double mixOut (double shaped, double reduction);

private:
    double followStandard (double target);
    double followOpto (double target);
    double colour (double y, double reduction);
    double distortion (double peak, double reduction) const;
};

} // namespace zbs
