#pragma once

#include <string>
#include <vector>

// Just enough WAV for the host tests: 32-bit float files, channels kept apart.
namespace zbtest
{

struct FloatWav
{
    double sampleRate = 0.0;
    std::vector<std::vector<float>> channels;

    size_t numSamples() const { return channels.empty() ? 0 : channels.front().size(); }
};

// Both throw std::runtime_error with the reason when the file cannot be written or read.
void writeFloatWav (const std::string& path, const FloatWav& wav);
FloatWav readFloatWav (const std::string& path);

} // namespace zbtest
