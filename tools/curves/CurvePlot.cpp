#include "CurvePlot.h"

#include "editor/Style.h"

#include <algorithm>
#include <cmath>

namespace zbcurves
{
namespace
{
constexpr int kWidth = 800, kHeight = 660;
constexpr double kLowestDb = -60.0;
const juce::Rectangle<float> kPlot { 84.0f, 96.0f, 500.0f, 500.0f }; // square: 1:1 runs at 45 degrees
constexpr float kLabelGap = 17.0f;                                   // least distance between end labels

float xFor (double db) { return kPlot.getX() + kPlot.getWidth() * (float) ((db - kLowestDb) / -kLowestDb); }
float yFor (double db) { return kPlot.getBottom() - kPlot.getHeight() * (float) ((db - kLowestDb) / -kLowestDb); }

juce::String dbText (int db) { return db < 0 ? juce::String::fromUTF8 ("\xe2\x88\x92") + juce::String (-db) : juce::String (db); }

void drawGrid (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff101114));
    g.fillRoundedRectangle (kPlot.expanded (1.0f), 4.0f);

    for (int db = -60; db <= 0; db += 5)
    {
        const bool major = db % 10 == 0;
        g.setColour (major ? juce::Colour (0xff34363d) : juce::Colour (0xff23252a));
        g.drawLine (xFor (db), kPlot.getY(), xFor (db), kPlot.getBottom(), 1.0f);
        g.drawLine (kPlot.getX(), yFor (db), kPlot.getRight(), yFor (db), 1.0f);

        if (major)
        {
            g.setColour (zbui::kInkDim);
            g.setFont (zbui::uiFont (13.0f, false));
            g.drawText (dbText (db), juce::Rectangle<float> (xFor (db) - 30.0f, kPlot.getBottom() + 6.0f, 60.0f, 18.0f),
                        juce::Justification::centred);
            g.drawText (dbText (db), juce::Rectangle<float> (kPlot.getX() - 52.0f, yFor (db) - 9.0f, 44.0f, 18.0f),
                        juce::Justification::centredRight);
        }
    }

    g.setColour (zbui::kInk);
    g.setFont (zbui::uiFont (14.0f, true));
    g.drawText ("INPUT LEVEL  (dBFS, sine peak)", juce::Rectangle<float> (kPlot.getX(), kPlot.getBottom() + 28.0f, kPlot.getWidth(), 20.0f),
                juce::Justification::centred);

    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, 24.0f, kPlot.getCentreY()));
    g.drawText ("OUTPUT LEVEL  (dBFS)", juce::Rectangle<float> (24.0f - kPlot.getHeight() / 2.0f, kPlot.getCentreY() - 10.0f, kPlot.getHeight(), 20.0f),
                juce::Justification::centred);
}

juce::Path pathOf (const std::vector<CurvePoint>& points)
{
    juce::Path path;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const juce::Point<float> at (xFor (points[i].inputDb), yFor (points[i].outputDb));
        if (i == 0)
            path.startNewSubPath (at);
        else
            path.lineTo (at);
    }
    return path;
}

// Where each curve's name goes beside the plot's right edge: at the height its line ends, pushed
// down just enough that no two names overlap, in the order the lines end.
std::vector<float> labelHeights (const std::vector<NamedCurve>& curves)
{
    std::vector<size_t> order (curves.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;

    std::vector<float> ends (curves.size());
    for (size_t i = 0; i < curves.size(); ++i)
        ends[i] = yFor (curves[i].points.back().outputDb);

    std::sort (order.begin(), order.end(), [&] (size_t a, size_t b) { return ends[a] < ends[b]; });

    std::vector<float> heights (ends);
    for (size_t k = 1; k < order.size(); ++k)
        heights[order[k]] = std::max (heights[order[k]], heights[order[k - 1]] + kLabelGap);

    return heights;
}

void drawCurves (juce::Graphics& g, const std::vector<NamedCurve>& curves)
{
    // Last ratio first, so that where the lines run together below their thresholds the 1:1 line
    // shows on top; a line leaves it where its ratio starts to compress.
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (kPlot.toNearestInt());
        for (auto c = curves.rbegin(); c != curves.rend(); ++c)
        {
            g.setColour (c->colour);
            g.strokePath (pathOf (c->points), juce::PathStrokeType (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    }

    const auto heights = labelHeights (curves);
    g.setFont (zbui::uiFont (14.0f, true));

    for (size_t i = 0; i < curves.size(); ++i)
    {
        const auto& c = curves[i];
        const juce::Point<float> end (kPlot.getRight(), yFor (c.points.back().outputDb));
        const juce::Point<float> label (kPlot.getRight() + 34.0f, heights[i]);

        g.setColour (c.colour.withAlpha (0.7f));
        g.drawLine ({ end.translated (3.0f, 0.0f), label.translated (-4.0f, 0.0f) }, 1.0f);
        g.setColour (c.colour);
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (end));
        g.drawText (c.name, juce::Rectangle<float> (label.x, label.y - 9.0f, 120.0f, 18.0f), juce::Justification::centredLeft);

        const double atTop = std::round (c.points.back().outputDb * 10.0) / 10.0 + 0.0; // no "-0.0"
        const auto outAtTop = juce::String (atTop, 1).replace ("-", juce::String::fromUTF8 ("\xe2\x88\x92"));
        g.setColour (zbui::kInkDim);
        g.drawText (outAtTop + " dB", juce::Rectangle<float> (label.x + 84.0f, label.y - 9.0f, 90.0f, 18.0f), juce::Justification::centredLeft);
    }

    g.setColour (zbui::kInkDim);
    g.setFont (zbui::uiFont (12.0f, false));
    g.drawText ("out at 0 dBFS in", juce::Rectangle<float> (kPlot.getRight() + 118.0f, kPlot.getY() - 22.0f, 120.0f, 16.0f),
                juce::Justification::centredLeft);
}
} // namespace

juce::Image drawStaticCurves (const std::vector<NamedCurve>& curves, const juce::String& conditions, float scale)
{
    juce::Image image (juce::Image::RGB, juce::roundToInt (kWidth * scale), juce::roundToInt (kHeight * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));

    g.setGradientFill (juce::ColourGradient::vertical (zbui::kFaceHi, 0.0f, zbui::kFace, (float) kHeight));
    g.fillAll();

    g.setColour (zbui::kAccent);
    g.setFont (zbui::uiFont (22.0f, true));
    g.drawText ("STATIC CURVE OF EACH RATIO", juce::Rectangle<float> (24.0f, 18.0f, 750.0f, 30.0f), juce::Justification::centredLeft);
    g.setColour (zbui::kInkDim);
    g.setFont (zbui::uiFont (13.5f, false));
    g.drawText (conditions, juce::Rectangle<float> (24.0f, 50.0f, 750.0f, 20.0f), juce::Justification::centredLeft);

    drawGrid (g);
    drawCurves (g, curves);
    return image;
}

} // namespace zbcurves
