#include "HostState.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <stdexcept>

namespace zbhost
{

namespace
{
    // Room for the plug-ins' own messages beyond what their ports ask for.
    constexpr uint32_t kAtomCapacity = 32768;

    struct AtomBuffer
    {
        uint32_t port = 0;
        bool isInput = true;
        std::vector<uint64_t> words; // 64-bit words keep the sequence 8-byte aligned

        LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*> (words.data()); }
        uint32_t capacityBytes() const { return (uint32_t) (words.size() * sizeof (uint64_t)); }
    };
} // namespace

struct Lv2Instance::Impl
{
    Impl (std::shared_ptr<Lv2Host::State> hostState, PluginInfo pluginInfo, double sampleRate, uint32_t maxBlock);
    ~Impl();

    void offerFeatures();
    void connectPorts();
    void prepareAtomBuffers();

    std::shared_ptr<Lv2Host::State> host;
    PluginInfo info;
    uint32_t maxBlock;

    // Option values and features must outlive the instance: plug-ins may keep the pointers.
    int32_t minBlockLength = 1, maxBlockLength, nominalBlockLength, sequenceSize = (int32_t) kAtomCapacity;
    float sampleRateValue;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature {}, unmapFeature {}, optionsFeature {}, boundedFeature {};
    std::vector<const LV2_Feature*> features;

    std::vector<std::vector<float>> signalBuffers; // one per port; empty for non-signal ports
    std::vector<float> controls;                   // one per port
    std::vector<uint32_t> audioInputs, audioOutputs;
    std::vector<AtomBuffer> atoms;
    AtomBuffer* parameterInput = nullptr;           // the atom input that takes patch messages

    LV2_Atom_Forge forge {};
    LV2_URID atomSequence, atomChunk, patchSet, patchProperty, patchValue;
    std::vector<std::pair<LV2_URID, float>> pendingParameters;

    LilvInstance* instance = nullptr;
};

Lv2Instance::Impl::Impl (std::shared_ptr<Lv2Host::State> hostState, PluginInfo pluginInfo, double sampleRate, uint32_t maxBlockIn)
    : host (std::move (hostState)),
      info (std::move (pluginInfo)),
      maxBlock (maxBlockIn),
      maxBlockLength ((int32_t) maxBlockIn),
      nominalBlockLength ((int32_t) maxBlockIn),
      sampleRateValue ((float) sampleRate),
      atomSequence (host->urids.map (LV2_ATOM__Sequence)),
      atomChunk (host->urids.map (LV2_ATOM__Chunk)),
      patchSet (host->urids.map (LV2_PATCH__Set)),
      patchProperty (host->urids.map (LV2_PATCH__property)),
      patchValue (host->urids.map (LV2_PATCH__value))
{
    if (maxBlock == 0)
        throw std::invalid_argument ("the block length must be at least one sample");

    offerFeatures();

    for (const auto& feature : info.requiredFeatures)
        if (std::none_of (features.begin(), features.end() - 1, [&] (auto* f) { return feature == f->URI; }))
            throw std::runtime_error (info.uri + " requires a feature this host does not offer: " + feature);

    for (const auto& port : info.ports)
        if (port.type == PortType::other && ! port.optional)
            throw std::runtime_error (info.uri + " has a port of a kind this host cannot connect: " + port.symbol);

    lv2_atom_forge_init (&forge, host->urids.mapFeature());

    const auto* plugin = host->findPlugin (info.uri);
    instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());

    if (instance == nullptr)
        throw std::runtime_error (info.uri + " failed to instantiate");

    connectPorts();
    lilv_instance_activate (instance);
}

Lv2Instance::Impl::~Impl()
{
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

void Lv2Instance::Impl::offerFeatures()
{
    auto& urids = host->urids;
    const auto intType = urids.map (LV2_ATOM__Int);
    const auto option = [&] (const char* key, LV2_URID type, const void* value)
    {
        return LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, urids.map (key), sizeof (int32_t), type, value };
    };

    options = { option (LV2_BUF_SIZE__minBlockLength, intType, &minBlockLength),
                option (LV2_BUF_SIZE__maxBlockLength, intType, &maxBlockLength),
                option (LV2_BUF_SIZE__nominalBlockLength, intType, &nominalBlockLength),
                option (LV2_BUF_SIZE__sequenceSize, intType, &sequenceSize),
                option (LV2_PARAMETERS__sampleRate, urids.map (LV2_ATOM__Float), &sampleRateValue),
                LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };

    mapFeature = { LV2_URID__map, urids.mapFeature() };
    unmapFeature = { LV2_URID__unmap, urids.unmapFeature() };
    optionsFeature = { LV2_OPTIONS__options, options.data() };
    boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    features = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };
}

void Lv2Instance::Impl::connectPorts()
{
    const auto numPorts = info.ports.size();
    signalBuffers.resize (numPorts);
    controls.resize (numPorts, 0.0f);
    atoms.reserve (numPorts); // connected pointers must stay put

    for (const auto& port : info.ports)
    {
        void* data = nullptr;

        switch (port.type)
        {
            case PortType::audio:
            case PortType::cv:
                signalBuffers[port.index].assign (maxBlock, 0.0f);
                data = signalBuffers[port.index].data();

                if (port.type == PortType::audio)
                    (port.isInput ? audioInputs : audioOutputs).push_back (port.index);

                break;

            case PortType::control:
                controls[port.index] = port.defaultValue;
                data = &controls[port.index];
                break;

            case PortType::atom:
            {
                const auto bytes = std::max (kAtomCapacity, port.minimumSize);
                atoms.push_back ({ port.index, port.isInput, std::vector<uint64_t> ((bytes + 7) / 8, 0) });
                data = atoms.back().words.data();

                if (port.isInput && parameterInput == nullptr)
                    parameterInput = &atoms.back();

                break;
            }

            case PortType::other: // optional, checked before instantiation
                break;
        }

        lilv_instance_connect_port (instance, port.index, data);
    }

    // Prefer the atom input designated for control messages when there are several.
    for (auto& atom : atoms)
        if (atom.isInput && info.ports[atom.port].designation == LV2_CORE__control)
            parameterInput = &atom;
}

void Lv2Instance::Impl::prepareAtomBuffers()
{
    for (auto& atom : atoms)
    {
        auto* seq = atom.sequence();

        if (atom.isInput)
        {
            seq->atom.size = sizeof (LV2_Atom_Sequence_Body);
            seq->atom.type = atomSequence;
            seq->body.unit = 0;
            seq->body.pad = 0;
        }
        else
        {
            // An output sequence starts as a chunk announcing the space the plug-in may fill.
            seq->atom.size = atom.capacityBytes() - (uint32_t) sizeof (LV2_Atom);
            seq->atom.type = atomChunk;
        }
    }

    if (parameterInput == nullptr || pendingParameters.empty())
        return;

    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (parameterInput->words.data()), parameterInput->capacityBytes());
    LV2_Atom_Forge_Frame sequenceFrame;
    lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);

    for (const auto& [property, value] : pendingParameters)
    {
        LV2_Atom_Forge_Frame objectFrame;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &objectFrame, 0, patchSet);
        lv2_atom_forge_key (&forge, patchProperty);
        lv2_atom_forge_urid (&forge, property);
        lv2_atom_forge_key (&forge, patchValue);
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &objectFrame);
    }

    lv2_atom_forge_pop (&forge, &sequenceFrame);
    pendingParameters.clear();
}

std::unique_ptr<Lv2Instance> Lv2Host::instantiate (const std::string& uri, double sampleRate, uint32_t maxBlockLength) const
{
    return std::make_unique<Lv2Instance> (std::make_unique<Lv2Instance::Impl> (state, describe (uri), sampleRate, maxBlockLength));
}

Lv2Instance::Lv2Instance (std::unique_ptr<Impl> i) : impl (std::move (i)) {}

Lv2Instance::~Lv2Instance() = default;

const PluginInfo& Lv2Instance::info() const { return impl->info; }
uint32_t Lv2Instance::maxBlockLength() const { return impl->maxBlock; }
int Lv2Instance::numAudioInputs() const { return (int) impl->audioInputs.size(); }
int Lv2Instance::numAudioOutputs() const { return (int) impl->audioOutputs.size(); }

float* Lv2Instance::audioInput (int channel)
{
    return impl->signalBuffers[impl->audioInputs.at ((size_t) channel)].data();
}

const float* Lv2Instance::audioOutput (int channel) const
{
    return impl->signalBuffers[impl->audioOutputs.at ((size_t) channel)].data();
}

bool Lv2Instance::setControl (const std::string& symbol, float value)
{
    const auto* port = impl->info.findPort (symbol);

    if (port == nullptr || port->type != PortType::control || ! port->isInput)
        return false;

    impl->controls[port->index] = value;
    return true;
}

std::optional<float> Lv2Instance::control (const std::string& symbol) const
{
    const auto* port = impl->info.findPort (symbol);

    if (port == nullptr || port->type != PortType::control)
        return std::nullopt;

    return impl->controls[port->index];
}

bool Lv2Instance::setParameter (const std::string& uri, float value)
{
    if (impl->parameterInput == nullptr || impl->info.findParameter (uri) == nullptr)
        return false;

    impl->pendingParameters.emplace_back (impl->host->urids.map (uri.c_str()), value);
    return true;
}

std::optional<float> Lv2Instance::latency() const
{
    if (! impl->info.latencyPort)
        return std::nullopt;

    return impl->controls[*impl->info.latencyPort];
}

void Lv2Instance::run (uint32_t numSamples)
{
    if (numSamples > impl->maxBlock)
        throw std::invalid_argument ("block of " + std::to_string (numSamples) + " samples exceeds the maximum of "
                                     + std::to_string (impl->maxBlock));

    impl->prepareAtomBuffers();

    lilv_instance_run (impl->instance, numSamples);
}

Lv2Instance::Properties Lv2Instance::saveProperties()
{
    const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (impl->instance, LV2_STATE__interface));
    if (state == nullptr)
        return {};

    struct Saved
    {
        UridMap& urids;
        Properties properties;
    } saved { impl->host->urids, {} };

    const auto store = [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t, uint32_t)
    {
        auto& s = *static_cast<Saved*> (handle);
        auto text = std::string (static_cast<const char*> (value), size);
        if (! text.empty() && text.back() == '\0')
            text.pop_back();
        s.properties.emplace_back (s.urids.unmap (key), text);
        return LV2_STATE_SUCCESS;
    };

    if (state->save (lilv_instance_get_handle (impl->instance), store, &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr)
        != LV2_STATE_SUCCESS)
        return {};

    return saved.properties;
}

int Lv2Instance::restoreProperties (const Properties& properties)
{
    const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (impl->instance, LV2_STATE__interface));
    if (state == nullptr)
        return -1;

    struct Given
    {
        UridMap& urids;
        const Properties& properties;
        LV2_URID stringType;
    } given { impl->host->urids, properties, impl->host->urids.map (LV2_ATOM__String) };

    const auto retrieve = [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
    {
        auto& g = *static_cast<Given*> (handle);
        for (const auto& [uri, value] : g.properties)
        {
            if (g.urids.map (uri.c_str()) != key)
                continue;
            *size = value.size() + 1;
            *type = g.stringType;
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            return value.c_str();
        }
        return nullptr;
    };

    return state->restore (lilv_instance_get_handle (impl->instance), retrieve, &given, 0, nullptr);
}

bool Lv2Instance::loadPreset (const std::string& presetUri)
{
    auto* world = impl->host->world;
    const Node uri (lilv_new_uri (world, presetUri.c_str()));
    lilv_world_load_resource (world, uri.get()); // presets live in files of their own, read on demand
    auto* state = lilv_state_new_from_world (world, impl->host->urids.mapFeature(), uri.get());
    if (state == nullptr)
        return false;

    const auto setPort = [] (const char* symbol, void* self, const void* value, uint32_t size, uint32_t)
    {
        if (size == sizeof (float))
            static_cast<Lv2Instance*> (self)->setControl (symbol, *static_cast<const float*> (value));
    };

    lilv_state_restore (state, impl->instance, setPort, this, 0, nullptr);
    lilv_state_free (state);
    return true;
}

void* Lv2Instance::handle() const { return lilv_instance_get_handle (impl->instance); }


} // namespace zbhost
