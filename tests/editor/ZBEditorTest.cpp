#include "EditorFixture.h"

#include "editor/Style.h"
#include "presets/SoundFiles.h"
#include "processor/FactoryPresets.h"

#include <utility>
#include <vector>

using namespace editortest;
using namespace zbui;

using ZBEditorTest = EditorFixture;

TEST_F (ZBEditorTest, TheProcessorOpensTheWindowAtItsDesignSize)
{
    ASSERT_NE (dynamic_cast<ZBEditor*> (editor.get()), nullptr);
    EXPECT_EQ (processor.getActiveEditor(), editor.get());
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1170, 594));
    EXPECT_EQ (surface().getBounds(), editor->getBounds());
    EXPECT_TRUE (surface().getTransform().isIdentity());
    EXPECT_EQ (&unitA().getLookAndFeel(), &editor->getLookAndFeel());
    EXPECT_NE (dynamic_cast<ZBLook*> (&editor->getLookAndFeel()), nullptr);
}

TEST_F (ZBEditorTest, ChildrenStandBackToFrontWithTheTooltipWindowAboveThem)
{
    ASSERT_EQ (surface().getNumChildComponents(), numNamedChildren + 1);

    EXPECT_NO_THROW (unitA());
    EXPECT_NO_THROW (unitB());
    EXPECT_NO_THROW (programBox());
    EXPECT_NO_THROW (description());
    EXPECT_EQ (linkButton().getButtonText(), "STEREO LINK");
    EXPECT_EQ (copyAtoB().getButtonText(), "A > B");
    EXPECT_EQ (copyBtoA().getButtonText(), "B > A");
    EXPECT_NO_THROW (cablesBox());
    EXPECT_NO_THROW (childOf<KQStudioLogo> (surface(), logoChild));
    EXPECT_EQ (childOf<kqpresets::Button> (surface(), soundButtonChild).getButtonText(), "SUONI");

    // The tooltip window shows itself only while a tip is up.
    auto& tooltips = childOf<juce::TooltipWindow> (surface(), numNamedChildren);
    EXPECT_FALSE (tooltips.isVisible());

    for (int i = 0; i < numNamedChildren; ++i)
        EXPECT_TRUE (surface().getChildComponent (i)->isVisible()) << i;

    // Each panel is bound to its own unit.
    session.edit ("a_in", 2.0f);
    session.edit ("b_in", 8.0f);
    EXPECT_NEAR (knobOf (unitA(), 0).getValue(), 2.0, 1.0e-4);
    EXPECT_NEAR (knobOf (unitB(), 0).getValue(), 8.0, 1.0e-4);
}

TEST_F (ZBEditorTest, LayoutAtTheWindowsSize)
{
    const std::pair<int, juce::Rectangle<int>> expected[] {
        { programBoxChild, { 420, 14, 154, 32 } },  { soundButtonChild, { 580, 14, 80, 32 } },
        { copyAtoBChild, { 690, 14, 62, 32 } },     { copyBtoAChild, { 758, 14, 62, 32 } },
        { linkButtonChild, { 826, 14, 120, 32 } },  { cablesBoxChild, { 960, 14, 190, 32 } },
        { descriptionChild, { 420, 52, 730, 22 } }, { logoChild, { 1006, 53, 136, 33 } },
        { unitAChild, { 10, 92, 1150, 240 } },      { unitBChild, { 10, 342, 1150, 240 } },
    };

    for (const auto& [index, bounds] : expected)
        EXPECT_EQ (surface().getChildComponent (index)->getBounds(), bounds) << index;
}

TEST_F (ZBEditorTest, ALaterLayoutDocksTheSoundButtonAgainAndRaisesTheLogo)
{
    // Records every size the program box is given.
    struct Widths : juce::ComponentListener
    {
        std::vector<int> seen;
        void componentMovedOrResized (juce::Component& c, bool, bool) override { seen.push_back (c.getWidth()); }
    } widths;

    auto& box = programBox();
    box.addComponentListener (&widths);
    editor->resized();
    box.removeComponentListener (&widths);

    // The layout gives the box its 240 pixels, and the button at once takes back its share of them.
    EXPECT_EQ (widths.seen, (std::vector<int> { 240, 154 }));
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (420, 14, 154, 32));

    auto* logo = surface().getChildComponent (numNamedChildren - 1);
    ASSERT_NE (dynamic_cast<KQStudioLogo*> (logo), nullptr);
    EXPECT_EQ (logo->getBounds(), juce::Rectangle<int> (1006, 53, 136, 33));

    auto& button = childOf<kqpresets::Button> (surface(), numNamedChildren - 2);
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (580, 14, 80, 32));

    // Hiding the box hides its button too.
    box.setVisible (false);
    EXPECT_FALSE (button.isVisible());
}

TEST_F (ZBEditorTest, ControlsCarryTheirItemsAndTexts)
{
    auto& box = programBox();
    ASSERT_EQ (box.getNumItems(), (int) kPresets.size());
    for (int i = 0; i < box.getNumItems(); ++i)
    {
        EXPECT_EQ (box.getItemId (i), i + 1);
        EXPECT_EQ (box.getItemText (i), juce::String::fromUTF8 (kPresets[(size_t) i].name));
    }
    EXPECT_EQ (box.getTextWhenNothingSelected(), "Preset");

    // Opening shows the current program and its description.
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (description().getText(), juce::String::fromUTF8 (kPresets[0].description));
    EXPECT_EQ (description().findColour (juce::Label::textColourId), kInkDim);

    auto& cables = cablesBox();
    ASSERT_EQ (cables.getNumItems(), 3);
    EXPECT_EQ (cables.getItemText (0), "Cavi link collegati");
    EXPECT_EQ (cables.getItemText (1), "Cavi link scollegati");
    EXPECT_EQ (cables.getItemText (2), "Link In = sidechain");

    EXPECT_TRUE (linkButton().getClickingTogglesState());
    EXPECT_FALSE (copyAtoB().getClickingTogglesState());
    EXPECT_EQ (linkButton().getTooltip(),
               juce::String (juce::CharPointer_UTF8 ("Muovendo un comando di un'unità si muove lo stesso comando dell'altra. "
                                                     "All'accensione B copia A")));
    EXPECT_EQ (copyAtoB().getTooltip(), "Copia le impostazioni di A su B");
    EXPECT_EQ (copyBtoA().getTooltip(), "Copia le impostazioni di B su A");
    EXPECT_EQ (cables.getTooltip(), juce::String (juce::CharPointer_UTF8 ("Cosa arriva al Link In quando il Detector è in LINK")));
}

TEST_F (ZBEditorTest, HeaderShowsTheTitleOnTheGradient)
{
    const auto image = render (*editor);

    // The background runs from 0xff0d0d10 at the top to 0xff050506 at the bottom.
    EXPECT_TRUE (near (image.getPixelAt (3, 1), juce::Colour (0xff0d0d10), 1));
    EXPECT_TRUE (near (image.getPixelAt (3, 592), juce::Colour (0xff050506), 1));
    EXPECT_TRUE (near (image.getPixelAt (3, 297), juce::Colour (0xff09090b), 1));

    // "KQ-" dimmed, "ZERBANE" in the accent colour, the subtitle dimmed below them.
    const juce::Rectangle<int> kq (22, 12, 60, 46), zerbane (92, 12, 324, 46), subtitle (24, 58, 360, 18);
    EXPECT_GT (pixelsNear (image, kq, kInkDim, 3), 150);
    EXPECT_EQ (pixelsNear (image, kq, kAccent, 40), 0);
    EXPECT_GT (pixelsNear (image, zerbane, kAccent, 3), 600);
    EXPECT_EQ (pixelsNear (image, zerbane, kInkDim, 40), 0);
    EXPECT_GT (pixelsNear (image, subtitle, kInkDim, 20), 60);
    EXPECT_EQ (pixelsNear (image, subtitle, kAccent, 40), 0);

    // The title ends before the program box.
    EXPECT_EQ (brightPixels (image, { 410, 12, 8, 46 }), 0);
}

TEST_F (ZBEditorTest, LogoIsDrawnOverTheDescriptionAndLetsClicksThrough)
{
    const auto image = render (*editor);
    const juce::Rectangle<int> logoArea (1006, 53, 136, 33);

    // The wordmark's "KQ" is in the accent colour; its transparent parts show the header behind.
    EXPECT_GT (pixelsNear (image, logoArea, kAccent, 12), 40);
    EXPECT_TRUE (near (image.getPixelAt (1007, 84), juce::Colour (0xff0c0c0f), 2));

    // Where the logo covers the description line the line gets the click, elsewhere the window.
    editor->setVisible (true);
    EXPECT_EQ (editor->getComponentAt (1100, 60), &description());
    EXPECT_EQ (editor->getComponentAt (1100, 80), editor.get());
}

// The sound name belongs to the processor: closing and reopening the window keeps it, per instance.
TEST_F (ZBEditorTest, CurrentSoundNameOutlivesTheWindow)
{
    kqpresets::currentName (processor) = "Voce calda";
    editor.reset();
    editor.reset (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (kqpresets::currentName (processor), "Voce calda");

    ZBProcessor other;
    std::unique_ptr<juce::AudioProcessorEditor> otherWindow (other.createEditorIfNeeded());
    EXPECT_EQ (kqpresets::currentName (other), "");
    EXPECT_EQ (kqpresets::currentName (processor), "Voce calda");
}
