#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kqpresets
{
// The "SUONI" button: its menu saves, overwrites, deletes, recalls and shows the user's sounds.
// It docks to the right end of another component (the program box), takes its width from it and
// follows it whenever that component moves, resizes, changes parent or is shown or hidden.
class Button : public juce::TextButton,
               private juce::ComponentListener
{
public:
    Button (juce::AudioProcessor& processor, const juce::String& pluginName);
    ~Button() override;

    // Docks to `anchor`, taking `width` pixels from it; an anchor deleted first is let go.
    void attachTo (juce::Component& anchor, int width);
    void update();

    void showMenu();
    void askName (const juce::String& initialName);

    // The menu for the current sound `cur` and the saved sounds `names` (already sorted).
    static juce::PopupMenu buildMenu (const juce::String& cur, const juce::StringArray& names);

    // What the shown menu calls back with: acts on the result only while this button still exists.
    std::function<void (int)> menuResultHandler (const juce::StringArray& names, const juce::String& cur);

    // Carries out menu item `id`; `names` and `cur` are as they were when the menu opened.
    void handleMenuResult (int id, const juce::StringArray& names, const juce::String& cur);

    std::function<void()> onSoundLoaded;

    // Tells the user, in a short Italian sentence, why a sound was not saved or not loaded; by default in a
    // small message window over the button.
    std::function<void (const juce::String& message)> tellUser;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

    void nameDialogFinished (juce::AlertWindow* dialog, int result);
    void showMessage (const juce::String& message);
    bool saveTelling (const juce::String& name);

    juce::Component* anchor = nullptr;
    juce::Rectangle<int> lastAnchorBounds;
    int buttonWidth = 80;
    bool updating = false;
    juce::AudioProcessor& processor;
    juce::String pluginName;
    std::unique_ptr<juce::AlertWindow> nameDialog;
    std::unique_ptr<juce::AlertWindow> messageWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Button)
};
} // namespace kqpresets
