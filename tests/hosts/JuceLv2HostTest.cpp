// The shipped LV2 bundle loaded through the framework's own LV2 hosting, which leaves ports that
// are marked optional unconnected.

#include "JucePluginRun.h"

#include <gtest/gtest.h>

namespace
{

TEST (Lv2BundleInFrameworkHost, ProcessesAudioWithEveryBusItConnects)
{
    juce::LV2PluginFormat format;
    const juce::File bundle (ZB_LV2_BUNDLE);
    format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);

    juce::String error;
    auto plugin = zbtest::loadPlugin (format, ZB_LV2_URI, 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    EXPECT_EQ (plugin->getName(), "KQ-Zerbane");

    const auto output = zbtest::playSteppedTone (*plugin, 48000.0, 512, 40);
    EXPECT_TRUE (zbtest::allFinite (output));
    EXPECT_GT (output.getMagnitude (0, output.getNumSamples()), 0.01f);
}

} // namespace
