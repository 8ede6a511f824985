#include "lv2/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

namespace zblv2
{
struct PluginMessageThread::Parts
{
    juce::ScopedJuceInitialiser_GUI runtime;
    juce::SharedResourcePointer<juce::MessageThread> thread;
};

PluginMessageThread::PluginMessageThread() : parts (std::make_unique<Parts>()) {}
PluginMessageThread::~PluginMessageThread() = default;

struct HostDrivenMessageLoop::Parts
{
    juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
};

HostDrivenMessageLoop::HostDrivenMessageLoop() : parts (std::make_unique<Parts>()) {}
HostDrivenMessageLoop::~HostDrivenMessageLoop() = default;

void HostDrivenMessageLoop::dispatchPending() { parts->loop->processPendingEvents(); }
} // namespace zblv2
