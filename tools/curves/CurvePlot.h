#pragma once

#include "StaticCurve.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Draws measured static curves as the manual shows them: input level across, output level up, one
// labelled line per ratio, in the plug-in's own colours and faces.
namespace zbcurves
{

struct NamedCurve
{
    juce::String name;
    juce::Colour colour;
    std::vector<CurvePoint> points;
};

// A plot of `curves` over -60 .. 0 dBFS on both axes, `scale` pixels per point of the layout.
juce::Image drawStaticCurves (const std::vector<NamedCurve>& curves, const juce::String& conditions, float scale);

} // namespace zbcurves
