#pragma once

#include <xmmintrin.h>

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

    // Upsamples the first numChannels channels (at most the prepared count) of numSamples samples each
    // (at most the prepared block size) into the buffer that upsampled() points at.
    void processUp (const float* const* input, int numChannels, int numSamples);

    // Downsamples 2 * numSamples samples of the buffer into the first numChannels channels of output.
    void processDown (float* const* output, int numChannels, int numSamples);

    // The upsampled stream of one channel: 2 * numSamples of the last processUp, processed in place.
    float* upsampled (int channel) { return buffer[(size_t) channel].data(); }

    static constexpr int kMaxSections = 8;

private:
    // One cascade of first-order allpass sections for all four lanes: the direct path's coefficients in
    // lanes 0 and 1, the delayed path's in lanes 2 and 3. A direct path one section longer than the
    // delayed path runs its last section in the direct lanes only (lastSectionLanes).
    struct Cascade
    {
        void design (float normalisedTransitionWidth, float stopbandAmplitudedB);

        // Clears the states that JUCE rounds to zero after a block (those of its prepared channels).
        void snapToZero (__m128 keptLanes);

        // Takes back the states of the lanes outside keptLanes from a copy made before the block.
        void restore (const Cascade& before, __m128 keptLanes);

        __m128 alpha[kMaxSections] {}, state[kMaxSections] {};
        __m128 lastSectionLanes {};
        int sections = 0;
    };

    Cascade up, down;
    __m128 delayedDown {};
    __m128 preparedLanes {};
    int preparedChannels = 0;
    std::vector<float> buffer[kMaxChannels];
};
