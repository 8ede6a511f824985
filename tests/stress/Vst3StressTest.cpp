// The shipped VST3 bundle in the framework's VST3 host, driven over every rate case, bus layout and
// cable setting, re-prepared while running, and its state carried into a fresh instance.

#include "support/BusLayouts.h"
#include "support/RateCases.h"

#include "hosts/JucePluginRun.h"
#include "processor/ZBProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

namespace
{

std::unique_ptr<juce::AudioPluginInstance> loadVst3 (double rate, int block)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto plugin = zbtest::loadPlugin (format, ZB_VST3_BUNDLE, rate, block, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

// Loaded and activated, as a host has it before the first block.
std::unique_ptr<juce::AudioPluginInstance> preparedVst3 (double rate, int block)
{
    auto plugin = loadVst3 (rate, block);
    if (plugin != nullptr)
        plugin->prepareToPlay (rate, block);
    return plugin;
}

// One block of silence, which carries the host's parameter changes to the plug-in and the plug-in's back.
void playSilentBlock (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> block (std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()),
                                    plugin.getBlockSize());
    block.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (block, midi);
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (64) == name)
            return p;

    ADD_FAILURE() << "no parameter " << name;
    return nullptr;
}

void pumpMessages()
{
    for (int i = 0; i < 20; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

// The latency the processor itself reports; a host must see the same before the first block.
int processorLatency()
{
    ZBProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    return processor.getLatencySamples();
}

// Plays the blocks in order: the stepped tone on the main inputs, noise on any "Link In" channels.
// Returns the largest output magnitude, or NaN when an output sample was not finite.
float playBlocks (juce::AudioPluginInstance& plugin, double rate, const std::vector<int>& blocks, juce::Random& random)
{
    const int mainChannels = plugin.getMainBusNumInputChannels();
    const int channels = std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    int total = 0;
    for (int n : blocks)
        total += n;

    const auto tone = zbtest::steppedTone (rate, (size_t) total);
    juce::MidiBuffer midi;
    float largest = 0.0f;
    int position = 0;

    for (int n : blocks)
    {
        juce::AudioBuffer<float> block (channels, n);
        block.clear();
        for (int c = 0; c < mainChannels; ++c)
            block.copyFrom (c, 0, tone[(size_t) c].data() + position, n);
        for (int c = mainChannels; c < plugin.getTotalNumInputChannels(); ++c)
            for (int i = 0; i < n; ++i)
                block.setSample (c, i, 0.9f * (2.0f * random.nextFloat() - 1.0f));

        plugin.processBlock (block, midi);
        position += n;

        juce::AudioBuffer<float> outputs (block.getArrayOfWritePointers(), plugin.getMainBusNumOutputChannels(), n);
        if (! zbtest::allFinite (outputs))
            return std::nanf ("");
        largest = std::max (largest, outputs.getMagnitude (0, n));
    }

    return largest;
}

// Delay in samples of a steady sine in one channel, from its phase over whole periods.
double sineDelay (const juce::AudioBuffer<float>& out, int channel, double cyclesPerSample, int start, int length)
{
    const double w = juce::MathConstants<double>::twoPi * cyclesPerSample;
    double inPhase = 0, quadrature = 0;
    for (int n = start; n < start + length; ++n)
    {
        inPhase += out.getSample (channel, n) * std::sin (w * n);
        quadrature += out.getSample (channel, n) * std::cos (w * n);
    }
    return std::atan2 (-quadrature, inPhase) / w;
}

TEST (Vst3Stress, EveryRateBlockSizeLayoutAndCableSettingGivesFiniteAudio)
{

    const int latency = processorLatency();
    ASSERT_GT (latency, 0);
    juce::Random random (7);

    for (const auto& layout : zbstress::busLayouts())
    {
        SCOPED_TRACE (layout.name);
        auto plugin = loadVst3 (44100.0, 512);
        ASSERT_NE (plugin, nullptr);

        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses = { layout.main, layout.link };
        buses.outputBuses = { layout.main };
        ASSERT_TRUE (plugin->setBusesLayout (buses));
        EXPECT_EQ (plugin->getMainBusNumOutputChannels(), layout.main.size());

        auto* cables = parameterNamed (*plugin, "Link Cables");
        ASSERT_NE (cables, nullptr);

        // One running instance goes through every case: each new rate re-prepares it without a release.
        // A VST3 host never exceeds the block size it set up (the framework's wrapper copies into buffers
        // of that size), so it prepares for the longest block; longer blocks are the processor's own test.
        for (const auto& c : zbstress::rateCases())
        {
            SCOPED_TRACE (c.name());
            plugin->prepareToPlay (c.rate, c.longestBlock());
            pumpMessages();
            EXPECT_EQ (plugin->getLatencySamples(), latency);

            for (int setting = 0; setting < 3; ++setting)
            {
                cables->setValueNotifyingHost ((float) setting / 2.0f);
                const float largest = playBlocks (*plugin, c.rate, c.blocks, random);
                EXPECT_TRUE (std::isfinite (largest)) << "cables " << setting;
                EXPECT_GT (largest, 1.0e-3f) << "cables " << setting;
            }
        }

        plugin->releaseResources();
    }
}

TEST (Vst3Stress, HostSeesTheTrueLatencyBeforeTheFirstBlockAtEveryRate)
{
    constexpr double cycles = 0.005; // a 200-sample period at any rate
    const int expected = processorLatency();

    for (const auto& c : zbstress::rateCases())
    {
        SCOPED_TRACE (c.name());
        auto plugin = loadVst3 (c.rate, 480);
        ASSERT_NE (plugin, nullptr);

        // Unit A at mix 0 and unit B switched off pass the dry signal through the oversampler alone.
        parameterNamed (*plugin, "A Mix")->setValueNotifyingHost (0.0f);
        parameterNamed (*plugin, "B In")->setValueNotifyingHost (0.0f);
        // The plug-in learns its latency when activated and tells the host through the message loop.
        plugin->prepareToPlay (c.rate, 480);
        pumpMessages();
        const int reported = plugin->getLatencySamples();
        EXPECT_EQ (reported, expected);

        juce::AudioBuffer<float> audio (2, 480 * 30);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * cycles * i));

        juce::MidiBuffer midi;
        for (int start = 0; start < audio.getNumSamples(); start += 480)
        {
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, 480);
            plugin->processBlock (block, midi);
        }

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (sineDelay (audio, ch, cycles, 4000, 10000), reported, 0.5) << "channel " << ch;
    }
}

// Every parameter's normalised value in host order (the wrapper's own two included) and the program, as the
// host sees them.
struct HostState
{
    std::vector<float> values;
    int program = 0;
};

HostState hostState (juce::AudioPluginInstance& plugin)
{
    HostState s;
    for (auto* p : plugin.getParameters())
        s.values.push_back (p->getValue());
    s.program = plugin.getCurrentProgram();
    return s;
}

// The values and the program the plug-in itself holds, read from the state it hands the host. The
// framework's host never takes up the values a plug-in reports with a block: its own view of them stays as
// it set them.
HostState pluginState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostBlob;
    plugin.getStateInformation (hostBlob);
    const auto host = juce::AudioProcessor::getXmlFromBinary (hostBlob.getData(), (int) hostBlob.getSize());
    const auto* component = host != nullptr ? host->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock blob;
    if (component == nullptr || ! blob.fromBase64Encoding (component->getAllSubText()))
    {
        ADD_FAILURE() << "no component state";
        return {};
    }

    ZBProcessor processor;
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    HostState s;
    for (auto* p : processor.getParameters())
        s.values.push_back (p->getValue());
    s.program = processor.getCurrentProgram();
    return s;
}

TEST (Vst3Stress, StateSavedFromOneInstanceRestoresEveryParameterAndTheProgramInAFreshOne)
{
    juce::Random random (11);

    for (const bool linked : { false, true })
    {
        SCOPED_TRACE (linked ? "link on" : "link off");
        auto source = preparedVst3 (48000.0, 256);
        ASSERT_NE (source, nullptr);
        juce::AudioBuffer<float> block (4, 256);
        block.clear();
        juce::MidiBuffer midi;

        // Changes reach the plug-in with the next block and come back to the host through the message loop;
        // the program goes first, or its values would land over the random ones.
        const auto deliver = [&]
        {
            source->processBlock (block, midi);
            pumpMessages();
        };

        source->setCurrentProgram (13);
        deliver();

        // Random values the plug-in can show, so they sit on its parameters' steps as the host sends them.
        for (auto* p : source->getParameters())
        {
            const auto name = p->getName (64);
            if (name != "Stereo Link" && name != "Bypass" && name != "Program")
                p->setValueNotifyingHost (p->getValueForText (p->getText (random.nextFloat(), 64)));
        }
        parameterNamed (*source, "Stereo Link")->setValueNotifyingHost (linked ? 1.0f : 0.0f);
        deliver(); // switching the link on copies A onto B
        deliver();

        const auto saved = pluginState (*source);
        EXPECT_EQ (saved.program, 13);
        ASSERT_EQ (saved.values.size(), (size_t) ZBProcessor::kNumParameters);
        for (int k = 0; linked && k < ZBProcessor::kNumLinked; ++k)
            EXPECT_EQ (saved.values[(size_t) (ZBProcessor::kNumLinked + k)], saved.values[(size_t) k]) << "B copies A, setting " << k;

        juce::MemoryBlock blob;
        source->getStateInformation (blob);
        auto fresh = loadVst3 (48000.0, 256);
        ASSERT_NE (fresh, nullptr);
        fresh->setStateInformation (blob.getData(), (int) blob.getSize());
        pumpMessages();

        const auto restored = hostState (*fresh);
        EXPECT_EQ (restored.program, saved.program);
        ASSERT_GE (restored.values.size(), saved.values.size());
        for (size_t i = 0; i < saved.values.size(); ++i)
            EXPECT_NEAR (restored.values[i], saved.values[i], 1.0e-6f) << source->getParameters()[(int) i]->getName (64);
    }
}

// Every call the plug-in makes into the host (a gesture or an edit), told apart by the thread it came on.
class PluginCalls : private juce::AudioProcessorListener
{
public:
    explicit PluginCalls (juce::AudioProcessor& p) : plugin (p) { p.addListener (this); }
    ~PluginCalls() override { plugin.removeListener (this); }

    int total() const { return onHostThread.load() + elsewhere.load(); }
    int offTheHostThread() const { return elsewhere.load(); }

private:
    void count() { ++(juce::MessageManager::getInstance()->isThisTheMessageThread() ? onHostThread : elsewhere); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { count(); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { count(); }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { count(); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& plugin;
    std::atomic<int> onHostThread { 0 }, elsewhere { 0 };
};

// While the host shows no editor, the framework's wrapper runs a message thread of its own, which the host
// does not expect calls from and which would race the host's own calls into the wrapper: the mirrors go to
// the host with the blocks instead, and the plug-in calls the host from no other thread.
TEST (Vst3Stress, FastAutomationWithTheLinkOnNeverBouncesAMirrorBackWhenTheHostEchoesLate)
{
    auto plugin = preparedVst3 (48000.0, 64);
    ASSERT_NE (plugin, nullptr);
    PluginCalls calls (*plugin); // before the plug-in has anything to tell
    parameterNamed (*plugin, "Stereo Link")->setValueNotifyingHost (1.0f);
    playSilentBlock (*plugin);
    pumpMessages();

    auto* automated = parameterNamed (*plugin, "A Attack");
    auto* mirrored = parameterNamed (*plugin, "B Attack");
    ASSERT_NE (automated, nullptr);
    ASSERT_NE (mirrored, nullptr);
    const int a = automated->getParameterIndex();
    const int b = mirrored->getParameterIndex();
    juce::Random random (23);

    // The host sends each mirror back three rounds late, when the plug-in has made newer ones.
    constexpr int lag = 3;
    std::vector<float> sent;
    for (int round = 0; round < 60; ++round)
    {
        // A new value every round, one the plug-in can show.
        float value = sent.empty() ? 0.0f : sent.back();
        while (! sent.empty() && value == sent.back())
            value = automated->getValueForText (automated->getText (random.nextFloat(), 64));
        sent.push_back (value);
        automated->setValue (value);
        if (round >= lag)
            mirrored->setValue (sent[(size_t) (round - lag)]);
        playSilentBlock (*plugin);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        const auto held = pluginState (*plugin);
        ASSERT_EQ (held.values.size(), (size_t) ZBProcessor::kNumParameters);
        ASSERT_EQ (held.values[(size_t) a], value) << "round " << round << ": an echo bounced back onto A";
        ASSERT_EQ (held.values[(size_t) b], value) << "round " << round << ": no mirror on B";
    }

    EXPECT_EQ (calls.offTheHostThread(), 0) << "of " << calls.total() << " calls into the host";

    // Deactivated, the plug-in sends nothing more, so the host may stop listening.
    plugin->releaseResources();
}

TEST (Vst3Stress, SwitchesAndMenusSetBetweenMeaningsHoldTheirMeaningAfterEveryRoute)
{
    auto plugin = preparedVst3 (48000.0, 64);
    ASSERT_NE (plugin, nullptr);
    PluginCalls calls (*plugin);

    const struct
    {
        const char* name;
        float sent, meant;
    } cases[] = { { "A In", 0.364f, 0.0f }, { "B In", 0.864f, 1.0f }, { "A Ratio", 0.3f, 2.0f / 7.0f }, { "Link Cables", 0.8f, 1.0f } };

    const auto expectMeanings = [&] (const char* route)
    {
        const auto held = pluginState (*plugin);
        ASSERT_EQ (held.values.size(), (size_t) ZBProcessor::kNumParameters);
        for (const auto& c : cases)
            EXPECT_EQ (held.values[(size_t) parameterNamed (*plugin, c.name)->getParameterIndex()], c.meant) << c.name << ", " << route;
    };

    for (const auto& c : cases)
        parameterNamed (*plugin, c.name)->setValue (c.sent);
    playSilentBlock (*plugin);
    pumpMessages();
    expectMeanings ("set by the host");

    // A state that holds the same meanings, restored over the host's in-between values.
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    for (const auto& c : cases)
        parameterNamed (*plugin, c.name)->setValue (c.sent);
    playSilentBlock (*plugin);
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    playSilentBlock (*plugin);
    pumpMessages();
    expectMeanings ("restored");

    // Each meaning goes to the host with a block, never from the wrapper's own message thread.
    EXPECT_EQ (calls.offTheHostThread(), 0) << "of " << calls.total() << " calls into the host";
}

// Instances created and destroyed one after the other while the host automates linked parameters from an
// audio thread and the plug-in mirrors them: nothing may reach a wrapper that is going away.
TEST (Vst3Stress, ThousandsOfInstancesComeAndGoWhileAutomationAndLinkMirroringRun)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, ZB_VST3_BUNDLE);
    ASSERT_FALSE (found.isEmpty());
    juce::Random random (31);

    constexpr int instances = 2000;
    int made = 0, callsOffTheHostThread = 0;
    for (int i = 0; i < instances; ++i)
    {
        juce::String error;
        auto plugin = format.createInstanceFromDescription (*found.getFirst(), 48000.0, 64, error);
        ASSERT_NE (plugin, nullptr) << error;
        std::optional<PluginCalls> calls (std::in_place, *plugin);
        plugin->prepareToPlay (48000.0, 64);
        const auto& parameters = plugin->getParameters();
        parameters[18]->setValue (1.0f); // "Stereo Link"

        // The host's audio thread: a few blocks, each with a change of a linked parameter, while the host's
        // message loop passes its changes on to the plug-in's controller. Every tenth instance lives long
        // enough for the plug-in's message thread to poll its link work meanwhile.
        const bool longLived = i % 10 == 0;
        std::atomic<bool> played { false };
        std::thread audio ([&]
        {
            for (int b = 0, n = longLived ? 30 : 1 + i % 6; b < n; ++b)
            {
                parameters[random.nextInt (18)]->setValue (random.nextFloat());
                playSilentBlock (*plugin);
                if (longLived)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            played = true;
        });
        while (! played)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        audio.join();

        plugin->releaseResources();
        callsOffTheHostThread += calls->offTheHostThread();
        calls.reset();
        plugin.reset();
        ++made;
    }

    EXPECT_EQ (made, instances);
    EXPECT_EQ (callsOffTheHostThread, 0);
}
} // namespace
