// The shipped LV2 bundle as a lilv-based host sees it: found by URI, described, instantiated, run.

#include "Lv2Run.h"
#include "SteppedTone.h"

#include <gtest/gtest.h>
#include <lv2/core/lv2.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace
{

const std::string kUri = ZB_LV2_URI;

class Lv2Bundle : public testing::Test
{
protected:
    Lv2Bundle() { host.loadBundle (ZB_LV2_BUNDLE); }

    zbhost::Lv2Host host;
};

std::vector<std::string> groupNames (const std::vector<const zbhost::PortInfo*>& ports)
{
    std::vector<std::string> names;

    for (const auto* p : ports)
        names.push_back (p->groupName);

    return names;
}

double maxAbsDifference (const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b)
{
    double worst = 0.0;

    for (size_t c = 0; c < a.size(); ++c)
        for (size_t i = 0; i < a[c].size(); ++i)
            worst = std::max (worst, (double) std::abs (a[c][i] - b[c][i]));

    return worst;
}

TEST_F (Lv2Bundle, IsFoundByItsUriWithItsName)
{
    EXPECT_EQ (host.pluginUris(), std::vector<std::string> { kUri });
    EXPECT_EQ (host.describe (kUri).name, "KQ-Zerbane");
}

TEST_F (Lv2Bundle, DeclaresStereoMainBusesAndTheLinkInPair)
{
    const auto info = host.describe (kUri);
    const auto inputs = info.portsOf (zbhost::PortType::audio, true);
    const auto outputs = info.portsOf (zbhost::PortType::audio, false);

    // LV2 has no optional buses, so the sidechain pair is always there and must be connected.
    EXPECT_EQ (groupNames (inputs), (std::vector<std::string> { "Input", "Input", "Link In", "Link In" }));
    EXPECT_EQ (groupNames (outputs), (std::vector<std::string> { "Output", "Output" }));

    for (const auto* p : inputs)
    {
        EXPECT_FALSE (p->optional) << p->symbol;
        EXPECT_EQ (p->hasProperty (LV2_CORE_PREFIX "isSideChain"), p->groupName == "Link In") << p->symbol;
    }

    // Parameters are control ports: no atom ports a host without patch messages could not serve.
    EXPECT_TRUE (info.portsOf (zbhost::PortType::atom, true).empty());
    EXPECT_TRUE (info.portsOf (zbhost::PortType::atom, false).empty());
}

// Every parameter is an input control port named by the parameter's ID; besides them only the host's
// bypass switch.
TEST_F (Lv2Bundle, ExposesTheTwentyParametersAsControlPortsWithTheirRangesAndUnits)
{
    struct Expected { std::string label; float minimum, maximum, defaultValue; std::string unit = {}; };
    const std::string percent = "http://lv2plug.in/ns/extensions/units#pc";

    std::map<std::string, Expected> expected;

    for (const auto* unit : { "a_", "b_" })
    {
        const std::string prefix = unit;
        const std::string name = prefix == "a_" ? "A " : "B ";
        expected.emplace (prefix + "in", Expected { name + "Input", 0.0f, 10.5f, 5.0f });
        expected.emplace (prefix + "att", Expected { name + "Attack", 0.0f, 10.5f, 5.0f });
        expected.emplace (prefix + "rel", Expected { name + "Release", 0.0f, 10.5f, 5.0f });
        expected.emplace (prefix + "out", Expected { name + "Output", 0.0f, 10.5f, 5.0f });
        expected.emplace (prefix + "ratio", Expected { name + "Ratio", 0.0f, 7.0f, 4.0f });
        expected.emplace (prefix + "audio", Expected { name + "Audio", 0.0f, 5.0f, 0.0f });
        expected.emplace (prefix + "det", Expected { name + "Detector", 0.0f, 7.0f, 0.0f });
        expected.emplace (prefix + "on", Expected { name + "In", 0.0f, 1.0f, 1.0f });
        expected.emplace (prefix + "mix", Expected { name + "Mix", 0.0f, 100.0f, 100.0f, percent });
    }

    expected.emplace ("link", Expected { "Stereo Link", 0.0f, 1.0f, 0.0f });
    expected.emplace ("cables", Expected { "Link Cables", 0.0f, 2.0f, 0.0f });

    const auto info = host.describe (kUri);
    const auto controls = info.portsOf (zbhost::PortType::control, true);
    ASSERT_EQ (controls.size(), 21u);

    for (const auto& [id, e] : expected)
    {
        const auto* p = info.findPort (id);
        ASSERT_NE (p, nullptr) << id;

        EXPECT_EQ (p->type, zbhost::PortType::control) << id;
        EXPECT_TRUE (p->isInput) << id;
        EXPECT_EQ (p->name, e.label) << id;
        EXPECT_FLOAT_EQ (p->minimum, e.minimum) << id;
        EXPECT_FLOAT_EQ (p->maximum, e.maximum) << id;
        EXPECT_FLOAT_EQ (p->defaultValue, e.defaultValue) << id;
        EXPECT_EQ (p->unit, e.unit) << id;
    }

    const auto* enabled = info.findPort ("enabled");
    ASSERT_NE (enabled, nullptr);
    EXPECT_EQ (enabled->designation, LV2_CORE__enabled);
    EXPECT_FLOAT_EQ (enabled->defaultValue, 1.0f);
    for (const auto* toggle : { "a_on", "b_on", "link" })
        EXPECT_TRUE (info.findPort (toggle)->hasProperty (LV2_CORE__toggled)) << toggle;
}

// Hosts that offer a choice as a menu send the entry's value as the plain parameter value.
TEST_F (Lv2Bundle, ChoiceMenusCarryTheirEntryIndex)
{
    const std::pair<const char*, std::vector<std::string>> menus[] = {
        { "a_ratio", { "1:1", "2:1", "3:1", "4:1", "6:1", "10:1 Opto", "20:1", "Nuke" } },
        { "b_audio", { "Norm", "HP", "Dist 2", "Dist 2 + HP", "Dist 3", "Dist 3 + HP" } },
        { "a_det", { "Norm", "HP", "Band Emphasis", "HP + Band", "Link", "Link + HP", "Link + Band", "Link + HP + Band" } },
        { "cables", { "Collegati", "Scollegati", "Sidechain esterno" } },
    };

    const auto info = host.describe (kUri);
    for (const auto& [id, labels] : menus)
    {
        const auto* p = info.findPort (id);
        ASSERT_NE (p, nullptr) << id;
        EXPECT_TRUE (p->hasProperty (LV2_CORE__enumeration)) << id;
        ASSERT_EQ (p->scalePoints.size(), labels.size()) << id;
        for (size_t i = 0; i < labels.size(); ++i)
        {
            EXPECT_EQ (p->scalePoints[i].first, labels[i]) << id;
            EXPECT_EQ (p->scalePoints[i].second, (float) i) << id;
        }
    }
}

TEST_F (Lv2Bundle, ReportsLatencyThroughADesignatedControlOutput)
{
    const auto info = host.describe (kUri);
    ASSERT_TRUE (info.latencyPort.has_value());

    const auto& port = info.ports.at (*info.latencyPort);
    EXPECT_EQ (port.type, zbhost::PortType::control);
    EXPECT_FALSE (port.isInput);
    EXPECT_EQ (port.symbol, "latency");
}

TEST_F (Lv2Bundle, RunsBlocksOfAudioWithFiniteOutputAndASteadyLatency)
{
    constexpr double rate = 48000.0;
    auto plugin = host.instantiate (kUri, rate, 512);
    ASSERT_EQ (plugin->numAudioInputs(), 4);
    ASSERT_EQ (plugin->numAudioOutputs(), 2);

    // An odd length ends on a short block.
    const auto output = zbtest::runThrough (*plugin, zbtest::steppedTone (rate, 20 * 512 + 100));
    const auto latency = plugin->latency();

    for (const auto& channel : output)
        EXPECT_TRUE (std::all_of (channel.begin(), channel.end(), [] (float x) { return std::isfinite (x); }));

    ASSERT_TRUE (latency.has_value());
    EXPECT_GE (*latency, 0.0f);
    EXPECT_EQ (*latency, std::round (*latency));

    plugin->run (512);
    EXPECT_EQ (plugin->latency(), latency);
}

TEST_F (Lv2Bundle, CompressesAndFollowsItsControlPorts)
{
    constexpr double rate = 48000.0;
    const auto input = zbtest::steppedTone (rate, (size_t) rate);

    auto defaults = host.instantiate (kUri, rate, 512);
    const auto atDefaults = zbtest::runThrough (*defaults, input);

    auto heavy = host.instantiate (kUri, rate, 512);

    for (const auto* unit : { "a_", "b_" })
    {
        ASSERT_TRUE (heavy->setControl (std::string (unit) + "in", 10.5f));
        ASSERT_TRUE (heavy->setControl (std::string (unit) + "ratio", 7.0f));
    }

    EXPECT_FALSE (heavy->setControl ("no_such_parameter", 1.0f));
    const auto atHeavy = zbtest::runThrough (*heavy, input);

    EXPECT_GT (maxAbsDifference (atDefaults, input), 1.0e-3);
    EXPECT_GT (maxAbsDifference (atHeavy, atDefaults), 1.0e-3);
}

} // namespace
