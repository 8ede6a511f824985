#pragma once

#include "editor/KQStudioLogo.h"
#include "editor/UnitPanel.h"
#include "editor/ZBLook.h"
#include "presets/SoundButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class ZBProcessor;

// The plug-in window, designed at 1170 x 594: a header with the title, the factory-program box with
// the sound button docked to it, the program's description, the copy buttons, the stereo-link
// switch, the cables box and the maker's logo, above the panels of unit A and unit B. Everything
// lives on one surface at the design size that is scaled as a whole: by the user's zoom (the
// header's right-click menu) or by a host resizing the window within the same aspect. A 33 ms
// timer keeps it in step with the processor; it changes settings only through the parameters and
// the processor's own operations.
class ZBEditor : public juce::AudioProcessorEditor,
                 private juce::Timer,
                 private juce::FocusChangeListener
{
public:
    explicit ZBEditor (ZBProcessor&);
    ~ZBEditor() override;

    // Shows the processor's current factory program in the box and its description below it.
    void refreshPresetBox();

    // Sets the zoom (one of the steps, in percent) and remembers it for later windows.
    void setZoom (int percent);
    int getZoom() const noexcept { return zoom; }

    // Returns the window to its zoom's size; for an application whose frame changed around it.
    void fitZoom();

    // The zoom menu, shown on a right-click of the header; the hosting application's own items follow.
    juce::PopupMenu buildMenu();

    // Items the hosting application adds to the window's menu (the Standalone's audio settings);
    // empty in a plug-in host.
    static std::function<void (juce::PopupMenu&)>& applicationMenuItems();

    static constexpr int designWidth = 1170;
    static constexpr int designHeight = 594;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    void programChosen();
    bool trackIsStereo() const;
    void layOut();
    void globalFocusChanged (juce::Component*) override;

    // Destroyed in reverse order: the attachments go before the controls they serve, and the
    // look goes last, after every component that draws through it.
    ZBProcessor& processor;
    ZBLook look;
    juce::Component surface; // the design-size surface all controls sit on
    int zoom = 100;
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
    juce::TooltipWindow tooltips { &surface };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZBEditor)
};
