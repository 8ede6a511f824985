// The editor as an LV2 X11 UI, embedded in the window the host gives, reaching the processor through
// instance access. The host's UI thread runs the framework's message loop while a UI is open.

#include "lv2/Features.h"
#include "lv2/Lv2Guard.h"
#include "lv2/Lv2Plugin.h"
#include "lv2/WindowHints.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <cstring>

namespace zblv2
{
namespace
{
// The window the host embeds: the editor at its own size, which the host is told whenever it changes.
class EditorWindow : public juce::Component,
                     private juce::ComponentListener
{
public:
    EditorWindow (ZBProcessor& p, const LV2UI_Resize* resize) : processor (p), hostResize (resize)
    {
        editor.reset (processor.createEditorIfNeeded());
        if (editor == nullptr)
            return;

        setOpaque (true);
        addAndMakeVisible (*editor);
        editor->addComponentListener (this);
        fitToEditor();
    }

    ~EditorWindow() override
    {
        if (editor == nullptr)
            return;

        editor->removeComponentListener (this);
        removeChildComponent (editor.get());
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    bool hasEditor() const { return editor != nullptr; }

    void announceSize()
    {
        if (isOnDesktop())
            announceFixedSize (getWindowHandle(), getWidth(), getHeight());
    }

    // The window takes the editor's size as it shows on screen (zoom included) and tells the host.
    void fitToEditor()
    {
        const auto area = getLocalArea (editor.get(), editor->getLocalBounds());
        editor->setTopLeftPosition (0, 0);
        setSize (area.getWidth(), area.getHeight());

        if (hostResize != nullptr && hostResize->ui_resize != nullptr)
            hostResize->ui_resize (hostResize->handle, getWidth(), getHeight());
    }

private:
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized)
            fitToEditor();
    }

    // Each move or resize of the window rewrites its normal hints: they are announced again after it.
    void moved() override { announceSize(); }
    void resized() override { announceSize(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    ZBProcessor& processor;
    const LV2UI_Resize* hostResize;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

class Lv2Ui
{
public:
    Lv2Ui (Lv2Plugin& p, LV2UI_Widget parent, const LV2UI_Resize* resize, LV2UI_Write_Function write,
           LV2UI_Controller controller)
        : plugin (p), writeFunction (write), hostController (controller), window (p.getProcessor(), resize)
    {
        if (! window.hasEditor())
            return;

        window.addToDesktop (0, parent);
        window.setVisible (true);
        window.announceSize();

        // The host may have missed the plug-in's own changes while no UI was open.
        writeChanges (true);
    }

    bool isValid() const { return window.hasEditor(); }
    LV2UI_Widget widget() { return reinterpret_cast<LV2UI_Widget> (window.getWindowHandle()); }

    void idle()
    {
        eventLoop.dispatchPending();
        writeChanges (false);
    }

    // The editor keeps the size it chooses; the host is told it again.
    int resizeRequested (int, int)
    {
        window.fitToEditor();
        return 0;
    }

private:
    void writeChanges (bool everything)
    {
        plugin.takeChanges (everything, [this] (uint32_t port, float value)
                            { writeFunction (hostController, port, sizeof (float), 0, &value); });
    }

    // First, so the host's thread is the message thread before the window is made and until it is gone.
    HostDrivenMessageLoop eventLoop;
    Lv2Plugin& plugin;
    LV2UI_Write_Function writeFunction;
    LV2UI_Controller hostController;
    EditorWindow window;
};

Lv2Ui& uiOf (LV2UI_Handle handle) { return *static_cast<Lv2Ui*> (handle); }

const LV2UI_Idle_Interface idleInterface {
    [] (LV2UI_Handle handle) { return guarded (1, [&] { uiOf (handle).idle(); return 0; }); },
};

const LV2UI_Resize resizeInterface {
    nullptr,
    [] (LV2UI_Feature_Handle handle, int width, int height)
    {
        return guarded (1, [&] { return uiOf (static_cast<LV2UI_Handle> (handle)).resizeRequested (width, height); });
    },
};

const std::string uiUri = std::string (JucePlugin_LV2URI) + kUiSuffix;

const LV2UI_Descriptor uiDescriptor {
    uiUri.c_str(),
    [] (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write, LV2UI_Controller controller,
        LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle
    {
        return guarded<LV2UI_Handle> (nullptr, [&]() -> LV2UI_Handle
        {
            auto* plugin = static_cast<Lv2Plugin*> (const_cast<void*> (featureData (features, LV2_INSTANCE_ACCESS_URI)));
            auto* parent = const_cast<void*> (featureData (features, LV2_UI__parent));
            const auto* resize = static_cast<const LV2UI_Resize*> (featureData (features, LV2_UI__resize));
            if (plugin == nullptr || parent == nullptr || write == nullptr || widget == nullptr)
                return nullptr;

            auto ui = std::make_unique<Lv2Ui> (*plugin, parent, resize, write, controller);
            if (! ui->isValid())
                return nullptr;

            *widget = ui->widget();
            return ui.release();
        });
    },
    [] (LV2UI_Handle handle) { guarded ([&] { delete &uiOf (handle); }); },
    // The editor follows the processor itself; the host's port values are what run() applies.
    [] (LV2UI_Handle, uint32_t, uint32_t, uint32_t, const void*) {},
    [] (const char* uri) -> const void*
    {
        if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
            return &idleInterface;
        if (std::strcmp (uri, LV2_UI__resize) == 0)
            return &resizeInterface;
        return nullptr;
    },
};
} // namespace
} // namespace zblv2

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    return index == 0 ? &zblv2::uiDescriptor : nullptr;
}
