#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// A hardware push-selector: labelled LEDs above a title plate, bound to one choice parameter.
// Clicking an LED changes the choice, clicking the plate steps through all choices; the LEDs
// show the parameter's value as it is at each paint.
class LedGroup : public juce::Component
{
public:
    struct Led
    {
        juce::String label;
        juce::Colour colour;
    };

    // How LED i relates to the choice index v.
    enum class Mode
    {
        oneOf = 0,      // one LED per choice
        bits = 1,       // LED i is bit i of v
        flagPlusOne = 2 // LED 0 is bit 0; LED i >= 1 selects i in the upper part (v / 2)
    };

    LedGroup (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, const juce::String& title,
              std::vector<Led> leds, Mode mode, int columns);

    // Sets the choice (clamped) as one complete host gesture.
    void setValue (int v);

    // Arrows step through the choices, Space and Return step on as a click on the title plate does.
    bool keyPressed (const juce::KeyPress&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    int currentChoice() const;
    bool isLit (int led, int v) const;
    int rows() const;
    float cellHeight() const;
    juce::Rectangle<float> cell (int led) const;
    juce::Rectangle<float> plate() const;

    juce::RangedAudioParameter* parameter;
    juce::String title;
    std::vector<Led> leds;
    Mode mode;
    int columns;
    int numChoices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LedGroup)
};
