// Host automation of every parameter from the audio thread while the message thread changes programs,
// copies units, switches the link and restores sessions: the races a real host produces.

#include "processor/support/HostSession.h"
#include "presets/ParameterSnapshot.h"
#include "processor/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using zbtest::HostSession;

namespace
{
// Every parameter's plain value (what a session stores) and the program.
struct Snapshot
{
    std::vector<float> values;
    int program = 0;
};

Snapshot snapshot (ZBProcessor& processor) { return { parameterValues (processor), processor.getCurrentProgram() }; }

// The audio thread: random host automation before each block, blocks of random length (some longer than prepared).
class AudioThread
{
public:
    AudioThread (ZBProcessor& p, int preparedBlock) : processor (p), prepared (preparedBlock)
    {
        worker = std::thread ([this] { run(); });
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (worker.joinable())
            worker.join();
    }

    int nonFiniteSamples() const { return nonFinite.load(); }
    int blocks() const { return blockCount.load(); }

private:
    void run()
    {
        juce::Random random (99);
        juce::AudioBuffer<float> buffer (4, 3 * prepared);
        juce::MidiBuffer midi;
        const auto& parameters = processor.getParameters();

        while (running)
        {
            for (int changes = random.nextInt (4); changes > 0; --changes)
            {
                // As a host's wrapper delivers automation: the value, then the listeners, on this thread.
                auto* p = parameters[random.nextInt (parameters.size())];
                const float value = random.nextFloat();
                p->setValue (value);
                p->sendValueChangedMessageToListeners (value);
            }

            const int n = 1 + random.nextInt (buffer.getNumSamples());
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, 0.8f * (2.0f * random.nextFloat() - 1.0f));

            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), 0, n);
            processor.processBlock (block, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    if (! std::isfinite (block.getSample (c, i)))
                        ++nonFinite;

            ++blockCount;
        }
    }

    ZBProcessor& processor;
    const int prepared;
    std::atomic<bool> running { true };
    std::atomic<int> nonFinite { 0 }, blockCount { 0 };
    std::thread worker;
};

TEST (ThreadedAutomation, AudioThreadAutomationRacesProgramsCopiesLinkAndRestores)
{
    HostSession s;
    auto& processor = *s.processor;
    harness::prepare (processor, harness::Set::stereo(), harness::Set::stereo(), 48000.0, 256);

    juce::MemoryBlock linkedSession, plainSession;
    processor.setCurrentProgram (5);
    s.edit ("link", 1.0f);
    HostSession::pump();
    processor.getStateInformation (linkedSession);
    s.edit ("link", 0.0f);
    processor.setCurrentProgram (17);
    processor.getStateInformation (plainSession);

    AudioThread audio (processor, 256);
    juce::Random random (3);

    for (int step = 0; step < 400; ++step)
    {
        switch (random.nextInt (6))
        {
            case 0: processor.setCurrentProgram (random.nextInt (processor.getNumPrograms())); break;
            case 1: processor.copyUnit (random.nextInt (2), random.nextInt (2)); break;
            case 2: s.edit ("link", random.nextBool() ? 1.0f : 0.0f); break;
            case 3:
            {
                const auto& blob = random.nextBool() ? linkedSession : plainSession;
                processor.setStateInformation (blob.getData(), (int) blob.getSize());
                break;
            }
            case 4:
            {
                juce::MemoryBlock saved;
                processor.getStateInformation (saved);
                EXPECT_GT (saved.getSize(), 8u);
                break;
            }
            default: s.edit (zbtest::unitIds (random.nextInt (2))[random.nextInt (ZBProcessor::kNumLinked)], 5.0f); break;
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    audio.stop();
    HostSession::pump();

    // Edits racing on both units while the link is on may leave them apart, and a restore that switches the
    // link on copies A onto B: the exact comparison below is made with the link off.
    s.edit ("link", 0.0f);
    HostSession::pump();

    EXPECT_GT (audio.blocks(), 100);
    EXPECT_EQ (audio.nonFiniteSamples(), 0);

    for (auto* p : processor.getParameters())
        EXPECT_TRUE (p->getValue() >= 0.0f && p->getValue() <= 1.0f) << p->getName (64);
    const auto end = snapshot (processor);
    EXPECT_GE (end.program, 0);
    EXPECT_LT (end.program, processor.getNumPrograms());

    // Whatever the race left behind is a consistent session: it saves and restores exactly.
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    HostSession fresh;
    fresh.processor->setStateInformation (blob.getData(), (int) blob.getSize());
    HostSession::pump();
    const auto restored = snapshot (*fresh.processor);
    EXPECT_EQ (restored.values, end.values);
    EXPECT_EQ (restored.program, end.program);
}
} // namespace
