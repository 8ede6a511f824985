// The shipped VST3 bundle loaded through the framework's own VST3 hosting.

#include "JucePluginRun.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{

std::unique_ptr<juce::AudioPluginInstance> loadVst3()
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto plugin = zbtest::loadPlugin (format, ZB_VST3_BUNDLE, 48000.0, 512, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (64) == name)
            return p;
    return nullptr;
}

// The host's state holds the component's chunk, which is the plug-in's own XML followed by the wrapper's data.
std::unique_ptr<juce::XmlElement> hostStateXml (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
}

std::unique_ptr<juce::XmlElement> pluginStateXml (const juce::XmlElement& hostState)
{
    juce::MemoryBlock chunk;
    if (auto* component = hostState.getChildByName ("IComponent"))
        chunk.fromBase64Encoding (component->getAllSubText());
    return juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
}

// The host's state with the plug-in's XML replaced.
juce::MemoryBlock withPluginState (const juce::XmlElement& hostState, const juce::XmlElement& pluginState)
{
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (pluginState, chunk);
    juce::XmlElement edited (hostState);
    edited.getChildByName ("IComponent")->deleteAllTextElements();
    edited.getChildByName ("IComponent")->addTextElement (chunk.toBase64Encoding());
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (edited, blob);
    return blob;
}

// Each parameter's value as the plug-in stores it. Reading the host's state also passes the plug-in's
// pending reports into its controller, as the host does after each block.
std::map<juce::String, juce::String> storedValues (juce::AudioPluginInstance& plugin)
{
    std::map<juce::String, juce::String> values;
    const auto xml = pluginStateXml (*hostStateXml (plugin));
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        values[child->getStringAttribute ("id")] = child->getStringAttribute ("value");
    return values;
}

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

// The host selects programs around the restore as real ones do: Ardour selects the saved program through
// the program parameter and then restores the chunk; others select it again after the restore. Like Ardour,
// this host passes the changes the plug-in reports after a block back into its controller.
TEST (Vst3Bundle, ReopensAsSavedWhateverTheHostDoesWithPrograms)
{
    auto saving = loadVst3();
    ASSERT_NE (saving, nullptr);
    saving->setCurrentProgram (4);
    zbtest::playSteppedTone (*saving, 48000.0, 512, 2);
    auto* input = parameterNamed (*saving, "A Input");
    ASSERT_NE (input, nullptr);
    input->setValueNotifyingHost (0.8f); // a tweak of what the program set
    zbtest::playSteppedTone (*saving, 48000.0, 512, 2);

    const auto hostState = hostStateXml (*saving);
    juce::MemoryBlock session;
    juce::AudioProcessor::copyXmlToBinary (*hostState, session);
    const auto saved = storedValues (*saving);
    ASSERT_EQ (saved.size(), 20u);

    // A stored program outside the list, with values that are none of the programs'.
    auto outOfRange = pluginStateXml (*hostState);
    outOfRange->setAttribute ("program", 25);
    const auto outOfRangeSession = withPluginState (*hostState, *outOfRange);

    struct Case
    {
        const char* name;
        const juce::MemoryBlock& blob;
        std::function<void (juce::AudioPluginInstance&, const juce::MemoryBlock&)> reopen;
    };
    const auto restore = [] (juce::AudioPluginInstance& p, const juce::MemoryBlock& b) { p.setStateInformation (b.getData(), (int) b.getSize()); };
    const Case cases[] = {
        { "program before the restore", session, [&] (auto& p, auto& b) { p.setCurrentProgram (4); restore (p, b); } },
        { "program after the restore", session, [&] (auto& p, auto& b) { restore (p, b); p.setCurrentProgram (4); } },
        { "restore alone", session, restore },
        { "program 25, restore alone", outOfRangeSession, restore },
        { "program 25, nearest program before", outOfRangeSession, [&] (auto& p, auto& b) { p.setCurrentProgram (20); restore (p, b); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto plugin = loadVst3();
        ASSERT_NE (plugin, nullptr);
        c.reopen (*plugin, c.blob);
        zbtest::playSteppedTone (*plugin, 48000.0, 512, 3);
        EXPECT_EQ (storedValues (*plugin), saved);
        zbtest::playSteppedTone (*plugin, 48000.0, 512, 3);
        EXPECT_EQ (storedValues (*plugin), saved);
    }
}

} // namespace
