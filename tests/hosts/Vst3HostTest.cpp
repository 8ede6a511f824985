// The shipped VST3 bundle loaded through the framework's own VST3 hosting.

#include "JucePluginRun.h"

#include <gtest/gtest.h>

namespace
{

TEST (Vst3Bundle, LoadsWithItsNameAndTheTwentyParametersInHostOrder)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto plugin = zbtest::loadPlugin (format, ZB_VST3_BUNDLE, 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;

    EXPECT_EQ (plugin->getName(), "KQ-Zerbane");

    const juce::StringArray expected { "A Input", "A Attack", "A Release", "A Output", "A Ratio", "A Audio", "A Detector",
                                       "A In", "A Mix", "B Input", "B Attack", "B Release", "B Output", "B Ratio", "B Audio",
                                       "B Detector", "B In", "B Mix", "Stereo Link", "Link Cables" };
    juce::StringArray names;

    for (auto* p : plugin->getParameters())
        names.add (p->getName (64));

    // The VST3 wrapper adds its own bypass and program parameters after ours, and nothing else.
    ASSERT_GE (names.size(), expected.size()) << names.joinIntoString (", ");

    for (int i = expected.size(); i < names.size(); ++i)
        EXPECT_TRUE (names[i] == "Bypass" || names[i] == "Program") << names[i];

    names.removeRange (expected.size(), names.size());
    EXPECT_EQ (names, expected);
}

TEST (Vst3Bundle, ProcessesBlocksOfAudio)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto plugin = zbtest::loadPlugin (format, ZB_VST3_BUNDLE, 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;

    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);

    const auto output = zbtest::playSteppedTone (*plugin, 48000.0, 512, 40);
    EXPECT_TRUE (zbtest::allFinite (output));
    EXPECT_GT (output.getMagnitude (0, output.getNumSamples()), 0.01f);
}

} // namespace
