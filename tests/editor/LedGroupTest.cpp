#include "PanelFixture.h"

#include "editor/Style.h"

using namespace editortest;

namespace
{
// Counts the host gestures a parameter reports.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    int begins = 0, ends = 0;
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
};
} // namespace

class LedGroupTest : public PanelFixture
{
protected:
    LedGroup& group (const char* suffix)
    {
        const juce::String s (suffix);
        return s == "det" ? detGroup() : s == "audio" ? audioGroup() : ratioGroup();
    }

    int choice (const char* suffix) { return juce::roundToInt (plain (suffix)); }

    void click (const char* suffix, juce::Point<float> p) { group (suffix).mouseDown (mouseAt (group (suffix), p)); }

    // Which LEDs of a selector show lit, read from their pixels.
    std::vector<bool> litLeds (const char* suffix, const std::vector<juce::Point<float>>& centres,
                               const std::vector<juce::Colour>& colours)
    {
        const auto image = render (group (suffix));
        std::vector<bool> lit;
        for (size_t i = 0; i < centres.size(); ++i)
            lit.push_back (near (ledBody (image, centres[i]), colours[i]));
        return lit;
    }
};

namespace
{
// The panel's selectors are 144 high: rows of 22, the plate from y 118. The detector and audio
// selectors are one column (104 and 86 wide); the ratio selector two columns of 71.
const std::vector<juce::Point<float>> kColumnLeds { { 12, 11 }, { 12, 33 }, { 12, 55 } };
const std::vector<juce::Point<float>> kRatioLeds { { 12, 11 }, { 12, 33 }, { 12, 55 }, { 12, 77 },
                                                   { 83, 11 }, { 83, 33 }, { 83, 55 }, { 83, 77 } };
} // namespace

TEST_F (LedGroupTest, ClicksChangeTheChoiceByMode)
{
    struct Case
    {
        const char* suffix;
        int before;
        juce::Point<float> at;
        int after;
    };
    const Case cases[] {
        // One LED per choice; a click on the label selects like its LED.
        { "ratio", 4, { 50, 33 }, 1 },    // "2:1" label while "6:1" is active
        { "ratio", 0, { 12, 11 }, 0 },    // the active LED again
        { "ratio", 0, { 100, 77 }, 7 },   // "NUKE", bottom of the right column
        { "ratio", 7, { 71, 130 }, 0 },   // the plate wraps from the last choice to the first
        { "ratio", 3, { 4, 118 }, 4 },    // plate corner, included
        { "ratio", 3, { 50, 100 }, 3 },   // gap between the rows and the plate
        // Bits: HP 1, band emphasis 2, link 4.
        { "det", 1, { 12, 33 }, 3 },      // "BAND EMPH" joins HP
        { "det", 3, { 12, 11 }, 2 },      // "HP" leaves
        { "det", 2, { 60, 55 }, 6 },      // "LINK" label
        { "det", 7, { 50, 130 }, 0 },     // plate wraps past "Link + HP + Band"
        { "det", 0, { 50, 90 }, 0 },      // gap
        { "det", 0, { 100, 130 }, 0 },    // right edge of the plate, excluded
        { "det", 0, { 50, 142 }, 0 },     // bottom edge of the plate, excluded
        { "det", 0, { 50, 141.9f }, 1 },  // just inside
        { "det", 0, { 3.5f, 130 }, 0 },   // left of the plate
        // HP flag in bit 0, distortion 2 or 3 in the upper part.
        { "audio", 5, { 12, 55 }, 1 },    // "DIST 3" again clears it: "HP"
        { "audio", 5, { 12, 33 }, 3 },    // "DIST 2" instead: "Dist 2 + HP"
        { "audio", 4, { 12, 11 }, 5 },    // "HP" joins "Dist 3"
        { "audio", 3, { 12, 11 }, 2 },    // "HP" leaves "Dist 2 + HP"
        { "audio", 0, { 40, 55 }, 4 },    // "DIST 3" label
        { "audio", 5, { 40, 130 }, 0 },   // plate wraps from "Dist 3 + HP"
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.suffix) + " from " + juce::String (c.before) + " at " + c.at.toString());
        setPlain (c.suffix, (float) c.before);
        click (c.suffix, c.at);
        EXPECT_EQ (choice (c.suffix), c.after);
    }
}

TEST_F (LedGroupTest, LedsShowTheChoiceByMode)
{
    using namespace zbui;
    const std::vector<juce::Colour> ratioColours { kGreen, kGreen, kGreen, kGreen, kYellow, kYellow, kRed, kRed };
    const std::vector<juce::Colour> triple { kGreen, kYellow, kRed };

    setPlain ("ratio", 4);
    click ("ratio", { 50, 33 });
    EXPECT_EQ (litLeds ("ratio", kRatioLeds, ratioColours),
               (std::vector<bool> { false, true, false, false, false, false, false, false }));
    setPlain ("ratio", 7);
    EXPECT_EQ (litLeds ("ratio", kRatioLeds, ratioColours),
               (std::vector<bool> { false, false, false, false, false, false, false, true }));

    struct Case
    {
        const char* suffix;
        int value;
        std::vector<bool> lit;
    };
    const Case cases[] { { "det", 0, { false, false, false } }, { "det", 3, { true, true, false } },
                         { "det", 5, { true, false, true } },   { "audio", 1, { true, false, false } },
                         { "audio", 2, { false, true, false } }, { "audio", 3, { true, true, false } },
                         { "audio", 4, { false, false, true } }, { "audio", 5, { true, false, true } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.suffix) + " " + juce::String (c.value));
        setPlain (c.suffix, (float) c.value);
        EXPECT_EQ (litLeds (c.suffix, kColumnLeds, triple), c.lit);
    }
}

TEST_F (LedGroupTest, LabelsAndPlateAreDrawn)
{
    const auto image = render (detGroup());

    // Label boxes start 24 pixels into each 22-high cell.
    for (int row = 0; row < 3; ++row)
        EXPECT_GT (inkedPixels (image, { 24, row * 22, 80, 22 }), 20) << "row " << row;
    EXPECT_EQ (inkedPixels (image, { 0, 70, 104, 46 }), 0); // the empty space above the plate

    // The plate (4, 118, 96, 24), its shadow 2 lower, and the title inside.
    EXPECT_TRUE (near (image.getPixelAt (8, 119), juce::Colour (0xff45474e), 4));
    EXPECT_TRUE (near (image.getPixelAt (8, 140), juce::Colour (0xff15161a), 4));
    EXPECT_EQ (image.getPixelAt (50, 116).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (50, 143).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (2, 130).getAlpha(), 0);

    EXPECT_GT (brightPixels (image, { 10, 120, 84, 20 }), 20); // "DETECTOR" on the plate
}

TEST_F (LedGroupTest, EachClickIsOneGesture)
{
    GestureCounter counter;
    param ("ratio").addListener (&counter);

    click ("ratio", { 12, 33 });   // an LED
    click ("ratio", { 50, 130 });  // the plate
    click ("ratio", { 50, 100 });  // the gap: no gesture

    param ("ratio").removeListener (&counter);
    EXPECT_EQ (counter.begins, 2);
    EXPECT_EQ (counter.ends, 2);
}

TEST_F (LedGroupTest, DisabledSelectorIgnoresClicksButShowsTheChoice)
{
    using namespace zbui;
    setPlain ("ratio", 2);
    panel.setLocked (juce::CharPointer_UTF8 ("Traccia mono: lavora solo l'unità A"));

    click ("ratio", { 12, 77 });
    click ("ratio", { 50, 130 });
    EXPECT_EQ (choice ("ratio"), 2);
    EXPECT_TRUE (near (ledBody (render (ratioGroup()), kRatioLeds[2]), kGreen));

    // A selector switched off on its own behaves the same.
    panel.setLocked ({});
    detGroup().setEnabled (false);
    click ("det", { 12, 11 });
    EXPECT_EQ (choice ("det"), 0);
}
