// Installed plug-ins as hosts find them: the VST3 bundle by scanning the VST3 folder that
// ZB_VST3_FOLDER names (the framework's own VST3 hosting), the LV2 bundle by discovery on LV2_PATH
// (lilv). install-test.sh runs these against a user install, a system install and the unpacked
// Debian package; they are not meant to run on their own.

#include "JucePluginRun.h"
#include "Lv2Run.h"
#include "SteppedTone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{

juce::String environment (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String (value) : juce::String();
}

bool allFinite (const std::vector<std::vector<float>>& channels)
{
    return std::all_of (channels.begin(), channels.end(), [] (const auto& c) {
        return std::all_of (c.begin(), c.end(), [] (float x) { return std::isfinite (x); });
    });
}

float peak (const std::vector<std::vector<float>>& channels)
{
    float p = 0.0f;
    for (const auto& c : channels)
        for (float x : c)
            p = std::max (p, std::abs (x));
    return p;
}

TEST (InstalledVst3, IsTheOnlyPluginInItsFolderAndProcessesAudio)
{
    const auto folder = environment ("ZB_VST3_FOLDER");
    ASSERT_TRUE (folder.isNotEmpty()) << "set ZB_VST3_FOLDER to the folder the bundle was installed into";

    juce::VST3PluginFormat format;
    const auto found = format.searchPathsForPlugins (juce::FileSearchPath (folder), true, false);
    ASSERT_EQ (found.size(), 1) << found.joinIntoString (", ");
    EXPECT_EQ (juce::File (found[0]), juce::File (folder).getChildFile ("KQ-Zerbane.vst3"));

    juce::String error;
    auto plugin = zbtest::loadPlugin (format, found[0], 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    EXPECT_EQ (plugin->getName(), "KQ-Zerbane");

    const auto& parameters = plugin->getParameters();
    ASSERT_GE (parameters.size(), 20);
    EXPECT_EQ (parameters[0]->getName (64), "A Input");
    EXPECT_EQ (parameters[19]->getName (64), "Link Cables");

    const auto output = zbtest::playSteppedTone (*plugin, 48000.0, 512, 40);
    EXPECT_TRUE (zbtest::allFinite (output));
    EXPECT_GT (output.getMagnitude (0, output.getNumSamples()), 0.01f);
}

TEST (InstalledLv2, IsTheOnlyPluginOnLv2PathAndProcessesAudio)
{
    ASSERT_TRUE (environment ("LV2_PATH").isNotEmpty()) << "set LV2_PATH to the folder the bundle was installed into";

    zbhost::Lv2Host host;
    host.loadInstalled();
    ASSERT_EQ (host.pluginUris(), std::vector<std::string> { ZB_LV2_URI });

    const auto info = host.describe (ZB_LV2_URI);
    EXPECT_EQ (info.name, "KQ-Zerbane");
    EXPECT_EQ (info.portsOf (zbhost::PortType::control, true).size(), 21u); // the 20 parameters and the host's bypass

    constexpr double rate = 48000.0;
    auto plugin = host.instantiate (ZB_LV2_URI, rate, 512);
    const auto output = zbtest::runThrough (*plugin, zbtest::steppedTone (rate, 40 * 512));
    EXPECT_TRUE (allFinite (output));
    EXPECT_GT (peak (output), 0.01f);
}

} // namespace
