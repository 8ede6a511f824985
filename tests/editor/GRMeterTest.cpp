#include "Rendering.h"

#include "editor/GRMeter.h"
#include "editor/Style.h"

#include <gtest/gtest.h>

using namespace editortest;
using namespace zbui;

namespace
{
// The panel's meter is 236 x 52: cells 23.6 wide, LEDs centred at y 23, labels from y 32.
constexpr float kCellWidth = 23.6f;
const juce::Colour kStepColours[] { kGreen, kGreen, kGreen, kGreen, kGreen, kYellow, kYellow, kYellow, kRed, kRed };

std::vector<bool> litLeds (GRMeter& meter)
{
    const auto image = render (meter);
    std::vector<bool> lit;
    for (int i = 0; i < 10; ++i)
        lit.push_back (near (ledBody (image, { ((float) i + 0.5f) * kCellWidth, 23.0f }), kStepColours[i]));
    return lit;
}
} // namespace

TEST (GRMeter, LightsEachStepFromAQuarterDbBelowIt)
{
    GRMeter meter;
    meter.setBounds (0, 0, 236, 52);

    struct Case
    {
        float value;
        std::vector<bool> lit; // steps 1 2 3 4 6 8 10 14 20 30 dB
    };
    const Case cases[] {
        { 0.0f, { false, false, false, false, false, false, false, false, false, false } },
        { 0.74f, { false, false, false, false, false, false, false, false, false, false } },
        { 0.75f, { true, false, false, false, false, false, false, false, false, false } },
        { 5.9f, { true, true, true, true, true, false, false, false, false, false } },
        { 29.7f, { true, true, true, true, true, true, true, true, true, false } },
        { 29.75f, { true, true, true, true, true, true, true, true, true, true } },
        { 45.0f, { true, true, true, true, true, true, true, true, true, true } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        meter.value = c.value;
        EXPECT_EQ (litLeds (meter), c.lit);
    }
}

TEST (GRMeter, DrawsTitleAndStepLabelsAndNoBackground)
{
    GRMeter meter;
    meter.setBounds (0, 0, 236, 52);
    const auto image = render (meter);

    EXPECT_GT (inkedPixels (image, { 0, 0, 236, 13 }), 100); // "GAIN REDUCTION  dB"
    EXPECT_EQ (inkedPixels (image, { 0, 13, 236, 3 }), 0);   // LEDs start at y 17

    for (int i = 0; i < 10; ++i)
    {
        const auto cell = juce::Rectangle<float> ((float) i * kCellWidth, 32.0f, kCellWidth, 20.0f).toNearestInt();
        EXPECT_GT (inkedPixels (image, cell), 5) << "label " << i;
    }
    EXPECT_EQ (inkedPixels (image, { 0, 30, 236, 2 }), 0); // between the unlit LEDs and the labels
    EXPECT_EQ (inkedPixels (image, { 0, 16, 5, 14 }), 0);  // left of the first LED (5.8 .. 17.8)
}
