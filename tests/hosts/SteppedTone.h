#pragma once

#include <cmath>
#include <vector>

namespace zbtest
{

// A stereo test tone whose level jumps between loud and quiet every quarter second, with a
// different pitch and phase of the steps on each side, so a compressor has something to do.
inline std::vector<std::vector<float>> steppedTone (double sampleRate, size_t numSamples)
{
    std::vector<std::vector<float>> channels (2, std::vector<float> (numSamples));
    const double pitch[] { 220.0, 331.0 };
    const size_t stepLength = (size_t) (0.25 * sampleRate);

    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < numSamples; ++i)
        {
            const bool loud = ((i / stepLength) + c) % 2 == 0;
            const double level = loud ? 0.7 : 0.05;
            channels[c][i] = (float) (level * std::sin (2.0 * M_PI * pitch[c] * (double) i / sampleRate));
        }

    return channels;
}

} // namespace zbtest
