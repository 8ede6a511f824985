// The shipped LV2 bundle created and destroyed thousands of times in the lilv host while automation of
// linked parameters runs and the plug-in mirrors it: nothing may reach an instance that is going away.

#include "Lv2Host.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
const std::string kUri = ZB_LV2_URI;

TEST (Lv2Lifetime, ThousandsOfInstancesComeAndGoWhileAutomationAndLinkMirroringRun)
{
    zbhost::Lv2Host host;
    host.loadBundle (ZB_LV2_BUNDLE);
    std::mt19937 random (41);

    const auto info = host.describe (kUri);
    std::vector<const zbhost::PortInfo*> linked;
    for (const auto* p : info.portsOf (zbhost::PortType::control, true))
        if (p->symbol.rfind ("a_", 0) == 0 || p->symbol.rfind ("b_", 0) == 0)
            linked.push_back (p);
    ASSERT_EQ (linked.size(), 18u);

    constexpr int instances = 2000;
    int made = 0;
    for (int i = 0; i < instances; ++i)
    {
        auto plugin = host.instantiate (kUri, 48000.0, 64);
        ASSERT_TRUE (plugin->setControl ("link", 1.0f));

        // A few runs, each with a change of a linked parameter the plug-in mirrors; the last mirror may
        // still be pending when the host destroys the instance.
        for (int b = 0, n = 1 + i % 6; b < n; ++b)
        {
            const auto& p = *linked[random() % linked.size()];
            std::uniform_real_distribution<float> within (p.minimum, p.maximum);
            ASSERT_TRUE (plugin->setControl (p.symbol, within (random)));
            plugin->run (64);
        }
        plugin.reset();
        ++made;
    }

    EXPECT_EQ (made, instances);
}
} // namespace
