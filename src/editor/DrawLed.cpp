#include "editor/Style.h"

namespace zbui
{
void drawLed (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool lit)
{
    if (lit)
    {
        g.setColour (colour.withAlpha ((juce::uint8) 0x47));
        g.fillEllipse (area.expanded (3.5f));

        g.setColour (colour);
        g.fillEllipse (area);

        // Both insets of the highlight follow the width, so it stays round on a round LED.
        const auto inset = 0.3f * area.getWidth();
        g.setColour (juce::Colour (0x8cffffff));
        g.fillEllipse (area.getX() + inset - 1.0f, area.getY() + inset - 1.0f,
                       juce::jmax (area.getWidth() - 2.0f * inset, 0.0f),
                       juce::jmax (area.getHeight() - 2.0f * inset, 0.0f));
        return;
    }

    g.setColour (colour.darker (2.6f).withSaturation (0.6f));
    g.fillEllipse (area);

    g.setColour (juce::Colour (0x99000000));
    g.drawEllipse (area, 1.0f);
}
} // namespace zbui
