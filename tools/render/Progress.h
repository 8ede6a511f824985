#pragma once

#include <juce_core/juce_core.h>

namespace zbrender
{
// A one-line progress bar on standard error, drawn only when standard error is a terminal.
class Progress
{
public:
    explicit Progress (juce::int64 totalSamples);
    ~Progress();

    void update (juce::int64 samplesDone);

private:
    const juce::int64 total;
    const bool visible;
    int shownPercent = -1;
};
} // namespace zbrender
