#include "editor/LedGroup.h"

#include "editor/Style.h"
#include "processor/ParameterGesture.h"

using namespace zbui;

LedGroup::LedGroup (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                    const juce::String& titleText, std::vector<Led> ledList, Mode selectorMode, int numColumns)
    : parameter (state.getParameter (parameterID)),
      title (titleText),
      leds (std::move (ledList)),
      mode (selectorMode),
      columns (juce::jmax (numColumns, 1)),
      numChoices ((int) parameter->getNormalisableRange().end + 1)
{
    setWantsKeyboardFocus (true);
}

void LedGroup::setValue (int v)
{
    v = juce::jlimit (0, numChoices - 1, v);
    zbparams::setAsGesture (*parameter, parameter->convertTo0to1 ((float) v));
    repaint();
}

int LedGroup::currentChoice() const
{
    return juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue()));
}

bool LedGroup::isLit (int led, int v) const
{
    switch (mode)
    {
        case Mode::oneOf:
            return led == v;
        case Mode::bits:
            return (v & (1 << led)) != 0;
        case Mode::flagPlusOne:
            // Written for the three-LED row: flag, first and second selection.
            if (led == 0)
                return (v & 1) != 0;
            return led == 1 ? (v == 2 || v == 3) : v >= 4;
    }
    return false;
}

int LedGroup::rows() const
{
    return ((int) leds.size() + columns - 1) / columns;
}

float LedGroup::cellHeight() const
{
    // The bottom 32 pixels belong to the title plate; rows never grow beyond 22.
    const auto h = (float) getHeight();
    return juce::jmin ((h - juce::jmin (h, 32.0f)) / (float) juce::jmax (rows(), 1), 22.0f);
}

juce::Rectangle<float> LedGroup::cell (int led) const
{
    const auto cellWidth = (float) getWidth() / (float) columns;
    const auto height = cellHeight();
    return { (float) (led / rows()) * cellWidth, (float) (led % rows()) * height, cellWidth, height };
}

juce::Rectangle<float> LedGroup::plate() const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto t = juce::jmin (h, 28.0f);
    return { 4.0f, h - t + 2.0f, juce::jmax (w - 8.0f, 0.0f), juce::jmax (t - 4.0f, 0.0f) };
}

bool LedGroup::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled() || key.getModifiers().isAnyModifierKeyDown())
        return false;

    const int v = currentChoice();
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        setValue (v + 1);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        setValue (v - 1);
    else if (code == juce::KeyPress::spaceKey || code == juce::KeyPress::returnKey)
        setValue ((v + 1) % numChoices);
    else
        return false;

    return true;
}

void LedGroup::mouseDown (const juce::MouseEvent& e)
{
    // A locked unit disables its panel, and with it every selector.
    if (! isEnabled())
        return;

    const int v = currentChoice();
    const auto p = e.position;

    if (plate().contains (p))
    {
        setValue ((v + 1) % numChoices);
        return;
    }

    for (int i = 0; i < (int) leds.size(); ++i)
    {
        if (! cell (i).contains (p))
            continue;

        switch (mode)
        {
            case Mode::oneOf:
                setValue (i);
                break;
            case Mode::bits:
                setValue (v ^ (1 << i));
                break;
            case Mode::flagPlusOne:
                // LED 0 toggles the flag; another LED selects its entry, or clears it when already chosen.
                setValue (i == 0 ? (v ^ 1) : (v & 1) | (v / 2 == i ? 0 : 2 * i));
                break;
        }
        return;
    }
}

void LedGroup::paint (juce::Graphics& g)
{
    const int v = currentChoice();
    const auto labelFont = uiFont (12.0f, true);

    for (int i = 0; i < (int) leds.size(); ++i)
    {
        const auto c = cell (i);
        drawLed (g, { c.getX() + 7.0f, c.getCentreY() - 5.0f, 10.0f, 10.0f }, leds[(size_t) i].colour, isLit (i, v));

        g.setColour (kInk);
        g.setFont (labelFont);
        g.drawText (leds[(size_t) i].label,
                    juce::Rectangle<float> (c.getX() + 24.0f, c.getY(), juce::jmax (c.getWidth() - 24.0f, 0.0f),
                                            c.getHeight()),
                    juce::Justification::centredLeft, true);
    }

    const auto r = plate();

    g.setColour (juce::Colour (0x80000000));
    g.fillRoundedRectangle (r.translated (0.0f, 2.0f), 4.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff45474e), 0.0f, r.getY(), juce::Colour (0xff15161a), 0.0f,
                                             r.getBottom(), false));
    g.fillRoundedRectangle (r, 4.0f);

    g.setColour (juce::Colour (0xff050506));
    g.drawRoundedRectangle (r, 4.0f, 1.0f);

    g.setColour (kInk);
    g.setFont (labelFont);
    g.drawText (title, r, juce::Justification::centred, true);
}
