// The Standalone application: the framework's plug-in window inside the window manager's own frame
// (one title bar), at the editor's zoom and no other size, with the audio settings on the editor's
// header menu; and a command line that answers --help and fails plainly without a display.

#include "editor/ZBEditor.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

namespace
{
const char* const kUsage =
    "Usage: KQ-Zerbane [--help]\n"
    "\n"
    "KQ-Zerbane, a dual-mono compressor (unit A on the left channel, unit B on the right), as a\n"
    "desktop application: it plays the audio input through the compressor to the audio output.\n"
    "Right-click the window's header for the zoom (100 to 200 %) and for the audio and MIDI\n"
    "settings, saving and loading the state, and returning to the initial state. The settings are\n"
    "kept in ~/.config/KQ-Zerbane.settings. It needs a graphical display (X11 or XWayland).\n"
    "\n"
    "  -h, --help   print this text and exit\n";

// A connection of our own to the display, for the one window property the framework gets wrong.
::Display* ownDisplay()
{
    static ::Display* display = XOpenDisplay (nullptr);
    return display;
}

// Keeps the window manager from resizing or maximising the window: its size is the zoom's, and the
// framework drops its own size hints each time it moves or resizes the window.
void holdWindowSize (juce::Component& window)
{
    auto* peer = window.getPeer();
    auto* display = ownDisplay();

    if (peer == nullptr || display == nullptr)
        return;

    const auto size = window.getScreenBounds().getSmallestIntegerContainer() * (float) peer->getPlatformScaleFactor();
    const auto xWindow = (::Window) peer->getNativeHandle();

    if (auto* hints = XAllocSizeHints())
    {
        long supplied = 0;
        XGetWMNormalHints (display, xWindow, hints, &supplied);
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = hints->max_width = size.getWidth();
        hints->min_height = hints->max_height = size.getHeight();
        XSetWMNormalHints (display, xWindow, hints);
        XFree (hints);
        XFlush (display);
    }
}

class MainWindow : public juce::StandaloneFilterWindow,
                   private juce::Timer
{
public:
    MainWindow (const juce::String& name, juce::PropertySet* settings)
        : juce::StandaloneFilterWindow (name, juce::Colours::black, settings, false)
    {
        // The window manager's title bar only: the framework's own bar (and the Options button on it) goes.
        setUsingNativeTitleBar (true);
        setResizable (false, false);

        for (auto* child : getChildren())
            if (dynamic_cast<juce::TextButton*> (child) != nullptr)
                child->setVisible (false);
    }

    void resized() override
    {
        juce::StandaloneFilterWindow::resized();

        // A frame that changed around the editor (the title bar, or a window manager that ignores the
        // size hints) must not change its size: only the zoom does.
        if (auto* editor = dynamic_cast<ZBEditor*> (getAudioProcessor()->getActiveEditor()))
            editor->fitZoom();

        holdSizeSoon();
    }

    // The keyboard starts in the editor once the window is up, so Tab reaches the first control at once.
    void activeWindowStatusChanged() override
    {
        juce::StandaloneFilterWindow::activeWindowStatusChanged();
        auto* focused = juce::Component::getCurrentlyFocusedComponent();

        if (isActiveWindow() && (focused == nullptr || ! isParentOf (focused)))
            if (auto* editor = getAudioProcessor()->getActiveEditor())
                editor->grabKeyboardFocus();
    }

    void moved() override
    {
        juce::StandaloneFilterWindow::moved();
        holdSizeSoon();
    }

private:
    // The framework's own hints go out on its display connection when its loop next runs; ours must
    // arrive after them.
    void holdSizeSoon() { startTimer (50); }

    void timerCallback() override
    {
        stopTimer();
        holdWindowSize (*this);
    }
};

class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        settings.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        ZBEditor::applicationMenuItems() = [] (juce::PopupMenu& menu)
        {
            const auto onHolder = [] (auto action)
            {
                return [action]
                {
                    if (auto* holder = juce::StandalonePluginHolder::getInstance())
                        action (*holder);
                };
            };

            menu.addItem ("Impostazioni audio/MIDI...", onHolder ([] (auto& h) { h.showAudioSettingsDialog(); }));
            menu.addItem ("Salva lo stato su file...", onHolder ([] (auto& h) { h.askUserToSaveState(); }));
            menu.addItem ("Carica uno stato da file...", onHolder ([] (auto& h) { h.askUserToLoadState(); }));
            menu.addItem ("Torna allo stato iniziale", []
                          {
                              // Posted: the window rebuilds the editor whose menu this is.
                              juce::MessageManager::callAsync ([]
                              {
                                  for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                                      if (auto* w = dynamic_cast<MainWindow*> (juce::Desktop::getInstance().getComponent (i)))
                                          w->resetToDefaultState();
                              });
                          });
        };

        window = std::make_unique<MainWindow> (getApplicationName(), settings.getUserSettings());
        window->setVisible (true);
    }

    void shutdown() override
    {
        window = nullptr;
        ZBEditor::applicationMenuItems() = nullptr;
        settings.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100, [] { if (auto* app = JUCEApplicationBase::getInstance()) app->systemRequestedQuit(); });
        else
            quit();
    }

private:
    juce::ApplicationProperties settings;
    std::unique_ptr<MainWindow> window;
};

bool displayAvailable()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    XCloseDisplay (display);
    return true;
}
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new StandaloneApp(); }

int main (int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--help") == 0 || std::strcmp (argv[i], "-h") == 0)
        {
            std::fputs (kUsage, stdout);
            return 0;
        }

        std::fprintf (stderr, "KQ-Zerbane: unknown argument \"%s\" (try --help)\n", argv[i]);
        return 2;
    }

    if (! displayAvailable())
    {
        const char* name = std::getenv ("DISPLAY");
        std::fprintf (stderr, "KQ-Zerbane: cannot open the display %s%s%s; the application needs a graphical session\n",
                      name != nullptr && *name != '\0' ? "\"" : "(DISPLAY is not set)", name != nullptr ? name : "",
                      name != nullptr && *name != '\0' ? "\"" : "");
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
