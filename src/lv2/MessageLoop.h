#pragma once

#include <memory>

// Who runs the framework's message loop in an LV2 host (the framework's own Linux helpers, kept out of
// the other sources, whose framework headers clash with the X11 headers those helpers need).
namespace zblv2
{
// Held by every plug-in instance: the framework's runtime, and its message thread whenever no UI is open.
class PluginMessageThread
{
public:
    PluginMessageThread();
    ~PluginMessageThread();

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
};

// Held by every open UI: the host's UI thread becomes the message thread, its loop run from the UI's
// idle callback; the plug-in's own message thread pauses until the last UI is gone.
class HostDrivenMessageLoop
{
public:
    HostDrivenMessageLoop();
    ~HostDrivenMessageLoop();

    void dispatchPending();

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
};
} // namespace zblv2
