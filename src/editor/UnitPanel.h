#pragma once

#include "editor/GRMeter.h"
#include "editor/Knob.h"
#include "editor/LedGroup.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class ZBProcessor;

// The front panel of one compressor unit: four big knobs, the mix knob, the "IN" switch, the
// detector, audio and ratio selectors, the gain-reduction meter, the distortion lamps and the
// LINK lamp on a rack-style face. Bound to the unit's parameters; reads only the two meter
// values the audio thread publishes.
class UnitPanel : public juce::Component
{
public:
    UnitPanel (ZBProcessor& processor, int unit);
    ~UnitPanel() override;

    // Editor timer: meter ballistics, distortion lamps, and the selectors' current choices.
    void tick();

    // Empty text unlocks; any other text disables the controls and is shown over the unit.
    void setLocked (const juce::String& text);

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    bool linkLit = false; // LINK lamp, set by the editor

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    void setUpKnob (Knob& knob, const juce::String& parameterID, double doubleClickValue);
    void paintDistortion (juce::Graphics& g) const;

    // Members are destroyed in reverse order, so each attachment goes before its control.
    ZBProcessor& processor;
    int unit;
    std::array<Knob, 4> knobs; // input, attack, release, output
    std::array<std::unique_ptr<SliderAttachment>, 4> knobAttachments;
    Knob mixKnob;
    std::unique_ptr<SliderAttachment> mixAttachment;
    juce::TextButton onButton { "IN" };
    std::unique_ptr<ButtonAttachment> onAttachment;
    std::unique_ptr<LedGroup> detGroup, audioGroup, ratioGroup;
    GRMeter meter;
    int distState = 0;
    juce::String lockedText;
    std::array<juce::Rectangle<int>, 5> knobAreas; // input, attack, release, output, mix columns
    juce::Rectangle<int> wellArea;
    juce::Rectangle<int> distArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnitPanel)
};
