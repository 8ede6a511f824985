#include "editor/ZBLook.h"

#include "editor/Style.h"

#include <cmath>

using namespace zbui;

namespace
{
// Angle 0 points straight up and angles grow clockwise, as the slider's rotary angles do.
juce::Point<float> polar (juce::Point<float> centre, float angle, float radius)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

void drawRadial (juce::Graphics& g, juce::Point<float> centre, float angle, float from, float to, float thickness)
{
    g.drawLine ({ polar (centre, angle, from), polar (centre, angle, to) }, thickness);
}

void drawScaleMark (juce::Graphics& g, juce::Point<float> centre, float angle, float radius, bool major)
{
    g.setColour (major ? kInk : kInkDim);
    drawRadial (g, centre, angle, radius + 4.0f, radius + (major ? 10.0f : 7.0f), major ? 1.6f : 1.0f);
}

void drawLabelAt (juce::Graphics& g, const juce::String& text, juce::Point<float> anchor, float width, float height)
{
    g.drawText (text, juce::Rectangle<float> (width, height).withCentre (anchor), juce::Justification::centred, true);
}

// The mix knob: ten steps from DRY over 50 to WET.
void drawPercentScale (juce::Graphics& g, juce::Point<float> centre, float radius, float start, float end)
{
    for (int i = 0; i <= 10; ++i)
        drawScaleMark (g, centre, start + (float) i / 10.0f * (end - start), radius, i % 5 == 0);

    const auto labelRadius = radius + 18.0f;
    g.setColour (kInk);
    g.setFont (uiFont (11.0f, true));
    drawLabelAt (g, "DRY", polar (centre, start, labelRadius) + juce::Point<float> (-6.0f, 6.0f), 30.0f, 14.0f);
    drawLabelAt (g, "50", { centre.x, centre.y - labelRadius }, 30.0f, 14.0f);
    drawLabelAt (g, "WET", polar (centre, end, labelRadius) + juce::Point<float> (6.0f, 6.0f), 30.0f, 14.0f);
}

// The 0 to 10.5 knobs: half-step marks, numbered on the whole values up to 10.
void drawNumberedScale (juce::Graphics& g, juce::Point<float> centre, float radius, float start, float end,
                        float maximum)
{
    for (int i = 0; i <= 21; ++i)
    {
        const auto angle = start + (0.5f * (float) i / maximum) * (end - start);
        const bool major = i % 2 == 0;
        drawScaleMark (g, centre, angle, radius, major);

        if (major)
        {
            const int number = i / 2;
            g.setFont (uiFont (number == 10 ? 11.5f : 12.5f, true));
            drawLabelAt (g, juce::String (number), polar (centre, angle, radius + 19.0f), 22.0f, 14.0f);
        }
    }
}

void drawKnobBody (juce::Graphics& g, juce::Point<float> centre, float radius, float angle, bool enabled)
{
    const auto cx = centre.x, cy = centre.y;

    g.setColour (juce::Colour (0x8c000000));
    g.fillEllipse (juce::Rectangle<float> (2.0f * radius + 8.0f, 2.0f * radius + 8.0f).withCentre ({ cx, cy + 4.0f }));

    const auto body = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3b3d43), cx, cy - radius,
                                             juce::Colour (0xff09090a), cx, cy + radius, false));
    g.fillEllipse (body);

    // The knurling stays put while the knob turns.
    g.setColour (juce::Colour (0xff050506));
    for (int k = 0; k < 60; ++k)
        drawRadial (g, centre, (float) k * juce::MathConstants<float>::twoPi / 60.0f, radius - 4.0f, radius, 1.0f);

    const auto capRadius = 0.78f * radius;
    const auto cap = juce::Rectangle<float> (2.0f * capRadius, 2.0f * capRadius).withCentre (centre);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4a4c53), cx - 0.5f * capRadius, cy - capRadius,
                                             juce::Colour (0xff121316), cx + 0.4f * capRadius, cy + capRadius, true));
    g.fillEllipse (cap);

    g.setColour (juce::Colour (0x12ffffff));
    g.drawEllipse (cap.getX() + 1.0f, cap.getY() + 1.0f, juce::jmax (cap.getWidth() - 2.0f, 0.0f),
                   juce::jmax (cap.getHeight() - 2.0f, 0.0f), 1.2f);

    g.setColour (enabled ? juce::Colours::white : kInkDim);
    drawRadial (g, centre, angle, 0.25f * capRadius, radius - 2.0f, 3.6f);

    g.setColour (kAccent);
    g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (polar (centre, angle, radius - 9.0f)));
}
} // namespace

ZBLook::ZBLook()
{
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff111215));
    setColour (juce::ComboBox::textColourId, kInk);
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff3a3c43));
    setColour (juce::ComboBox::arrowColourId, kAccent);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff17181b));
    setColour (juce::PopupMenu::textColourId, kInk);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, kAccent.withAlpha ((juce::uint8) 0xcc));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xff111215));
    setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xff111215));
    setColour (juce::BubbleComponent::outlineColourId, kAccent);
    setColour (juce::TextButton::textColourOffId, kInk);
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);

    // Menus, dialogs and value pop-ups take their fonts from the framework's default look.
    serveEmbeddedFonts();
}

ZBLook::~ZBLook() = default;

void ZBLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto r = button.getLocalBounds().toFloat().reduced (1.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (shouldDrawButtonAsDown ? 0xff0c0c0e : 0xff3a3c42),
                                             0.0f, r.getY(), juce::Colour (0xff0e0f11), 0.0f, r.getBottom(), false));
    g.fillRoundedRectangle (r, 4.0f);

    if (button.getToggleState())
    {
        g.setColour (kAccent);
        g.drawRoundedRectangle (r, 4.0f, 1.6f);
    }
    else
    {
        g.setColour (juce::Colour (shouldDrawButtonAsHighlighted ? 0xff6a6d75 : 0xff050506));
        g.drawRoundedRectangle (r, 4.0f, 1.0f);
    }
}

void ZBLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (button.getToggleState() ? kAccent.brighter (0.4f) : kInk);
    g.setFont (uiFont (juce::jmin (0.48f * (float) button.getHeight(), 13.0f), true));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

juce::Font ZBLook::getPopupMenuFont()
{
    return uiFont (14.0f, false);
}

void ZBLook::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0));

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (r, 4.0f, 1.0f);

    const auto ax = (float) width - 14.0f;
    const auto ay = (float) height / 2.0f;
    juce::Path arrow;
    arrow.addTriangle (ax - 5.0f, ay - 2.5f, ax + 5.0f, ay - 2.5f, ax, ay + 3.5f);
    g.setColour (kAccent);
    g.fillPath (arrow);
}

juce::Font ZBLook::getComboBoxFont (juce::ComboBox&)
{
    return uiFont (14.0f, true);
}

void ZBLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const juce::Point<float> centre ((float) x + (float) width / 2.0f, (float) y + (float) height / 2.0f);
    const auto radius = (float) juce::jmin (width, height) / 2.0f - 24.0f;

    // A maximum of exactly 50 still counts as a numbered knob.
    if (slider.getMaximum() > 50.0)
        drawPercentScale (g, centre, radius, rotaryStartAngle, rotaryEndAngle);
    else
        drawNumberedScale (g, centre, radius, rotaryStartAngle, rotaryEndAngle, (float) slider.getMaximum());

    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    drawKnobBody (g, centre, radius, angle, slider.isEnabled());
}
