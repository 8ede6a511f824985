#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace zbstress
{
// The bus layouts a host may give the plug-in: a mono or stereo track, with or without "Link In".
struct BusLayout
{
    const char* name;
    juce::AudioChannelSet main, link;
};

inline const std::vector<BusLayout>& busLayouts()
{
    using Set = juce::AudioChannelSet;
    static const std::vector<BusLayout> layouts {
        { "mono", Set::mono(), Set::disabled() },
        { "stereo", Set::stereo(), Set::disabled() },
        { "stereo with stereo Link In", Set::stereo(), Set::stereo() },
        { "mono with mono Link In", Set::mono(), Set::mono() },
    };
    return layouts;
}
} // namespace zbstress
