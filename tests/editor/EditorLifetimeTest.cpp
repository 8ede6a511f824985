#include "EditorFixture.h"

#include "processor/FactoryPresets.h"

#include <KQLogoData.h>

#include <atomic>
#include <thread>

using namespace editortest;

namespace
{
// Feeds the prepared processor loud noise on its own thread until stopped, as a host's audio callback does.
class AudioThread
{
public:
    explicit AudioThread (ZBProcessor& p) : processor (p) {}

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    int blocks() const { return done.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int seed = 0; running; ++seed)
        {
            harness::fillNoise (buffer, 0, 0.9f, seed);
            harness::fillNoise (buffer, 1, 0.9f, seed + 1000);
            processor.processBlock (buffer, midi);
            ++done;
        }
    }

    ZBProcessor& processor;
    std::atomic<bool> running { true };
    std::atomic<int> done { 0 };
    std::thread thread { [this] { run(); } };
};

// Runs the message loop until `condition` holds or about two seconds have gone by.
template <typename Condition>
bool dispatchUntil (Condition&& condition)
{
    for (int turns = 0; turns < 400 && ! condition(); ++turns)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return condition();
}
} // namespace

TEST (EditorLifetimeTest, ReopeningWhileAudioRunsShowsTheSameStateAndLeavesNothingBehind)
{
    zbtest::HostSession session;
    auto& processor = *session.processor;
    harness::prepare (processor, juce::AudioChannelSet::stereo());

    processor.setCurrentProgram (9);
    session.edit ("link", 1.0f);
    session.edit ("cables", 1.0f);
    session.edit ("a_ratio", 6.0f);
    zbtest::HostSession::pump();

    const auto logoPicture = juce::ImageCache::getFromMemory (KQLogoData::studio_logo_png, KQLogoData::studio_logo_pngSize);
    const int pictureUsers = logoPicture.getReferenceCount();
    const int desktopWindows = juce::Desktop::getInstance().getNumComponents();

    AudioThread audio (processor);
    juce::Image firstHeader;

    for (int opening = 0; opening < 30; ++opening)
    {
        SCOPED_TRACE (opening);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<ZBEditor*> (editor.get()), nullptr);
        auto& face = *editor->getChildComponent (0);
        auto& unitA = childOf<UnitPanel> (face, unitAChild);
        auto& unitB = childOf<UnitPanel> (face, unitBChild);

        // The window's own timer catches up with the link and the audio within a few periods.
        EXPECT_TRUE (dispatchUntil ([&] { return unitA.linkLit && unitB.linkLit; }));
        EXPECT_EQ (childOf<juce::ComboBox> (face, programBoxChild).getSelectedId(), 10);
        EXPECT_EQ (childOf<juce::Label> (face, descriptionChild).getText(),
                   juce::String::fromUTF8 (kPresets[9].description));
        EXPECT_TRUE (childOf<juce::TextButton> (face, linkButtonChild).getToggleState());
        EXPECT_EQ (childOf<juce::ComboBox> (face, cablesBoxChild).getSelectedId(), 2);
        EXPECT_NEAR (childOf<juce::Slider> (unitB, 0).getValue(), kPresets[9].input, 1.0e-4);
        EXPECT_TRUE (childOf<juce::Slider> (unitB, 0).isEnabled());
        EXPECT_EQ (logoPicture.getReferenceCount(), pictureUsers + 1);

        // The header reads nothing that moves with the audio: every opening draws it alike.
        const auto header = render (*editor).getClippedImage ({ 0, 0, 1170, 92 });
        if (opening == 0)
            firstHeader = header.createCopy();
        else
            EXPECT_EQ (differingPixels (header, firstHeader), 0);

        editor.reset();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
        EXPECT_EQ (logoPicture.getReferenceCount(), pictureUsers);
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopWindows);
    }

    EXPECT_GT (audio.blocks(), 30);

    // Nothing of the closed windows still listens: every control's parameter moves freely.
    for (auto* parameter : processor.getParameters())
    {
        parameter->setValueNotifyingHost (0.25f);
        parameter->setValueNotifyingHost (0.75f);
    }
    zbtest::HostSession::pump();
}
