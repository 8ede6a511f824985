#pragma once

#include "Lv2Host.h"

#include <algorithm>
#include <vector>

namespace zbtest
{

// Runs a signal through the instance's first two audio inputs in blocks of its maximum length
// (further inputs stay silent) and returns its first two outputs.
inline std::vector<std::vector<float>> runThrough (zbhost::Lv2Instance& plugin, const std::vector<std::vector<float>>& input)
{
    const size_t numSamples = input.front().size();
    std::vector<std::vector<float>> output (2, std::vector<float> (numSamples));

    for (size_t start = 0; start < numSamples; start += plugin.maxBlockLength())
    {
        const auto n = (uint32_t) std::min<size_t> (plugin.maxBlockLength(), numSamples - start);

        for (int c = 0; c < 2; ++c)
            std::copy_n (input[(size_t) c].begin() + (long) start, n, plugin.audioInput (c));

        plugin.run (n);

        for (int c = 0; c < 2; ++c)
            std::copy_n (plugin.audioOutput (c), n, output[(size_t) c].begin() + (long) start);
    }

    return output;
}

} // namespace zbtest
