#include "editor/GRMeter.h"

#include "editor/Style.h"

#include <array>

using namespace zbui;

namespace
{
struct MeterStep
{
    int dB;
    const juce::Colour& colour;
};

const std::array<MeterStep, 10> kMeterSteps { { { 1, kGreen },
                                                 { 2, kGreen },
                                                 { 3, kGreen },
                                                 { 4, kGreen },
                                                 { 6, kGreen },
                                                 { 8, kYellow },
                                                 { 10, kYellow },
                                                 { 14, kYellow },
                                                 { 20, kRed },
                                                 { 30, kRed } } };

// An LED lights a quarter dB before its step, so a steady 5.8 dB already shows the 6.
constexpr float kLightAhead = 0.25f;
} // namespace

GRMeter::~GRMeter() = default;

void GRMeter::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto t = juce::jmin (h, 13.0f);

    g.setColour (kInkDim);
    g.setFont (uiFont (10.5f, true));
    g.drawText ("GAIN REDUCTION  dB", juce::Rectangle<float> (0.0f, 0.0f, w, t), juce::Justification::centredLeft, true);

    const auto cellWidth = w / (float) kMeterSteps.size();
    const auto labelFont = uiFont (11.0f, true);

    for (size_t i = 0; i < kMeterSteps.size(); ++i)
    {
        const auto& step = kMeterSteps[i];
        const auto x = (float) i * cellWidth;

        drawLed (g, { x + cellWidth / 2.0f - 6.0f, t + 4.0f, 12.0f, 12.0f }, step.colour,
                 value >= (float) step.dB - kLightAhead);

        g.setColour (kInk);
        g.setFont (labelFont);
        g.drawText (juce::String (step.dB), juce::Rectangle<float> (x, t + 19.0f, cellWidth, juce::jmax (h - t - 19.0f, 0.0f)),
                    juce::Justification::centredTop, true);
    }
}
