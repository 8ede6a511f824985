#pragma once

#include "processor/ZBProcessor.h"
#include "render/AudioFiles.h"

#include <array>

namespace zbrender
{
struct UnitSummary
{
    float largestReductionDb = 0.0f;
    double indicatorSeconds = 0.0; // time with the distortion indicator lit
};

struct RenderSummary
{
    int unitsRun = 0; // 1 for a mono input, 2 for stereo
    std::array<UnitSummary, 2> units;
};

// Runs the processor over the whole input in host-sized blocks, with the sidechain (if any) on "Link In",
// and writes as many samples as the input has; with compensateLatency the processor's delay is removed.
RenderSummary renderFile (ZBProcessor& processor, juce::AudioFormatReader& input, juce::AudioFormatReader* sidechain,
                          AudioOutput& output, bool compensateLatency);
} // namespace zbrender
