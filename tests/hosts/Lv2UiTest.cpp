// The editor's UI as an LV2 host drives it (instance access, an X11 parent window, idle calls, the write
// function): a change the plug-in makes itself reaches the host's control through the UI, and the host's
// echo of it does not bounce back into the processor.

#include "Lv2Host.h"
#include "SteppedTone.h"

#include <gtest/gtest.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <dlfcn.h>

// Last: Xlib's macros (None, Bool, ...) clash with names in the headers above.
#include <X11/Xlib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

namespace
{

struct HostSide
{
    zbhost::Lv2Instance* plugin = nullptr;
    std::map<uint32_t, float> written; // port index -> last value the UI wrote

    static void write (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
    {
        auto& self = *static_cast<HostSide*> (controller);
        if (protocol == 0 && size == sizeof (float))
            self.written[port] = *static_cast<const float*> (buffer);
    }
};

uint32_t portIndex (const zbhost::Lv2Instance& plugin, const char* symbol) { return plugin.info().findPort (symbol)->index; }

TEST (Lv2Ui, ThePluginsOwnChangesReachTheHostThroughTheUiAndTheirEchoDoesNotBounce)
{
    // As toolkit hosts do, an X error (the framework asks for properties a bare server lacks) is not fatal.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr) << "needs an X display";
    const auto parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1200, 700, 0, 0, 0);
    XMapWindow (display, parent);
    XSync (display, False);

    zbhost::Lv2Host host;
    host.loadBundle (ZB_LV2_BUNDLE);
    auto plugin = host.instantiate (ZB_LV2_URI, 48000.0, 256);
    const auto tone = zbtest::steppedTone (48000.0, 256);
    const auto runOnce = [&]
    {
        for (int c = 0; c < 2; ++c)
            std::copy (tone[(size_t) c].begin(), tone[(size_t) c].end(), plugin->audioInput (c));
        plugin->run (256);
    };
    plugin->setControl ("link", 1.0f);
    runOnce();

    // The library lilv loaded, and its UI descriptor.
    auto* library = dlopen ((std::filesystem::path (ZB_LV2_BUNDLE) / "libKQ-Zerbane.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE (library, nullptr);
    const auto descriptorOf = reinterpret_cast<const LV2UI_Descriptor* (*) (uint32_t)> (dlsym (library, "lv2ui_descriptor"));
    ASSERT_NE (descriptorOf, nullptr);
    const auto* ui = descriptorOf (0);

    HostSide hostSide { plugin.get(), {} };
    const LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, plugin->handle() };
    const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (parent) };
    const LV2_Feature* features[] { &instanceAccess, &parentFeature, nullptr };
    LV2UI_Widget widget = nullptr;
    auto* handle = ui->instantiate (ui, ZB_LV2_URI, ZB_LV2_BUNDLE, HostSide::write, &hostSide, &widget, features);
    ASSERT_NE (handle, nullptr);
    EXPECT_NE (widget, nullptr);
    const auto* idle = static_cast<const LV2UI_Idle_Interface*> (ui->extension_data (LV2_UI__idleInterface));
    ASSERT_NE (idle, nullptr);

    // Opening, the UI writes every parameter's current value.
    idle->idle (handle);
    EXPECT_EQ (hostSide.written.size(), 20u);
    EXPECT_EQ (hostSide.written[portIndex (*plugin, "b_in")], 5.0f);

    // The host moves A's input; the link makes B follow on the plug-in's side, and the UI tells the host.
    hostSide.written.clear();
    plugin->setControl ("a_in", 7.0f);
    const auto bIn = portIndex (*plugin, "b_in");
    for (int i = 0; i < 100 && hostSide.written.count (bIn) == 0; ++i)
    {
        runOnce();
        idle->idle (handle);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    ASSERT_EQ (hostSide.written.count (bIn), 1u);
    EXPECT_EQ (hostSide.written[bIn], 7.0f);
    EXPECT_EQ (hostSide.written.count (portIndex (*plugin, "a_in")), 0u); // the host's own change is not echoed

    // The host takes the value onto its port; running on, nothing goes back to the host again.
    plugin->setControl ("b_in", hostSide.written[bIn]);
    hostSide.written.clear();
    for (int i = 0; i < 20; ++i)
    {
        runOnce();
        idle->idle (handle);
    }
    EXPECT_TRUE (hostSide.written.empty());

    // Two moves in a row; the host's echo of the first arrives after the UI wrote the second. Taking that
    // stale echo would set B back and mirror it onto A: nothing of the kind may reach the host.
    const auto aIn = portIndex (*plugin, "a_in");
    std::vector<float> bWrites;
    for (const float a : { 3.0f, 4.0f })
    {
        plugin->setControl ("a_in", a);
        for (int i = 0; i < 100 && hostSide.written.count (bIn) == 0; ++i)
        {
            runOnce();
            idle->idle (handle);
        }
        ASSERT_EQ (hostSide.written.count (bIn), 1u) << a;
        bWrites.push_back (hostSide.written[bIn]);
        hostSide.written.clear();
    }
    EXPECT_EQ (bWrites, (std::vector<float> { 3.0f, 4.0f }));
    for (const float echo : { 3.0f, 4.0f })
    {
        plugin->setControl ("b_in", echo);
        for (int i = 0; i < 10; ++i)
        {
            runOnce();
            idle->idle (handle);
        }
    }
    EXPECT_EQ (hostSide.written.count (aIn), 0u);
    EXPECT_EQ (hostSide.written.count (bIn), 0u);
    const auto state = plugin->saveProperties();

    ui->cleanup (handle);
    plugin.reset();
    XDestroyWindow (display, parent);
    XCloseDisplay (display);
    EXPECT_EQ (state.size(), 1u);
}

} // namespace
