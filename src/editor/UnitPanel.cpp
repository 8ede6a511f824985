#include "editor/UnitPanel.h"

#include "editor/Style.h"
#include "processor/ParameterTable.h"
#include "processor/ZBProcessor.h"

using namespace zbui;

namespace
{
constexpr float kPi = juce::MathConstants<float>::pi;

// The knobs sweep 0.83 pi either side of straight up; the slider takes the same arc as
// non-negative angles.
constexpr float kKnobStart = 2.0f * kPi - 0.83f * kPi;
constexpr float kKnobEnd = 2.0f * kPi + 0.83f * kPi;

constexpr int kKnobDragPixels = 300;

// Gain reduction falls by this factor per editor tick (about 0.17 s at 33 ms) and rises at once.
constexpr float kMeterFall = 0.82f;

constexpr int countOf (zbparams::Kind kind)
{
    int count = 0;
    for (const auto& p : zbparams::kUnitParameters)
        count += p.kind == kind ? 1 : 0;
    return count;
}
static_assert (countOf (zbparams::Kind::knob) == 4 && countOf (zbparams::Kind::percent) == 1);

// The parameters under the panel's columns, left to right: the four knobs in table order, then the mix.
constexpr std::array<int, 5> columnParameters()
{
    std::array<int, 5> columns {};
    size_t next = 0;
    for (const auto kind : { zbparams::Kind::knob, zbparams::Kind::percent })
        for (int k = 0; k < zbparams::kNumUnitParameters; ++k)
            if (zbparams::kUnitParameters[(size_t) k].kind == kind)
                columns[next++] = k;
    return columns;
}
constexpr auto kColumnParameters = columnParameters();

const zbparams::Parameter& columnParameter (size_t column)
{
    return zbparams::kUnitParameters[(size_t) kColumnParameters[column]];
}
constexpr std::array<const char*, 5> kRangeNotes { "", "50us - 30ms", "50ms - 3.5s / opto 20s", "", "parallela" };

const juce::Colour kWell { 0xff101114 };

void drawScrew (juce::Graphics& g, juce::Point<float> p)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffb9bcc2), p.x - 4.0f, p.y - 4.0f, juce::Colour (0xff4b4e55),
                                             p.x + 5.0f, p.y + 5.0f, false));
    g.fillEllipse (juce::Rectangle<float> (12.0f, 12.0f).withCentre (p));

    g.setColour (juce::Colour (0xff222327));
    g.drawLine (p.x - 4.0f, p.y - 1.5f, p.x + 4.0f, p.y + 1.5f, 1.6f);
}

// A 30-pixel rail with its two screws 13 pixels in from the panel's outer edge, so both sides mirror.
void drawRail (juce::Graphics& g, float x, float screwX, float height)
{
    g.setColour (juce::Colour (0xff121316));
    g.fillRect (x, 4.0f, 30.0f, height - 8.0f);
    drawScrew (g, { screwX, 26.0f });
    drawScrew (g, { screwX, height - 26.0f });
}

// Knobs keep their size and sit centred in their column, below the title band.
void placeKnob (juce::Slider& knob, juce::Rectangle<int> column, int size, int height)
{
    knob.setBounds (column.getX() + (column.getWidth() - size) / 2,
                    column.getY() + (juce::jmax (column.getHeight() - 30, 0) - height) / 2 + 26, size, height);
}
} // namespace

UnitPanel::UnitPanel (ZBProcessor& p, int unitIndex) : processor (p), unit (unitIndex)
{
    const auto prefix = ZBProcessor::unitPrefix (unit);
    auto& state = processor.apvts;

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto& knob = columnParameter (i);
        setUpKnob (knobs[i], prefix + knob.id, knob.defaultValue);
        knobAttachments[i] = std::make_unique<SliderAttachment> (state, prefix + knob.id, knobs[i]);
    }

    const auto& mix = columnParameter (knobs.size());
    setUpKnob (mixKnob, prefix + mix.id, mix.defaultValue);
    mixKnob.setTooltip (juce::CharPointer_UTF8 ("Quantità di segnale compresso rispetto all'originale (compressione parallela)"));
    mixAttachment = std::make_unique<SliderAttachment> (state, prefix + mix.id, mixKnob);

    onButton.setClickingTogglesState (true);
    onButton.setTooltip (juce::CharPointer_UTF8 ("True bypass dell'unità"));
    addAndMakeVisible (onButton);
    onAttachment = std::make_unique<ButtonAttachment> (state, prefix + "on", onButton);

    using Mode = LedGroup::Mode;
    detGroup = std::make_unique<LedGroup> (
        state, prefix + "det", "DETECTOR",
        std::vector<LedGroup::Led> { { "HP", kGreen }, { "BAND EMPH", kYellow }, { "LINK", kRed } }, Mode::bits, 1);
    audioGroup = std::make_unique<LedGroup> (
        state, prefix + "audio", "AUDIO",
        std::vector<LedGroup::Led> { { "HP", kGreen }, { "DIST 2", kYellow }, { "DIST 3", kRed } }, Mode::flagPlusOne, 1);
    ratioGroup = std::make_unique<LedGroup> (state, prefix + "ratio", "RATIO",
                                             std::vector<LedGroup::Led> { { "1:1", kGreen },
                                                                          { "2:1", kGreen },
                                                                          { "3:1", kGreen },
                                                                          { "4:1", kGreen },
                                                                          { "6:1", kYellow },
                                                                          { "10 OPTO", kYellow },
                                                                          { "20:1", kRed },
                                                                          { "NUKE", kRed } },
                                             Mode::oneOf, 2);

    addAndMakeVisible (*detGroup);
    addAndMakeVisible (*audioGroup);
    addAndMakeVisible (*ratioGroup);
    addAndMakeVisible (meter);

    // Tab goes through the panel as it reads: the switch in the gutter, then left to right.
    const std::array<juce::Component*, 9> readingOrder { &onButton, &knobs[0], &knobs[1], detGroup.get(), audioGroup.get(),
                                                         ratioGroup.get(), &knobs[2], &knobs[3], &mixKnob };
    for (size_t i = 0; i < readingOrder.size(); ++i)
        readingOrder[i]->setExplicitFocusOrder ((int) i + 1);
}

UnitPanel::~UnitPanel() = default;

void UnitPanel::setUpKnob (Knob& knob, const juce::String& parameterID, double doubleClickValue)
{
    knob.setParameter (processor.apvts.getParameter (parameterID));
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setRotaryParameters (kKnobStart, kKnobEnd, true);
    knob.setPopupDisplayEnabled (true, true, this, 2000);
    knob.setDoubleClickReturnValue (true, doubleClickValue);
    knob.setMouseDragSensitivity (kKnobDragPixels);
    addAndMakeVisible (knob);
}

void UnitPanel::tick()
{
    const auto& channel = processor.channels[unit == 0 ? 0 : 1];

    const auto reading = channel.grMeter.load (std::memory_order_relaxed);
    meter.value = meter.value < reading ? reading : kMeterFall * meter.value + (1.0f - kMeterFall) * reading;
    meter.repaint();

    const int state = channel.colourLed.load (std::memory_order_relaxed);
    if (state != distState)
    {
        distState = state;
        repaint (distArea);
    }

    // The selectors read their parameters when painted: automation, link, programs and sounds
    // show within one tick.
    detGroup->repaint();
    audioGroup->repaint();
    ratioGroup->repaint();
}

void UnitPanel::setLocked (const juce::String& text)
{
    if (text == lockedText)
        return;

    lockedText = text;
    const bool enabled = text.isEmpty();

    for (auto& knob : knobs)
        knob.setEnabled (enabled);
    mixKnob.setEnabled (enabled);
    onButton.setEnabled (enabled);
    detGroup->setEnabled (enabled);
    audioGroup->setEnabled (enabled);
    ratioGroup->setEnabled (enabled);

    repaint();
}

void UnitPanel::resized()
{
    const int h = getHeight();
    onButton.setBounds (44, h - 62, 48, 30);

    // From left to right: gutter, input, attack, well, release, output, mix.
    auto work = getLocalBounds().withTrimmedLeft (40).withTrimmedRight (40);
    work.removeFromLeft (56);
    knobAreas[4] = work.removeFromRight (110);
    knobAreas[0] = work.removeFromLeft (136);
    knobAreas[1] = work.removeFromLeft (136);
    knobAreas[3] = work.removeFromRight (136);
    knobAreas[2] = work.removeFromRight (136);
    wellArea = work.reduced (6, 12);

    for (size_t i = 0; i < knobs.size(); ++i)
        placeKnob (knobs[i], knobAreas[i], 136, 146);
    placeKnob (mixKnob, knobAreas[4], 110, 110);

    auto inner = wellArea.reduced (8, 6);
    auto meterRow = inner.removeFromTop (52);
    distArea = meterRow.removeFromRight (92);
    meter.setBounds (meterRow.reduced (2, 0));

    inner.removeFromTop (8);
    detGroup->setBounds (inner.removeFromLeft (104));
    audioGroup->setBounds (inner.removeFromLeft (86));
    ratioGroup->setBounds (inner);
}

void UnitPanel::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    g.setGradientFill (juce::ColourGradient (kFaceHi, 0.0f, 0.0f, kFace, 0.0f, h, false));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);

    g.setColour (juce::Colour (0x14ffffff));
    g.drawLine (6.0f, 1.0f, w - 6.0f, 1.0f, 1.2f);

    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 6.0f, 1.2f);

    drawRail (g, 4.0f, 17.0f, h);
    drawRail (g, w - 34.0f, w - 17.0f, h);

    g.setColour (kAccent);
    g.setFont (titleFont (40.0f));
    g.drawText (unit == 0 ? "A" : "B", juce::Rectangle<int> (40, 20, 56, 50), juce::Justification::centred, true);
    g.setColour (kInkDim);
    g.setFont (uiFont (10.0f, true));
    g.drawText (unit == 0 ? "LEFT" : "RIGHT", juce::Rectangle<int> (40, 66, 56, 14), juce::Justification::centred, true);

    g.setColour (kInk);
    g.setFont (uiFont (13.5f, true));
    for (size_t i = 0; i < knobAreas.size(); ++i)
    {
        const auto& column = knobAreas[i];
        g.drawText (juce::String (columnParameter (i).name).toUpperCase(), juce::Rectangle<int> (column.getX(), column.getY() + 8, column.getWidth(), 34),
                    juce::Justification::centred, true);
    }

    g.setColour (kInkDim);
    g.setFont (uiFont (9.5f, false));
    for (size_t i = 0; i < knobAreas.size(); ++i)
    {
        const auto& column = knobAreas[i];
        g.drawText (kRangeNotes[i], juce::Rectangle<int> (column.getX(), getHeight() - 26, column.getWidth(), 14),
                    juce::Justification::centred, true);
    }

    drawLed (g, { 47.5f, 95.5f, 9.0f, 9.0f }, kAccent, linkLit);
    g.setColour (linkLit ? kAccent : kInkDim);
    g.setFont (uiFont (10.0f, true));
    g.drawText ("LINK", juce::Rectangle<int> (59, 93, 40, 14), juce::Justification::centredLeft, true);

    const auto well = wellArea.toFloat();
    g.setColour (kWell);
    g.fillRoundedRectangle (well, 6.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (well, 6.0f, 1.5f);

    paintDistortion (g);
}

void UnitPanel::paintDistortion (juce::Graphics& g) const
{
    auto area = distArea;
    const auto titleBand = area.removeFromTop (13);

    g.setColour (kInkDim);
    g.setFont (uiFont (10.5f, true));
    g.drawText ("DISTORTION", titleBand, juce::Justification::centred, true);

    const auto left = area.removeFromLeft (area.getWidth() / 2);
    const auto right = area;

    const auto lamp = [&] (juce::Rectangle<int> half, juce::Colour colour, bool lit, const char* label)
    {
        drawLed (g, juce::Rectangle<float> (12.0f, 12.0f).withCentre ({ half.toFloat().getCentreX(), (float) half.getY() + 10.0f }),
                 colour, lit);
        g.setColour (kInk);
        g.drawText (label, half.withTrimmedTop (19), juce::Justification::centredTop, true);
    };

    lamp (left, kYellow, distState > 0, ".25%");
    lamp (right, kRed, distState >= 2, "REDLINE");
}

void UnitPanel::paintOverChildren (juce::Graphics& g)
{
    if (lockedText.isEmpty())
        return;

    const auto cover = juce::Rectangle<float> (40.0f, 4.0f, (float) juce::jmax (getWidth() - 80, 0),
                                               (float) juce::jmax (getHeight() - 8, 0));
    g.setColour (kWell.withAlpha ((juce::uint8) 0xd8));
    g.fillRoundedRectangle (cover, 6.0f);

    const auto box = juce::Rectangle<float> (420.0f, 44.0f).withCentre (cover.getCentre());
    g.setColour (juce::Colour (0xff0b0b0d));
    g.fillRoundedRectangle (box, 22.0f);
    g.setColour (kAccent);
    g.drawRoundedRectangle (box, 22.0f, 1.5f);

    g.setFont (uiFont (17.0f, true));
    g.drawText (lockedText, box, juce::Justification::centred, true);
}
