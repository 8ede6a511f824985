#pragma once

#include "engine/oversampling/HalfBandCascade.h"

#include <vector>

// 2x up- and downsampling of one or two channels with the half-band polyphase allpass filters of
// juce::dsp::Oversampling<float> (one stage, filterHalfBandPolyphaseIIR, maximum quality), giving its
// output bit for bit. Both channels and both polyphase paths run side by side in one vector register
// (lanes: direct path left, right; delayed path left, right), each lane doing exactly the float
// operations of JUCE's per-channel loops in the same order.
class StereoHalfBandOversampler
{
public:
    static constexpr int kMaxChannels = 2;

    // Designs the filters with JUCE's own filter design and holds buffers for maxBlockSize input samples.
    // Allocates: call it off the audio thread.
    void prepare (int numChannels, int maxBlockSize);

    void reset();

    // Whether every filter state is zero, which silence keeps (and the processing then gives silence).
    bool restsOnSilence() const;

    // Upsamples the first numChannels channels (at most the prepared count) of numSamples samples each
    // (at most the prepared block size) into the buffer that upsampled() points at.
    void processUp (const float* const* input, int numChannels, int numSamples);

    // Downsamples 2 * numSamples samples of the buffer into the first numChannels channels of output.
    void processDown (float* const* output, int numChannels, int numSamples);

    // The same downsampling done by whoever writes the upsampled stream's processed samples: the
    // downsampler to feed them to, between beginDown and endDown with the same channel count.
    zbs::Downsampling beginDown (float* const* output, int numChannels);
    void endDown (int numChannels);

    // The upsampled stream of one channel: 2 * numSamples of the last processUp, processed in place.
    float* upsampled (int channel) { return buffer[(size_t) channel].data(); }

private:
    zbs::HalfBandCascade up, upBefore;
    zbs::HalfBandDownsampler down, downBefore;
    __m128 preparedLanes {};
    int preparedChannels = 0;
    std::vector<float> buffer[kMaxChannels];
};
