#pragma once

#include <cstddef>
#include <vector>

namespace zbbench
{

// A repeatable, music-like stereo signal: drums, bass and a chord pad at 120 bpm, in sections that
// alternate between loud and quiet (sectionSeconds each, starting loud), peaking near -1 dBFS.
struct MusicSignal
{
    static constexpr double sectionSeconds = 1.25;

    MusicSignal (double sampleRate, double seconds);

    double sampleRate;
    std::vector<std::vector<float>> channels; // left, right

    size_t numSamples() const { return channels[0].size(); }
};

} // namespace zbbench
