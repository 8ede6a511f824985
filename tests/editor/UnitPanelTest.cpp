#include "PanelFixture.h"

#include "editor/Style.h"

#include <cmath>
#include <utility>

using namespace editortest;
using namespace zbui;

namespace
{
const juce::String kMonoLock = juce::CharPointer_UTF8 ("Traccia mono: lavora solo l'unità A");
} // namespace

using UnitPanelTest = PanelFixture;

TEST_F (UnitPanelTest, LayoutAtTheEditorsPanelSize)
{
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] {
        { &knob (0), { 96, 58, 136, 146 } },   { &knob (1), { 232, 58, 136, 146 } },
        { &knob (2), { 728, 58, 136, 146 } },  { &knob (3), { 864, 58, 136, 146 } },
        { &knob (4), { 1000, 76, 110, 110 } }, { &onButton(), { 44, 178, 48, 30 } },
        { &meter(), { 384, 18, 236, 52 } },    { &detGroup(), { 382, 78, 104, 144 } },
        { &audioGroup(), { 486, 78, 86, 144 } }, { &ratioGroup(), { 572, 78, 142, 144 } },
    };
    for (const auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getBounds().toString();

    // The well (374, 12, 348, 216) is painted behind the selectors.
    const auto image = render (panel);
    const juce::Colour well (0xff101114);
    EXPECT_TRUE (near (image.getPixelAt (378, 150), well, 1));
    EXPECT_TRUE (near (image.getPixelAt (718, 150), well, 1));
    EXPECT_TRUE (near (image.getPixelAt (550, 225), well, 1));
    EXPECT_FALSE (near (image.getPixelAt (371, 150), well, 4));
    EXPECT_FALSE (near (image.getPixelAt (725, 150), well, 4));
    EXPECT_FALSE (near (image.getPixelAt (550, 9), well, 4));
}

TEST_F (UnitPanelTest, KnobsAreRotaryBoundAndReturnToTheirDefaults)
{
    struct Case
    {
        int index;
        const char* suffix;
        float moved, defaultValue;
        const char* defaultText;
    };
    const Case cases[] { { 0, "in", 8.0f, 5.0f, "5.0" },
                         { 1, "att", 1.5f, 5.0f, "5.0" },
                         { 2, "rel", 9.0f, 5.0f, "5.0" },
                         { 3, "out", 0.5f, 5.0f, "5.0" },
                         { 4, "mix", 30.0f, 100.0f, "100%" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.suffix);
        auto& k = knob (c.index);

        EXPECT_EQ (k.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (k.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (k.getMouseDragSensitivity(), 300);

        // The arc runs 0.83 pi either side of straight up.
        const auto rotary = k.getRotaryParameters();
        const auto pi = juce::MathConstants<float>::pi;
        EXPECT_NEAR (rotary.endAngleRadians - rotary.startAngleRadians, 1.66f * pi, 1.0e-5f);
        EXPECT_NEAR (std::sin (rotary.startAngleRadians), std::sin (-0.83f * pi), 1.0e-5f);
        EXPECT_NEAR (std::cos (rotary.startAngleRadians), std::cos (-0.83f * pi), 1.0e-5f);
        EXPECT_TRUE (rotary.stopAtEnd);

        // Bound both ways to the unit's parameter.
        setPlain (c.suffix, c.moved);
        EXPECT_NEAR (k.getValue(), c.moved, 1.0e-4);

        k.mouseDoubleClick (mouseAt (k, { 50, 50 }));
        EXPECT_NEAR (plain (c.suffix), c.defaultValue, 1.0e-4f);

        setPlain (c.suffix, c.moved);
        k.mouseDown (mouseAt (k, { 50, 50 }, juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier));
        k.mouseUp (mouseAt (k, { 50, 50 }));
        EXPECT_NEAR (plain (c.suffix), c.defaultValue, 1.0e-4f);

        // Grabbing a knob shows its value, in the parameter's own text, in a pop-up on the panel.
        k.mouseDown (mouseAt (k, { 50, 50 }));
        ASSERT_NE (k.getCurrentPopupDisplay(), nullptr);
        EXPECT_EQ (k.getCurrentPopupDisplay()->getParentComponent(), &panel);
        EXPECT_EQ (k.getTextFromValue (k.getValue()), c.defaultText);
        k.mouseUp (mouseAt (k, { 50, 50 }));
    }

    EXPECT_EQ (knob (4).getTooltip(),
               juce::String (juce::CharPointer_UTF8 ("Quantità di segnale compresso rispetto all'originale (compressione parallela)")));
}

TEST_F (UnitPanelTest, InButtonTogglesTheUnitsOnSwitch)
{
    auto& button = onButton();
    EXPECT_EQ (button.getButtonText(), "IN");
    EXPECT_EQ (button.getTooltip(), juce::String (juce::CharPointer_UTF8 ("True bypass dell'unità")));
    EXPECT_TRUE (button.getToggleState()); // the unit starts switched on

    button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_LT (plain ("on"), 0.5f);

    setPlain ("on", 1.0f);
    EXPECT_TRUE (button.getToggleState());
}

TEST_F (UnitPanelTest, MeterRisesAtOnceAndFallsByTheBallistics)
{
    auto& grMeter = processor.channels[0].grMeter;

    grMeter.store (12.0f);
    panel.tick();
    EXPECT_FLOAT_EQ (meter().value, 12.0f);

    // 12 x 0.82 per tick: the 6 dB LED (lit from 5.75) goes dark on the fourth tick.
    grMeter.store (0.0f);
    for (const float expected : { 9.84f, 8.0688f, 6.6164f, 5.4255f })
    {
        panel.tick();
        EXPECT_NEAR (meter().value, expected, 1.0e-3f);
    }

    // A falling meter follows towards a lower non-zero reading, and jumps to a higher one.
    grMeter.store (5.0f);
    panel.tick();
    EXPECT_NEAR (meter().value, 0.82f * 5.4255f + 0.18f * 5.0f, 1.0e-3f);
    grMeter.store (7.0f);
    panel.tick();
    EXPECT_FLOAT_EQ (meter().value, 7.0f);

    // Unit B reads its own channel.
    UnitPanel unitB (processor, 1);
    processor.channels[1].grMeter.store (3.0f);
    unitB.tick();
    EXPECT_FLOAT_EQ (dynamic_cast<GRMeter*> (unitB.getChildComponent (9))->value, 3.0f);
}

TEST_F (UnitPanelTest, TickRepaintsTheDistortionLampsOnlyWhenTheyChange)
{
    const juce::Rectangle<int> distArea { 622, 18, 92, 52 };
    auto* recorder = new RepaintRecorder();
    panel.setCachedComponentImage (recorder); // repaints once itself
    recorder->clear();

    panel.tick();
    EXPECT_TRUE (recorder->repainted (meter().getBounds()));
    EXPECT_TRUE (recorder->repainted (detGroup().getBounds()));
    EXPECT_TRUE (recorder->repainted (audioGroup().getBounds()));
    EXPECT_TRUE (recorder->repainted (ratioGroup().getBounds()));
    EXPECT_FALSE (recorder->repainted (distArea));
    EXPECT_EQ (recorder->wholeRepaints, 0);

    int shown = 0;
    for (const int state : { 1, 1, 2, 0, 0 })
    {
        recorder->clear();
        processor.channels[0].colourLed.store (state);
        const bool changes = state != std::exchange (shown, state);
        panel.tick();
        EXPECT_EQ (recorder->repainted (distArea), changes) << state;
        EXPECT_EQ (recorder->wholeRepaints, 0);
    }
    panel.setCachedComponentImage (nullptr);
}

TEST_F (UnitPanelTest, DistortionLampsShowTheState)
{
    // Left half centred at x 645, right half at 691, LEDs at y 41.
    struct Case
    {
        int state;
        bool yellow, red;
    };
    for (const auto& c : { Case { 0, false, false }, Case { 1, true, false }, Case { 2, true, true } })
    {
        SCOPED_TRACE (c.state);
        processor.channels[0].colourLed.store (c.state);
        panel.tick();
        const auto image = render (panel);
        EXPECT_EQ (near (ledBody (image, { 645, 41 }), kYellow), c.yellow);
        EXPECT_EQ (near (ledBody (image, { 691, 41 }), kRed), c.red);
    }
}

TEST_F (UnitPanelTest, FaceShowsLetterNameTitlesAndLinkLamp)
{
    auto image = render (panel);
    EXPECT_GT (pixelsNear (image, { 40, 20, 56, 50 }, kAccent, 8), 100);  // "A"
    EXPECT_GT (brightPixels (image, { 40, 66, 56, 14 }), 10);            // "LEFT"
    for (const int x : { 96, 232, 728, 864, 1000 })                      // INPUT ... MIX
        EXPECT_GT (brightPixels (image, { x, 8, 110, 34 }), 30) << x;
    for (const int x : { 232, 728, 1000 })                               // range notes
        EXPECT_GT (brightPixels (image, { x, 214, 110, 14 }), 10) << x;
    for (const int x : { 96, 864 })                                      // none under INPUT, OUTPUT
        EXPECT_EQ (brightPixels (image, { x, 214, 136, 14 }), 0) << x;

    // Screws on both rails, 17 pixels in from either edge: bare rail 8 pixels to each side of them.
    const juce::Colour rail (0xff121316);
    for (const auto p : { juce::Point<int> { 17, 26 }, { 17, 214 }, { 1133, 26 }, { 1133, 214 } })
    {
        EXPECT_GT (image.getPixelAt (p.x - 3, p.y - 3).getBrightness(), 0.5f) << p.toString();
        EXPECT_EQ (image.getPixelAt (p.x - 8, p.y), rail) << p.toString();
        EXPECT_EQ (image.getPixelAt (p.x + 8, p.y), rail) << p.toString();
    }

    const juce::Point<float> linkLamp { 52.0f, 100.0f };
    EXPECT_FALSE (near (ledBody (image, linkLamp), kAccent, 8));
    panel.linkLit = true;
    image = render (panel);
    EXPECT_TRUE (near (ledBody (image, linkLamp), kAccent, 2));
    EXPECT_GT (pixelsNear (image, { 59, 93, 40, 14 }, kAccent, 40), 10); // "LINK" in accent

    UnitPanel unitB (processor, 1);
    unitB.setLookAndFeel (&look);
    unitB.setBounds (panel.getBounds());
    const auto imageB = render (unitB);
    EXPECT_GT (pixelsNear (imageB, { 40, 20, 56, 50 }, kAccent, 8), 100); // "B"
    EXPECT_NE (pixelsNear (imageB, { 40, 20, 56, 50 }, kAccent, 8), pixelsNear (image, { 40, 20, 56, 50 }, kAccent, 8));
    unitB.setLookAndFeel (nullptr);
}

TEST_F (UnitPanelTest, LockDisablesTheControlsAndShowsTheMessage)
{
    const auto unlocked = render (panel);
    auto* recorder = new RepaintRecorder();
    panel.setCachedComponentImage (recorder); // repaints once itself
    recorder->clear();

    panel.setLocked (kMonoLock);
    panel.setLocked (kMonoLock);
    EXPECT_EQ (recorder->wholeRepaints, 1);
    panel.setCachedComponentImage (nullptr);

    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE (knob (i).isEnabled()) << i;
    EXPECT_FALSE (onButton().isEnabled());
    EXPECT_FALSE (detGroup().isEnabled());
    EXPECT_FALSE (audioGroup().isEnabled());
    EXPECT_FALSE (ratioGroup().isEnabled());
    EXPECT_TRUE (meter().isEnabled());

    // The cover (40, 4, 1070, 232) is the well colour at alpha 0xd8; the message box
    // (365, 98, 420, 44) is opaque, outlined and lettered in the accent.
    const auto locked = render (panel);
    const auto alpha = 0xd8 / 255.0f;
    for (const auto p : { juce::Point<int> { 60, 200 }, { 300, 30 }, { 1050, 120 } })
    {
        const auto under = unlocked.getPixelAt (p.x, p.y);
        const auto expected = under.interpolatedWith (juce::Colour (0xff101114), alpha);
        EXPECT_TRUE (near (locked.getPixelAt (p.x, p.y), expected, 2)) << p.toString();
    }
    EXPECT_TRUE (near (locked.getPixelAt (375, 120), juce::Colour (0xff0b0b0d), 1));
    EXPECT_GT (pixelsNear (locked, { 400, 96, 350, 4 }, kAccent, 70), 300); // top of the outline
    EXPECT_GT (pixelsNear (locked, { 380, 104, 390, 32 }, kAccent, 12), 100);
    EXPECT_TRUE (near (locked.getPixelAt (20, 120), unlocked.getPixelAt (20, 120), 0)); // rails stay uncovered

    // The meter keeps moving under the cover.
    processor.channels[0].grMeter.store (4.0f);
    panel.tick();
    EXPECT_FLOAT_EQ (meter().value, 4.0f);
    processor.channels[0].grMeter.store (0.0f);
    panel.tick();

    panel.setLocked ({});
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (knob (i).isEnabled()) << i;
    EXPECT_TRUE (onButton().isEnabled());
    EXPECT_TRUE (ratioGroup().isEnabled());

    const auto again = render (panel);
    for (const auto p : { juce::Point<int> { 60, 200 }, { 375, 120 }, { 575, 97 } })
        EXPECT_EQ (again.getPixelAt (p.x, p.y).getARGB(), unlocked.getPixelAt (p.x, p.y).getARGB()) << p.toString();
}
