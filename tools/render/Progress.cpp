#include "render/Progress.h"

#include <cstdio>
#include <unistd.h>

namespace zbrender
{
namespace
{
constexpr int kBarWidth = 40;
}

Progress::Progress (juce::int64 totalSamples)
    : total (std::max<juce::int64> (1, totalSamples)), visible (isatty (fileno (stderr)) != 0)
{
}

Progress::~Progress()
{
    // Leaves the line empty again, so the summary starts on a clean line.
    if (visible && shownPercent >= 0)
        std::fprintf (stderr, "\r%*s\r", kBarWidth + 10, "");
}

void Progress::update (juce::int64 samplesDone)
{
    const int percent = (int) (100 * std::min (samplesDone, total) / total);
    if (! visible || percent == shownPercent)
        return;

    shownPercent = percent;
    const int filled = percent * kBarWidth / 100;
    std::fprintf (stderr, "\r[%s%s] %3d%%", juce::String::repeatedString ("#", filled).toRawUTF8(),
                  juce::String::repeatedString (" ", kBarWidth - filled).toRawUTF8(), percent);
    std::fflush (stderr);
}
} // namespace zbrender
