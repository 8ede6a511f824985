/*
 * Checks that the editor window and the processor keep each other current: programs, link lamps,
 * mono lock, copy buttons, link button and cables box. Each test changes one side through the
 * session, the processor or a control, then lets the other side catch up. That happens either by
 * calling the window's timerCallback() directly, which makes the moment of the update exact, or by
 * pumping the message loop for work that is posted. The tests then compare controls, parameter
 * values or rendered pictures, and the host's record of touched parameters shows whether the
 * window wrote anything back.
 */
#include "EditorFixture.h"

#include "editor/Style.h"
#include "processor/FactoryPresets.h"

#include <functional>
#include <limits>

using namespace editortest;

namespace
{
// Compared pixel for pixel with what the window draws on unit B, so it must match the window's own
// lock message exactly. The accented letter needs the explicit UTF-8 wrapper.
const juce::String kMonoLock = juce::CharPointer_UTF8 ("Traccia mono: lavora solo l'unità A");

// Indexes the table unchecked: a stored program number must go through clampPresetIndex() first.
juce::String descriptionOf (int program) { return juce::String::fromUTF8 (kPresets[(size_t) program].description); }
} // namespace

using EditorTimerTest = EditorFixture;

TEST_F (EditorTimerTest, ProgramsChosenElsewhereShowWithoutBeingAppliedAgain)
{
    struct Case
    {
        const char* source;
        int program;
        std::function<void (ZBProcessor&, int)> choose;
    };

    const Case cases[] {
        { "host", 11, [] (ZBProcessor& p, int program) { p.setCurrentProgram (program); } },
        { "restored session", 7,
          [] (ZBProcessor& p, int program)
          {
              // The program travels inside a saved state made by a second processor, so the tested
              // one receives it through setStateInformation() alone.
              ZBProcessor other;
              other.setCurrentProgram (program);
              juce::MemoryBlock state;
              other.getStateInformation (state);
              p.setStateInformation (state.getData(), (int) state.getSize());
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.source);
        c.choose (processor, c.program);
        zbtest::HostSession::pump();

        // A knob moved by hand after the program arrived must survive the window catching up.
        session.edit ("a_in", 9.25f);
        // Forgets the touches made by the program change and the edit, so that whatever is
        // recorded afterwards comes from the timer callback.
        session.host.clear();

        window().timerCallback();

        // Row ids are the program plus one, because a combo box keeps id 0 for "nothing selected":
        // program 11 is row 12.
        EXPECT_EQ (programBox().getSelectedId(), c.program + 1);
        EXPECT_EQ (programBox().getText(), juce::String::fromUTF8 (kPresets[(size_t) c.program].name));
        EXPECT_EQ (description().getText(), descriptionOf (c.program));
        EXPECT_EQ (processor.getCurrentProgram(), c.program);
        EXPECT_FLOAT_EQ (plain ("a_in"), 9.25f);
        EXPECT_TRUE (session.host.touched().isEmpty()) << session.host.touched().joinIntoString (" ");
    }
}

TEST_F (EditorTimerTest, ChoosingInTheBoxAppliesOnlyANewProgram)
{
    // A different program sets both units.
    programBox().setSelectedId (13, juce::sendNotificationSync);
    EXPECT_EQ (processor.getCurrentProgram(), 12);
    EXPECT_FLOAT_EQ (plain ("a_in"), kPresets[12].input);
    EXPECT_FLOAT_EQ (plain ("b_in"), kPresets[12].input);
    EXPECT_EQ (description().getText(), descriptionOf (12));

    // The host switched to program 4 and the box has not caught up; picking 4 there keeps the
    // hand-set knob.
    processor.setCurrentProgram (4);
    session.edit ("a_in", 1.5f);
    session.host.clear();
    // The box still holds row 13, so selecting row 5 is a real change and its handler runs. The
    // handler finds program 4 already current and must not apply it, or a_in would lose its 1.5.
    programBox().setSelectedId (5, juce::sendNotificationSync);

    EXPECT_EQ (processor.getCurrentProgram(), 4);
    EXPECT_FLOAT_EQ (plain ("a_in"), 1.5f);
    EXPECT_TRUE (session.host.touched().isEmpty());
    EXPECT_EQ (programBox().getSelectedId(), 5);
    EXPECT_EQ (description().getText(), descriptionOf (4));

    // Clearing the selection changes nothing and shows the current program again.
    programBox().setSelectedId (0, juce::sendNotificationSync);
    EXPECT_EQ (processor.getCurrentProgram(), 4);
    EXPECT_FLOAT_EQ (plain ("a_in"), 1.5f);
    EXPECT_EQ (programBox().getSelectedId(), 5);
}

// Unit B is locked only on a mono track without a Link In, and the lamps need the link on and unit
// B unlocked. All cases run on one window, so it also has to release the lock when a mono track
// gains a Link In.
TEST_F (EditorTimerTest, LinkLampsLightOnlyOnALinkedStereoTrackAndMonoLocksUnitB)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* track;
        Set main, linkIn;
        bool linkOn, lit, locked;
    };

    const Case cases[] {
        { "stereo, linked", Set::stereo(), Set::disabled(), true, true, false },
        { "stereo, not linked", Set::stereo(), Set::disabled(), false, false, false },
        { "mono, linked", Set::mono(), Set::disabled(), true, false, true },
        { "mono, not linked", Set::mono(), Set::disabled(), false, false, true },
        { "mono with mono Link In, linked", Set::mono(), Set::mono(), true, true, false },
        { "mono with stereo Link In, not linked", Set::mono(), Set::stereo(), false, false, false },
        { "stereo with Link In, linked", Set::stereo(), Set::stereo(), true, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.track);
        ASSERT_TRUE (processor.setBusesLayout (harness::layoutOf (c.main, c.linkIn)));
        session.edit ("link", c.linkOn ? 1.0f : 0.0f);
        zbtest::HostSession::pump();

        window().timerCallback();

        EXPECT_EQ (unitA().linkLit, c.lit);
        EXPECT_EQ (unitB().linkLit, c.lit);
        for (int knob = 0; knob < 5; ++knob)
        {
            EXPECT_TRUE (knobOf (unitA(), knob).isEnabled());
            EXPECT_EQ (knobOf (unitB(), knob).isEnabled(), ! c.locked);
        }
    }
}

TEST_F (EditorTimerTest, MonoLockShowsItsMessageOverUnitB)
{
    // In the panel's own coordinates: the centre is 365 + 210 = 575 across and 98 + 22 = 120 down.
    const juce::Rectangle<int> messageBox (365, 98, 420, 44); // 420 x 44, centred on the cover

    ASSERT_TRUE (processor.setBusesLayout (harness::layoutOf (juce::AudioChannelSet::mono())));
    window().timerCallback();

    // Unit B shows the same picture as a panel given the mono message directly.
    UnitPanel reference (processor, 1);
    reference.setLookAndFeel (&unitB().getLookAndFeel());
    reference.setBounds (unitB().getLocalBounds());
    reference.setLocked (kMonoLock);

    const auto locked = render (unitB());
    const auto expected = render (reference);
    // The look and feel is borrowed from unit B's panel, so the reference lets go of it once its
    // picture is taken.
    reference.setLookAndFeel (nullptr);

    // Two panels that both failed to draw the message would still match each other, so the text's
    // accent colour is counted too. Unit A's count of zero shows that this colour comes from the
    // message and not from the panel beneath.
    EXPECT_GT (pixelsNear (locked, messageBox, zbui::kAccent, 3), 200);
    EXPECT_EQ (differingPixels (locked, expected), 0);
    EXPECT_EQ (pixelsNear (render (unitA()), messageBox, zbui::kAccent, 3), 0);

    // Back on a stereo track the overlay goes.
    ASSERT_TRUE (processor.setBusesLayout (harness::layoutOf (juce::AudioChannelSet::stereo())));
    window().timerCallback();
    EXPECT_EQ (pixelsNear (render (unitB()), messageBox, zbui::kAccent, 3), 0);
}

TEST_F (EditorTimerTest, PanelsAreRepaintedOnlyWhenTheirLampChanges)
{
    // Unit A is never locked, so a whole repaint of it can only come from its lamp.
    auto* recorder = new RepaintRecorder();
    // The panel takes ownership of the recorder, so the pointer is good only until the cached
    // image is set back to null at the end of the test.
    unitA().setCachedComponentImage (recorder); // repaints once itself

    const struct
    {
        float link;
        // One repaint is expected where the link differs from the step before: 0 to 1 and 1 to 0
        // give one each, a repeated value gives none. The first step relies on the lamp starting
        // unlit.
        int wholeRepaints;
    } steps[] { { 0.0f, 0 }, { 1.0f, 1 }, { 1.0f, 0 }, { 0.0f, 1 }, { 0.0f, 0 } };

    // No message loop runs between the edit and the call, so the window's own timer cannot take the change first.
    for (const auto& step : steps)
    {
        session.edit ("link", step.link);
        // Drops the repaint caused by installing the recorder and any caused by the edit, leaving
        // only those of the timer callback.
        recorder->clear();
        window().timerCallback();
        EXPECT_EQ (recorder->wholeRepaints, step.wholeRepaints) << step.link;
        EXPECT_EQ (unitA().linkLit, step.link > 0.5f);
    }

    unitA().setCachedComponentImage (nullptr);
}

TEST_F (EditorTimerTest, CopyButtonsCopyOneUnitOntoTheOther)
{
    struct Case
    {
        juce::TextButton* button;
        int from, to;
    };

    const Case cases[] { { &copyAtoB(), 0, 1 }, { &copyBtoA(), 1, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.from == 0 ? "A > B" : "B > A");
        // The units start from different presets, and the source also gets two hand edits, so a
        // copy has to carry current values and not just a preset.
        processor.applyPreset (c.from, 2);
        processor.applyPreset (c.to, 12);
        session.edit (ZBProcessor::unitPrefix (c.from) + "mix", 35.0f);
        session.edit (ZBProcessor::unitPrefix (c.from) + "on", 0.0f);

        // triggerClick() only posts the click; the copy happens when the message loop is pumped.
        c.button->triggerClick();
        zbtest::HostSession::pump();

        for (const auto& p : zbparams::kUnitParameters)
            EXPECT_EQ (plain (ZBProcessor::unitPrefix (c.to) + p.id), plain (ZBProcessor::unitPrefix (c.from) + p.id))
                << p.id;
        // Equal units alone would also result from a copy in the wrong direction, so these values
        // pin the source: its mix of 35 and the ratio of preset 2.
        EXPECT_FLOAT_EQ (plain (ZBProcessor::unitPrefix (c.to) + "mix"), 35.0f);
        EXPECT_FLOAT_EQ (plain (ZBProcessor::unitPrefix (c.to) + "ratio"), (float) kPresets[2].ratio);
    }
}

TEST_F (EditorTimerTest, LinkButtonAndCablesBoxFollowTheirParameters)
{
    // Host automation arrives on another thread.
    session.automate ({ { "link", 1.0f }, { "cables", 2.0f } });
    zbtest::HostSession::pump();
    EXPECT_TRUE (linkButton().getToggleState());
    // The row is the parameter value plus one: 2.0 selects row 3, and row 1 below sets 0.0.
    EXPECT_EQ (cablesBox().getSelectedId(), 3);
    EXPECT_EQ (cablesBox().getText(), "Link In = sidechain");

    session.automate ({ { "link", 0.0f }, { "cables", 1.0f } });
    zbtest::HostSession::pump();
    EXPECT_FALSE (linkButton().getToggleState());
    EXPECT_EQ (cablesBox().getText(), "Cavi link scollegati");

    // And the controls set them.
    linkButton().triggerClick();
    zbtest::HostSession::pump();
    EXPECT_FLOAT_EQ (plain ("link"), 1.0f);
    // The synchronous notification runs the handler inside this call, so no pump is needed before
    // reading the parameter, unlike after the button's click.
    cablesBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plain ("cables"), 0.0f);
}

TEST_F (EditorTimerTest, ASessionWithAProgramNumberOutOfRangeShowsTheNearestProgram)
{
    for (const int stored : { std::numeric_limits<int>::max(), 21, -1, std::numeric_limits<int>::min() })
    {
        SCOPED_TRACE (stored);
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        ASSERT_NE (xml, nullptr);
        // Only the program number is altered in a state the processor wrote itself, so the rest of
        // the session stays valid.
        xml->setAttribute ("program", stored);
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        // Edited after the restore, which would otherwise overwrite it.
        session.edit ("a_in", 1.5f);

        window().timerCallback();
        // Clamped before one is added for the row id, since the largest int plus one would
        // overflow.
        const int shown = clampPresetIndex (stored);
        EXPECT_EQ (programBox().getSelectedId(), shown + 1);
        EXPECT_EQ (description().getText(), descriptionOf (shown));

        // Picking the row already shown keeps the hand-set knob.
        programBox().setSelectedId (shown + 1, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (plain ("a_in"), 1.5f);
    }
}
