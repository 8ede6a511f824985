#pragma once

#include "editor/KQStudioLogo.h"
#include "editor/UnitPanel.h"
#include "editor/ZBLook.h"
#include "presets/SoundButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class ZBProcessor;

// The plug-in window, fixed at 1170 x 594: a header with the title, the factory-program box with
// the sound button docked to it, the program's description, the copy buttons, the stereo-link
// switch, the cables box and the maker's logo, above the panels of unit A and unit B. A 33 ms
// timer keeps it in step with the processor; it changes settings only through the parameters and
// the processor's own operations.
class ZBEditor : public juce::AudioProcessorEditor,
                 private juce::Timer
{
public:
    explicit ZBEditor (ZBProcessor&);
    ~ZBEditor() override;

    // Shows the processor's current factory program in the box and its description below it.
    void refreshPresetBox();

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

private:
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    void programChosen();
    bool trackIsStereo() const;

    // Destroyed in reverse order: the attachments go before the controls they serve, and the
    // look goes last, after every component that draws through it.
    ZBProcessor& processor;
    ZBLook look;
    UnitPanel unitA;
    UnitPanel unitB;
    juce::ComboBox programBox;
    juce::ComboBox cablesBox;
    juce::TextButton linkButton { "STEREO LINK" };
    juce::TextButton copyAtoB { "A > B" };
    juce::TextButton copyBtoA { "B > A" };
    std::unique_ptr<ButtonAttachment> linkAttachment;
    std::unique_ptr<ComboBoxAttachment> cablesAttachment;
    juce::Label descriptionLabel;
    int shownProgram = -1;
    KQStudioLogo logo { 0.86f, 0.09f, 0.028f };
    std::unique_ptr<kqpresets::Button> soundButton;

    // Shows the controls' tooltips inside this window (always in front of the other children).
    juce::TooltipWindow tooltips { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZBEditor)
};
