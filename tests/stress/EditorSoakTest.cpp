// The plug-in window opened and closed hundreds of times on a real (virtual) display while the processor's
// audio runs on its own thread: nothing stays behind, and the audio is exactly what it is with no window.

#include "processor/support/ProcessorHarness.h"

#include "editor/ZBEditor.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
constexpr int kBlock = 256;
constexpr int kBlocks = 600;

// The same noise for every run: block b of channel c.
void fillBlock (juce::AudioBuffer<float>& block, int b)
{
    for (int c = 0; c < block.getNumChannels(); ++c)
        harness::fillNoise (block, c, 0.9f, b * 2 + c);
}

// A processor set up alike for every run: a heavy program, so the meters and the colour circuit move.
std::unique_ptr<ZBProcessor> preparedProcessor()
{
    auto processor = std::make_unique<ZBProcessor>();
    processor->setCurrentProgram (14);
    harness::prepare (*processor, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled(), 48000.0, kBlock);
    return processor;
}

// Plays kBlocks blocks on its own thread and keeps what came out.
class AudioRun
{
public:
    explicit AudioRun (ZBProcessor& p) : output (2, kBlock * kBlocks), processor (p) {}

    void start() { thread = std::thread ([this] { run(); }); }
    void finish() { thread.join(); }
    bool running() const { return ! done.load(); }

    juce::AudioBuffer<float> output;

private:
    void run()
    {
        juce::AudioBuffer<float> block (2, kBlock);
        juce::MidiBuffer midi;
        for (int b = 0; b < kBlocks; ++b)
        {
            fillBlock (block, b);
            processor.processBlock (block, midi);
            for (int c = 0; c < 2; ++c)
                output.copyFrom (c, b * kBlock, block, c, 0, kBlock);
            std::this_thread::sleep_for (std::chrono::microseconds (500)); // leaves the windows time to come and go
        }
        done = true;
    }

    ZBProcessor& processor;
    std::atomic<bool> done { false };
    std::thread thread;
};

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

TEST (EditorSoak, HundredsOfOpeningsOnScreenLeaveNothingBehindAndNeverTouchTheAudio)
{
    auto reference = preparedProcessor();
    AudioRun alone (*reference);
    alone.start();
    alone.finish();

    auto processor = preparedProcessor();
    const int desktopWindows = juce::Desktop::getInstance().getNumComponents();
    AudioRun withWindows (*processor);

    const auto openAndClose = [&]
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<ZBEditor*> (editor.get()), nullptr);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2); // painted and its timer run
        editor.reset();
        EXPECT_EQ (processor->getActiveEditor(), nullptr);
    };

    // The first openings fill the framework's font and image caches.
    for (int i = 0; i < 10; ++i)
        openAndClose();
    const auto heapBefore = heapInUse();

    withWindows.start();
    int openings = 0;
    while (withWindows.running() || openings < 200)
    {
        openAndClose();
        ++openings;
    }
    withWindows.finish();

    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_GE (openings, 200);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopWindows);

    // A window left behind costs far more than this; the display connection's own caches grow by a
    // kilobyte or two per window, and a slow audio thread means more windows, so the bound is per opening.
    const auto grown = heapInUse() > heapBefore ? heapInUse() - heapBefore : size_t { 0 };
    EXPECT_LT (grown / (size_t) openings, size_t { 8 * 1024 }) << grown << " bytes after " << openings << " openings";

    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE (harness::sameSamples (withWindows.output, alone.output, c)) << "channel " << c;
}
} // namespace
