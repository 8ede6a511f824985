#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

// Headless helpers for the editor tests: paint components into images, probe pixels, click.
namespace editortest
{
// Paints `c` and its children into a transparent image of its size.
inline juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (c.getWidth(), 1), juce::jmax (c.getHeight(), 1), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

// Largest difference of red, green and blue (alpha ignored).
inline int rgbDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()));
}

inline bool near (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    return rgbDistance (actual, expected) <= tolerance;
}

// A pixel on an LED's body, clear of its highlight spot (which sits up and left of the centre).
inline juce::Colour ledBody (const juce::Image& image, juce::Point<float> centre)
{
    return image.getPixelAt (juce::roundToInt (centre.x) + 2, juce::roundToInt (centre.y) + 2);
}

// Pixels inside `area` for which `test` holds.
template <typename Test>
int countPixels (const juce::Image& image, juce::Rectangle<int> area, Test&& test)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += test (image.getPixelAt (x, y)) ? 1 : 0;
    return count;
}

// Pixels that something was drawn on (transparent images only).
inline int inkedPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    return countPixels (image, area, [] (juce::Colour c) { return c.getAlpha() > 0; });
}

inline int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    return countPixels (image, area, [&] (juce::Colour c) { return near (c, colour, tolerance); });
}

// Text on the dark face: pixels well above the face's brightness.
inline int brightPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    return countPixels (image, area, [] (juce::Colour c) { return c.getBrightness() > 0.35f; });
}

inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position,
                                 juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             mods,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &c,
             &c,
             now,
             position,
             now,
             1,
             false };
}

// Stands in for a component's cached image to record what gets repainted: the whole component
// (invalidateAll) or areas of it, children's repaints included.
struct RepaintRecorder : juce::CachedComponentImage
{
    int wholeRepaints = 0;
    std::vector<juce::Rectangle<int>> areas;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++wholeRepaints;
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return false;
    }
    void releaseResources() override {}

    bool repainted (juce::Rectangle<int> area) const
    {
        return std::find (areas.begin(), areas.end(), area) != areas.end();
    }

    void clear()
    {
        wholeRepaints = 0;
        areas.clear();
    }
};
} // namespace editortest
