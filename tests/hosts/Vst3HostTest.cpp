// The shipped VST3 bundle loaded through the framework's own VST3 hosting.

#include "JucePluginRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// Plays a stereo impulse at sample `at` through the main bus in blocks, each block bypassed or not as asked.
juce::AudioBuffer<float> playImpulse (juce::AudioPluginInstance& plugin, int at, int numBlocks, const std::function<bool (int)>& bypassedBlock)
{
    constexpr int blockSize = 256;
    plugin.prepareToPlay (48000.0, blockSize);
    const int numChannels = std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::AudioBuffer<float> output (2, blockSize * numBlocks);
    juce::MidiBuffer midi;

    for (int b = 0; b < numBlocks; ++b)
    {
        block.clear();
        const int start = b * blockSize;
        if (at >= start && at < start + blockSize)
            for (int c = 0; c < 2; ++c)
                block.setSample (c, at - start, 0.5f);

        if (bypassedBlock (b))
            plugin.processBlockBypassed (block, midi);
        else
            plugin.processBlock (block, midi);

        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, start, block, c, 0, blockSize);
    }

    plugin.releaseResources();
    return output;
}

int loudestSample (const juce::AudioBuffer<float>& buffer, int channel)
{
    int best = 0;
    for (int i = 1; i < buffer.getNumSamples(); ++i)
        if (std::abs (buffer.getSample (channel, i)) > std::abs (buffer.getSample (channel, best)))
            best = i;
    return best;
}

// The host's bypass keeps the track where the reported latency puts it: an impulse comes out delayed by
// exactly that latency and otherwise untouched, and where the processed one comes out.
TEST (Vst3Bundle, HostBypassDelaysTheInputByTheReportedLatency)
{
    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (plugin->getBypassParameter(), nullptr);

    constexpr int at = 1000;
    const auto bypassed = playImpulse (*plugin, at, 12, [] (int) { return true; });
    const auto processed = playImpulse (*plugin, at, 12, [] (int) { return false; });
    const int latency = plugin->getLatencySamples(); // this host asks for it when preparing, from the second time on
    ASSERT_GT (latency, 0);

    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE (c);
        for (int i = 0; i < bypassed.getNumSamples(); ++i)
            ASSERT_EQ (bypassed.getSample (c, i), i == at + latency ? 0.5f : 0.0f) << "sample " << i;
        EXPECT_NEAR (loudestSample (processed, c), at + latency, 1);
    }
}

// Switching the host's bypass either way in the middle of a steady tone glides instead of clicking.
TEST (Vst3Bundle, HostBypassSwitchesWithoutAClick)
{
    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);

    // Loud and quiet steps of the tone go in; one unit's output is compared block by block with its own
    // neighbours: a click is a jump far above the tone's own sample-to-sample change.
    const auto largestStep = [] (const juce::AudioBuffer<float>& b)
    {
        float worst = 0.0f;
        for (int i = 1; i < b.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (b.getSample (0, i) - b.getSample (0, i - 1)));
        return worst;
    };

    constexpr int blockSize = 256;
    const auto tone = zbtest::steppedTone (48000.0, (size_t) blockSize * 40);
    const auto play = [&] (const std::function<bool (int)>& bypassedBlock)
    {
        plugin->prepareToPlay (48000.0, blockSize);
        juce::AudioBuffer<float> block (std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), blockSize);
        juce::AudioBuffer<float> output (1, blockSize * 40);
        juce::MidiBuffer midi;
        for (int b = 0; b < 40; ++b)
        {
            block.clear();
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, tone[(size_t) c].data() + b * blockSize, blockSize);
            if (bypassedBlock (b))
                plugin->processBlockBypassed (block, midi);
            else
                plugin->processBlock (block, midi);
            output.copyFrom (0, b * blockSize, block, 0, 0, blockSize);
        }
        plugin->releaseResources();
        return output;
    };

    // A level that makes the processed and the dry signal differ a lot: the program "Room Nuke" squashes hard.
    plugin->setCurrentProgram (12);
    const float steady = std::max (largestStep (play ([] (int) { return false; })), largestStep (play ([] (int) { return true; })));
    const auto switched = play ([] (int b) { return (b >= 10 && b < 20) || b >= 30; });
    EXPECT_LT (largestStep (switched), 1.5f * steady);
}

} // namespace
