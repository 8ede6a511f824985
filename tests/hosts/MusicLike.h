#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace zbtest
{

// Two seconds' worth of something a musician would put on a track: plucked notes with a few harmonics and
// a decay, a different phrase on each side, over a soft thump on every beat, peaking near full scale.
inline std::vector<std::vector<float>> musicLike (double sampleRate, size_t numSamples)
{
    std::vector<std::vector<float>> channels (2, std::vector<float> (numSamples, 0.0f));
    const double phrases[2][8] { { 220.0, 277.2, 329.6, 440.0, 329.6, 277.2, 246.9, 196.0 },
                                 { 110.0, 110.0, 146.8, 164.8, 130.8, 130.8, 98.0, 123.5 } };
    const size_t noteLength = (size_t) (0.25 * sampleRate);

    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < numSamples; ++i)
        {
            const size_t note = i / noteLength;
            const double t = (double) (i % noteLength) / sampleRate;
            const double pitch = phrases[c][note % 8];
            const double accent = note % 4 == 0 ? 0.8 : 0.45;
            double pluck = 0.0;

            for (int h = 1; h <= 4; ++h)
                pluck += std::sin (2.0 * M_PI * pitch * h * t) / (h * h);

            const double thump = 0.3 * std::sin (2.0 * M_PI * 55.0 * t) * std::exp (-t * 30.0);
            channels[c][i] = (float) (accent * pluck * std::exp (-t * 6.0) + thump);
        }

    return channels;
}

} // namespace zbtest
