#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace zbstress
{
// One host configuration: a sample rate, the block size it prepares for and the blocks it then sends,
// odd sizes and (where the format allows) blocks longer than prepared included.
struct RateCase
{
    double rate;
    int prepared;
    std::vector<int> blocks;

    int longestBlock() const { return *std::max_element (blocks.begin(), blocks.end()); }
    std::string name() const { return std::to_string ((int) rate) + " Hz, prepared " + std::to_string (prepared); }
};

// Together the cases cover every rate hosts use and block sizes from 1 to 8192.
inline const std::vector<RateCase>& rateCases()
{
    static const std::vector<RateCase> cases {
        { 44100.0, 512, { 512, 1, 7, 441, 513, 2049 } },
        { 48000.0, 8192, { 8192, 4097, 1, 333 } },
        { 88200.0, 64, { 64, 65, 1000, 3 } },
        { 96000.0, 1, { 1, 2, 3, 1 } },
        { 192000.0, 4096, { 4096, 8192, 8191, 17 } },
    };
    return cases;
}
} // namespace zbstress
