#include "HostState.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/resize-port/resize-port.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace zbhost
{

namespace
{
    constexpr const char* kRdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
    constexpr const char* kRdfValue = "http://www.w3.org/1999/02/22-rdf-syntax-ns#value";

    constexpr const char* kUnitsUnit = "http://lv2plug.in/ns/extensions/units#unit";

    float numberOr (const LilvNode* node, float fallback)
    {
        if (node != nullptr && (lilv_node_is_float (node) || lilv_node_is_int (node)))
            return lilv_node_as_float (node);

        return fallback;
    }

    float numberOr (const Node& node, float fallback) { return numberOr (node.get(), fallback); }

    PortType typeOf (const Lv2Host::State& s, const LilvPlugin* plugin, const LilvPort* port)
    {
        const std::pair<const char*, PortType> kinds[] { { LV2_CORE__AudioPort, PortType::audio },
                                                         { LV2_CORE__ControlPort, PortType::control },
                                                         { LV2_ATOM__AtomPort, PortType::atom },
                                                         { LV2_CORE__CVPort, PortType::cv } };

        for (const auto& [uri, type] : kinds)
            if (lilv_port_is_a (plugin, port, s.uri (uri).get()))
                return type;

        return PortType::other;
    }

    PortInfo describePort (const Lv2Host::State& s, const LilvPlugin* plugin, uint32_t index,
                           float minimum, float maximum, float defaultValue)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, index);

        PortInfo info;
        info.index = index;
        info.type = typeOf (s, plugin, port);
        info.isInput = lilv_port_is_a (plugin, port, s.uri (LV2_CORE__InputPort).get());
        info.symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
        info.name = Node (lilv_port_get_name (plugin, port)).str();

        if (const Node group { lilv_port_get (plugin, port, s.uri (LV2_PORT_GROUPS__group).get()) })
        {
            info.groupSymbol = Node (lilv_world_get (s.world, group.get(), s.uri (LV2_CORE__symbol).get(), nullptr)).str();
            info.groupName = Node (lilv_world_get (s.world, group.get(), s.uri (LV2_CORE__name).get(), nullptr)).str();
        }

        info.designation = Node (lilv_port_get (plugin, port, s.uri (LV2_CORE__designation).get())).str();
        info.optional = lilv_port_has_property (plugin, port, s.uri (LV2_CORE__connectionOptional).get());
        info.minimum = std::isnan (minimum) ? 0.0f : minimum;
        info.maximum = std::isnan (maximum) ? 1.0f : maximum;
        info.defaultValue = std::isnan (defaultValue) ? info.minimum : defaultValue;
        info.minimumSize = (uint32_t) numberOr (Node (lilv_port_get (plugin, port, s.uri (LV2_RESIZE_PORT__minimumSize).get())), 0.0f);
        info.unit = Node (lilv_port_get (plugin, port, s.uri (kUnitsUnit).get())).str();

        auto* properties = lilv_port_get_properties (plugin, port);
        LILV_FOREACH (nodes, it, properties)
            info.properties.emplace_back (lilv_node_as_string (lilv_nodes_get (properties, it)));
        lilv_nodes_free (properties);

        auto* points = lilv_port_get_scale_points (plugin, port);
        LILV_FOREACH (scale_points, it, points)
        {
            const auto* point = lilv_scale_points_get (points, it);
            info.scalePoints.emplace_back (lilv_node_as_string (lilv_scale_point_get_label (point)),
                                           numberOr (lilv_scale_point_get_value (point), std::nanf ("")));
        }
        lilv_scale_points_free (points);
        std::sort (info.scalePoints.begin(), info.scalePoints.end(), [] (const auto& a, const auto& b) { return a.second < b.second; });
        return info;
    }

    std::vector<ParameterInfo> describeParameters (const Lv2Host::State& s, const LilvPlugin* plugin)
    {
        std::vector<ParameterInfo> result;
        auto* writable = lilv_plugin_get_value (plugin, s.uri (LV2_PATCH__writable).get());

        LILV_FOREACH (nodes, it, writable)
        {
            const auto* property = lilv_nodes_get (writable, it);
            const auto get = [&] (const char* predicate)
            {
                return Node (lilv_world_get (s.world, property, s.uri (predicate).get(), nullptr));
            };

            ParameterInfo p;
            p.uri = lilv_node_as_string (property);
            p.label = get (kRdfsLabel).str();
            p.minimum = numberOr (get (LV2_CORE__minimum), 0.0f);
            p.maximum = numberOr (get (LV2_CORE__maximum), 1.0f);
            p.defaultValue = numberOr (get (LV2_CORE__default), p.minimum);

            auto* points = lilv_world_find_nodes (s.world, property, s.uri (LV2_CORE__scalePoint).get(), nullptr);
            LILV_FOREACH (nodes, pt, points)
            {
                const auto* point = lilv_nodes_get (points, pt);
                const auto value = Node (lilv_world_get (s.world, point, s.uri (kRdfValue).get(), nullptr));
                const auto label = Node (lilv_world_get (s.world, point, s.uri (kRdfsLabel).get(), nullptr));
                p.scalePoints.emplace_back (label.str(), numberOr (value, std::nanf ("")));
            }
            lilv_nodes_free (points);
            std::sort (p.scalePoints.begin(), p.scalePoints.end(), [] (const auto& a, const auto& b) { return a.second < b.second; });

            result.push_back (p);
        }

        lilv_nodes_free (writable);
        std::sort (result.begin(), result.end(), [] (const auto& a, const auto& b) { return a.uri < b.uri; });
        return result;
    }
} // namespace

Lv2Host::State::State() : world (lilv_world_new()) {}

Lv2Host::State::~State() { lilv_world_free (world); }

const LilvPlugin* Lv2Host::State::findPlugin (const std::string& uri) const
{
    const auto node = this->uri (uri.c_str());
    return lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node.get());
}

Lv2Host::Lv2Host() : state (std::make_shared<State>()) {}

Lv2Host::~Lv2Host() = default;

void Lv2Host::loadBundle (const std::string& directory)
{
    const auto path = std::filesystem::absolute (directory);

    if (! std::filesystem::is_regular_file (path / "manifest.ttl"))
        throw std::runtime_error ("not an LV2 bundle (no manifest.ttl): " + path.string());

    const Node bundle { lilv_new_file_uri (state->world, nullptr, (path.string() + "/").c_str()) };
    lilv_world_load_bundle (state->world, bundle.get());
}

void Lv2Host::loadInstalled()
{
    lilv_world_load_all (state->world);
}

std::vector<std::string> Lv2Host::pluginUris() const
{
    std::vector<std::string> result;
    const auto* plugins = lilv_world_get_all_plugins (state->world);

    LILV_FOREACH (plugins, it, plugins)
        result.emplace_back (lilv_node_as_uri (lilv_plugin_get_uri (lilv_plugins_get (plugins, it))));

    return result;
}

bool Lv2Host::hasPlugin (const std::string& uri) const
{
    return state->findPlugin (uri) != nullptr;
}

PluginInfo Lv2Host::describe (const std::string& uri) const
{
    const auto* plugin = state->findPlugin (uri);

    if (plugin == nullptr)
        throw std::runtime_error ("no LV2 plug-in with the URI " + uri);

    PluginInfo info;
    info.uri = uri;
    info.name = Node (lilv_plugin_get_name (plugin)).str();

    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<float> minimum (numPorts), maximum (numPorts), defaults (numPorts);
    lilv_plugin_get_port_ranges_float (plugin, minimum.data(), maximum.data(), defaults.data());

    for (uint32_t i = 0; i < numPorts; ++i)
        info.ports.push_back (describePort (*state, plugin, i, minimum[i], maximum[i], defaults[i]));

    if (lilv_plugin_has_latency (plugin))
        info.latencyPort = lilv_plugin_get_latency_port_index (plugin);

    info.parameters = describeParameters (*state, plugin);

    auto* required = lilv_plugin_get_required_features (plugin);

    LILV_FOREACH (nodes, it, required)
        info.requiredFeatures.emplace_back (lilv_node_as_uri (lilv_nodes_get (required, it)));

    lilv_nodes_free (required);
    return info;
}

std::vector<const PortInfo*> PluginInfo::portsOf (PortType type, bool isInput) const
{
    std::vector<const PortInfo*> result;

    for (const auto& p : ports)
        if (p.type == type && p.isInput == isInput)
            result.push_back (&p);

    return result;
}

const PortInfo* PluginInfo::findPort (const std::string& symbol) const
{
    const auto it = std::find_if (ports.begin(), ports.end(), [&] (const auto& p) { return p.symbol == symbol; });
    return it != ports.end() ? &*it : nullptr;
}

bool PortInfo::hasProperty (const std::string& uri) const
{
    return std::find (properties.begin(), properties.end(), uri) != properties.end();
}

const ParameterInfo* PluginInfo::findParameter (const std::string& uri) const
{
    const auto it = std::find_if (parameters.begin(), parameters.end(), [&] (const auto& p) { return p.uri == uri; });
    return it != parameters.end() ? &*it : nullptr;
}

} // namespace zbhost
