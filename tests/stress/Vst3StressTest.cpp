// The shipped VST3 bundle in the framework's VST3 host, driven over every rate case, bus layout and
// cable setting, re-prepared while running, and its state carried into a fresh instance.

#include "support/BusLayouts.h"
#include "support/RateCases.h"

#include "hosts/JucePluginRun.h"
#include "processor/ZBProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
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

// Every parameter's normalised value in host order (the wrapper's own two included) and the program.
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

        const auto saved = hostState (*source);
        EXPECT_EQ (saved.program, 13);
        juce::MemoryBlock blob;
        source->getStateInformation (blob);

        auto fresh = loadVst3 (48000.0, 256);
        ASSERT_NE (fresh, nullptr);
        fresh->setStateInformation (blob.getData(), (int) blob.getSize());
        pumpMessages();

        const auto restored = hostState (*fresh);
        EXPECT_EQ (restored.program, saved.program);
        ASSERT_EQ (restored.values.size(), saved.values.size());
        for (size_t i = 0; i < saved.values.size(); ++i)
            EXPECT_NEAR (restored.values[i], saved.values[i], 1.0e-6f) << source->getParameters()[(int) i]->getName (64);
    }
}

// What the plug-in tells the host: gesture begins per parameter index, and every value it sends, in order
// (from the plug-in's own message thread, whichever that is).
class PluginEdits : private juce::AudioProcessorListener
{
public:
    explicit PluginEdits (juce::AudioProcessor& p) : plugin (p) { p.addListener (this); }
    ~PluginEdits() override { plugin.removeListener (this); }

    int gesturesOn (int index) const { return begins[(size_t) index].load(); }

    // The values sent on one parameter since the last call.
    std::vector<float> take (int index)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        std::vector<float> result;
        for (const auto& [i, value] : sent)
            if (i == index)
                result.push_back (value);
        sent.clear();
        return result;
    }

private:
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        if (index >= 0 && index < (int) begins.size())
            ++begins[(size_t) index];
    }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        sent.emplace_back (index, value);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& plugin;
    std::array<std::atomic<int>, 32> begins {};
    std::mutex mutex;
    std::vector<std::pair<int, float>> sent;
};

TEST (Vst3Stress, FastAutomationWithTheLinkOnNeverBouncesAMirrorBackWhenTheHostEchoesLate)
{
    auto plugin = preparedVst3 (48000.0, 64);
    ASSERT_NE (plugin, nullptr);
    PluginEdits edits (*plugin); // before the plug-in has anything to tell
    parameterNamed (*plugin, "Stereo Link")->setValueNotifyingHost (1.0f);
    playSilentBlock (*plugin);
    pumpMessages();

    auto* automated = parameterNamed (*plugin, "A Attack");
    auto* mirrored = parameterNamed (*plugin, "B Attack");
    ASSERT_NE (automated, nullptr);
    ASSERT_NE (mirrored, nullptr);
    edits.take (mirrored->getParameterIndex());
    juce::Random random (23);

    // The framework's host sends each of the plug-in's edits back with its next block; this one sends each
    // mirror back once more, three rounds later, when the plug-in has made newer ones.
    constexpr int lag = 3;
    std::vector<float> mirrors;
    float last = 0.0f;
    for (int round = 0; round < 60; ++round)
    {
        // A new value every round, one the plug-in can show.
        for (const float previous = last; last == previous;)
            last = automated->getValueForText (automated->getText (random.nextFloat(), 64));
        automated->setValue (last);
        if (round >= lag)
            mirrored->setValue (mirrors[(size_t) (round - lag)]);
        playSilentBlock (*plugin);

        // Until the mirror of this round's value has come.
        for (int turns = 0; turns < 400 && (mirrors.size() <= (size_t) round || mirrors.back() != last); ++turns)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            for (const float value : edits.take (mirrored->getParameterIndex()))
                mirrors.push_back (value);
        }
        ASSERT_EQ (mirrors.back(), last) << "round " << round;
        mirrors.resize ((size_t) round + 1, last);
    }
    for (int b = 0; b < 4; ++b)
    {
        mirrored->setValue (last);
        playSilentBlock (*plugin);
        pumpMessages();
    }

    EXPECT_EQ (edits.gesturesOn (automated->getParameterIndex()), 0);
    EXPECT_GT (edits.gesturesOn (mirrored->getParameterIndex()), 0);
    EXPECT_FLOAT_EQ (automated->getValue(), last);
    EXPECT_FLOAT_EQ (mirrored->getValue(), last);

    // Deactivated, the plug-in sends nothing more, so the host may stop listening.
    plugin->releaseResources();
}

TEST (Vst3Stress, SwitchesAndMenusSetBetweenMeaningsReadBackAsTheirMeaningAfterEveryRoute)
{
    auto plugin = preparedVst3 (48000.0, 64);
    ASSERT_NE (plugin, nullptr);

    const struct
    {
        const char* name;
        float sent, meant;
    } cases[] = { { "A In", 0.364f, 0.0f }, { "B In", 0.864f, 1.0f }, { "A Ratio", 0.3f, 2.0f / 7.0f }, { "Link Cables", 0.8f, 1.0f } };

    for (const auto& c : cases)
        parameterNamed (*plugin, c.name)->setValue (c.sent);
    playSilentBlock (*plugin);
    pumpMessages();
    for (const auto& c : cases)
        EXPECT_EQ (parameterNamed (*plugin, c.name)->getValue(), c.meant) << c.name << ", set by the host";

    // A state that holds the same meanings, restored over the host's in-between values.
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    for (const auto& c : cases)
        parameterNamed (*plugin, c.name)->setValue (c.sent);
    playSilentBlock (*plugin);
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    playSilentBlock (*plugin);
    pumpMessages();
    for (const auto& c : cases)
        EXPECT_EQ (parameterNamed (*plugin, c.name)->getValue(), c.meant) << c.name << ", restored";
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
    int made = 0;
    for (int i = 0; i < instances; ++i)
    {
        juce::String error;
        auto plugin = format.createInstanceFromDescription (*found.getFirst(), 48000.0, 64, error);
        ASSERT_NE (plugin, nullptr) << error;
        plugin->prepareToPlay (48000.0, 64);
        const auto& parameters = plugin->getParameters();
        parameters[18]->setValue (1.0f); // "Stereo Link"

        // The host's audio thread: a few blocks, each with a change of a linked parameter; the plug-in's
        // message thread mirrors them meanwhile, and the host's may still be passing them on at the end.
        std::thread audio ([&]
        {
            for (int b = 0, n = 1 + i % 6; b < n; ++b)
            {
                parameters[random.nextInt (18)]->setValue (random.nextFloat());
                playSilentBlock (*plugin);
            }
        });
        audio.join();
        if (i % 3 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        plugin->releaseResources();
        plugin.reset();
        ++made;
    }

    EXPECT_EQ (made, instances);
}
} // namespace
