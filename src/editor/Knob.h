#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// A panel knob that also works from the keyboard: the arrow keys step it (finely with Shift), Page
// Up and Page Down by ten steps, Home and End to its ends; Return or a Ctrl-click opens a field over
// the knob for an exact value, which Return applies and Escape drops. Its tooltip keeps quiet while
// the value pop-up or the field is showing, and a pop-up coming up sends any tooltip away, so
// neither is ever covered.
class Knob : public juce::Slider
{
public:
    Knob();
    ~Knob() override;

    // The parameter the knob is bound to, whose own text conversion reads typed values.
    void setParameter (juce::RangedAudioParameter* boundParameter) { parameter = boundParameter; }

    // A typed value as the knob's plain value: a decimal number (a comma counts as the point, a
    // trailing "%" is allowed), read by the parameter's own conversion and clamped to its range.
    // Nothing for anything else.
    std::optional<double> valueFromText (const juce::String& text) const;

    // Opens the value field, filled with the parameter's text of the current value.
    void showValueEntry();
    bool isShowingValueEntry() const { return entry.isVisible(); }
    juce::TextEditor& getValueEntry() { return entry; }

    bool keyPressed (const juce::KeyPress&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    juce::String getTooltip() override;
    void resized() override;

private:
    void closeValueEntry (bool apply);
    void setAsGesture (double newValue);

    juce::RangedAudioParameter* parameter = nullptr;
    juce::TextEditor entry;
    bool openedByClick = false; // a Ctrl-click opened the field: its drag and release are not the knob's
    std::optional<juce::Point<float>> lastMove; // where the mouse last moved over the knob

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
