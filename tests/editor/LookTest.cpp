#include "Rendering.h"

#include "editor/Style.h"
#include "editor/ZBLook.h"

#include <gtest/gtest.h>

using namespace editortest;
using namespace zbui;

namespace
{
float capitalHeight (const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, "H", 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    return outline.getBounds().getHeight();
}
} // namespace

TEST (EditorFonts, HelpersUseTheEmbeddedFaces)
{
    EXPECT_EQ (uiFont (12.5f, false).getTypefacePtr()->getName(), "Lato");
    EXPECT_EQ (uiFont (12.5f, false).getTypefacePtr()->getStyle(), "Regular");
    EXPECT_EQ (uiFont (12.5f, true).getTypefacePtr()->getStyle(), "Bold");

    const auto title = titleFont (40.0f);
    EXPECT_EQ (title.getTypefacePtr()->getName(), "TeX Gyre Adventor");
    EXPECT_EQ (title.getTypefacePtr()->getStyle(), "Bold Italic");

    // Every caller gets the same title size whatever height it asks for.
    for (const float asked : { 10.0f, 72.0f })
        EXPECT_FLOAT_EQ (titleFont (asked).getHeight(), title.getHeight());
}

TEST (EditorFonts, TextsKeepTheSizeOfTheDesign)
{
    // Capitals as tall as the designed face's: 708 / 1366 of the font height.
    for (const float height : { 9.5f, 12.0f, 17.0f })
        EXPECT_NEAR (capitalHeight (uiFont (height, true)), 0.518f * height, 0.04f * height) << height;

    // The tightest boxes of the panel and the window title fit their texts without an ellipsis.
    struct Case
    {
        const char* text;
        juce::Font font;
        float box;
    };
    const Case cases[] { { "10 OPTO", uiFont (12.0f, true), 47.0f },  // ratio label: half of 142, less the LED
                         { "REDLINE", uiFont (10.5f, true), 46.0f },  // half of the distortion area
                         { "50ms - 3.5s / opto 20s", uiFont (9.5f, false), 136.0f },
                         { "30", uiFont (11.0f, true), 23.6f },
                         { "KQ-", titleFont (40.0f), 64.0f } };       // ends where "ZERBANE" begins
    for (const auto& c : cases)
        EXPECT_LE (c.font.getStringWidthFloat (c.text), c.box) << c.text;
}

TEST (EditorFonts, FrameworkDefaultFontsResolveToTheEmbeddedFaces)
{
    ZBLook look;

    // What menus, dialogs, tooltips and value pop-ups draw with.
    EXPECT_EQ (juce::Font (15.0f, juce::Font::bold).getTypefacePtr(), uiFont (15.0f, true).getTypefacePtr());
    EXPECT_EQ (juce::Font (13.0f).getTypefacePtr(), uiFont (13.0f, false).getTypefacePtr());
    EXPECT_EQ (juce::Font ("Lato", 12.0f, juce::Font::bold).getTypefacePtr(), uiFont (12.0f, true).getTypefacePtr());
    EXPECT_EQ (juce::Font ("TeX Gyre Adventor", 40.0f, juce::Font::bold | juce::Font::italic).getTypefacePtr(),
               titleFont (40.0f).getTypefacePtr());

    juce::Image image (juce::Image::ARGB, 120, 30, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (15.0f, juce::Font::bold));
        g.drawText ("Salva suono", image.getBounds(), juce::Justification::centred, false);
    }
    EXPECT_GT (inkedPixels (image, image.getBounds()), 100);
}

TEST (DrawLed, LitHasGlowBodyAndHighlightUnlitIsDarkAndDesaturated)
{
    struct Case
    {
        juce::Colour colour;
        juce::Colour unlitBody; // darkened by 2.6, then saturation 0.6
        juce::Colour litCentre; // the body under the white highlight
    };
    const Case cases[] { { kGreen, juce::Colour (28, 70, 39), juce::Colour (168, 255, 190) },
                         { kYellow, juce::Colour (70, 61, 28), juce::Colour (255, 235, 166) },
                         { kRed, juce::Colour (70, 30, 28), juce::Colour (255, 167, 161) },
                         { kAccent, juce::Colour (70, 28, 45), juce::Colour (255, 168, 204) } };

    for (const auto& c : cases)
    {
        for (const bool lit : { true, false })
        {
            SCOPED_TRACE (c.colour.toDisplayString (true) + (lit ? " lit" : " unlit"));

            juce::Image image (juce::Image::ARGB, 40, 40, true);
            {
                juce::Graphics g (image);
                drawLed (g, { 15.0f, 15.0f, 10.0f, 10.0f }, c.colour, lit);
            }

            EXPECT_TRUE (near (ledBody (image, { 20.0f, 20.0f }), lit ? c.colour : c.unlitBody));
            if (lit)
            {
                EXPECT_TRUE (near (image.getPixelAt (19, 19), c.litCentre));
            }

            // The glow reaches 3.5 pixels beyond the body, a 17 x 17 square for a 10 x 10 LED.
            const auto glow = image.getPixelAt (20, 12);
            EXPECT_EQ (glow.getAlpha() > 0, lit);
            if (lit)
            {
                EXPECT_NEAR (glow.getAlpha(), 0x47, 2);
                EXPECT_TRUE (near (glow, c.colour));
            }
            EXPECT_EQ (image.getPixelAt (20, 10).getAlpha(), 0);
            EXPECT_EQ (image.getPixelAt (10, 20).getAlpha(), 0);
        }
    }
}

TEST (ZBLookKnob, PointerIsWhiteWhenEnabledAndDimWhenDisabledDotStaysAccent)
{
    ZBLook look;
    juce::Component parent;
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    parent.setLookAndFeel (&look);
    parent.addAndMakeVisible (knob);
    knob.setBounds (0, 0, 136, 146);
    knob.setRange (0.0, 10.5);
    knob.setRotaryParameters (1.17f * juce::MathConstants<float>::pi, 2.83f * juce::MathConstants<float>::pi, true);
    knob.setValue (5.25); // half-way: the pointer stands straight up

    // Centre (68, 73), body radius 44: the pointer runs up to y 31, the dot is centred at y 38.
    const auto probe = [&] (juce::Point<int> p) { return render (knob).getPixelAt (p.x, p.y); };
    const juce::Point<int> onPointer { 68, 46 }, onDot { 68, 38 };

    EXPECT_TRUE (near (probe (onPointer), juce::Colours::white));
    EXPECT_TRUE (near (probe (onDot), kAccent));

    knob.setEnabled (false);
    EXPECT_TRUE (near (probe (onPointer), kInkDim));
    EXPECT_TRUE (near (probe (onDot), kAccent));

    knob.setEnabled (true);
    parent.setEnabled (false);
    EXPECT_TRUE (near (probe (onPointer), kInkDim));

    parent.setLookAndFeel (nullptr);
}

TEST (ZBLookButton, ToggledOutlineIsAccentAndWinsOverHighlight)
{
    ZBLook look;
    juce::TextButton button ("STEREO LINK");
    button.setBounds (0, 0, 120, 32);

    struct Case
    {
        bool toggled, highlighted;
        juce::Colour outline;
        int coverage; // alpha of the outer half of the top edge: 0.8 for a 1.6 line, 0.5 for 1.0
    };
    const Case cases[] { { true, true, kAccent, 204 },
                         { true, false, kAccent, 204 },
                         { false, true, juce::Colour (0xff6a6d75), 128 },
                         { false, false, juce::Colour (0xff050506), 128 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.toggled) + " " + juce::String ((int) c.highlighted));
        button.setToggleState (c.toggled, juce::dontSendNotification);

        juce::Image image (juce::Image::ARGB, 120, 32, true);
        {
            juce::Graphics g (image);
            look.drawButtonBackground (g, button, juce::Colours::grey, c.highlighted, false);
        }
        const auto edge = image.getPixelAt (60, 0);
        EXPECT_TRUE (near (edge, c.outline, 3));
        EXPECT_NEAR (edge.getAlpha(), c.coverage, 6);
    }
}

TEST (ZBLookButton, TextIsDrawnInBrightAccentWhenToggled)
{
    ZBLook look;
    juce::TextButton button ("IN");
    button.setBounds (0, 0, 48, 30);

    for (const bool toggled : { true, false })
    {
        button.setToggleState (toggled, juce::dontSendNotification);
        juce::Image image (juce::Image::ARGB, 48, 30, true);
        {
            juce::Graphics g (image);
            look.drawButtonText (g, button, false, false);
        }

        // The most opaque pixel of the text shows its colour.
        juce::Colour strongest;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 48; ++x)
                if (image.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
                    strongest = image.getPixelAt (x, y);

        EXPECT_EQ (strongest.getAlpha(), 255);
        EXPECT_TRUE (near (strongest, toggled ? juce::Colour (0xffff75ae) : kInk));
    }
}
