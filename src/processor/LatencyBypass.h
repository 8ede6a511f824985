#pragma once

#include <cstddef>
#include <vector>

// The host's bypass as a fade between the processed output and the input delayed by the reported latency:
// bypassing moves nothing in time, and switching either way glides over a few milliseconds instead of clicking.
class LatencyBypass
{
public:
    // Allocates for slices of at most maxSliceSize samples; the delay starts silent and the first slice
    // takes its state at once, since nothing has been heard yet to fade from.
    void prepare (int numChannels, int delaySamples, int maxSliceSize, int fadeSamples);

    // Keeps a slice's input, before the units overwrite it, as the dry signal to mix in.
    void capture (const float* const* input, int numChannels, int numSamples);

    // Mixes the captured input, delayed, into the processed slice, moving towards `bypassed` one fade step a sample.
    void mix (float* const* output, int numChannels, int numSamples, bool bypassed);

    // Whether a silent slice would change nothing: settled on `bypassed`'s side with a silent history.
    bool restsOnSilence (bool bypassed) const;

private:
    float* line (int channel) { return lines.data() + offsetOf (channel); }
    const float* line (int channel) const { return lines.data() + offsetOf (channel); }
    std::size_t offsetOf (int channel) const { return (std::size_t) channel * (std::size_t) (delay + capacity); }

    int channels = 0;
    int delay = 0;
    int capacity = 0;
    float step = 1.0f;
    float amount = 0.0f; // 0 processed, 1 bypassed
    bool settled = false;
    std::vector<float> lines; // per channel: the last `delay` input samples, then the current slice
};
