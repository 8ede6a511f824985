#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A small LV2 host on lilv, for tests and benchmarks: it offers the features that JUCE-built plug-ins
// require (URID map and unmap, options with the block length and sample rate, bounded block length),
// connects every port and times the plug-in's run calls in thread CPU time.
namespace zbhost
{

enum class PortType { audio, control, atom, cv, other };

struct PortInfo
{
    uint32_t index = 0;
    PortType type = PortType::other;
    bool isInput = true;
    std::string symbol, name;
    std::string groupSymbol, groupName; // the port group the port belongs to; empty when none
    std::string designation;            // URI of the port's designation; empty when none
    float minimum = 0.0f, maximum = 1.0f, defaultValue = 0.0f; // undeclared bounds read as 0 and 1, the default as the minimum
    bool optional = false;              // lv2:connectionOptional
    uint32_t minimumSize = 0;           // atom ports: the buffer size the plug-in asks for, in bytes
    std::vector<std::string> properties; // URIs of the port's lv2:portProperty values
    std::string unit;                   // URI of the port's units:unit; empty when none
    std::vector<std::pair<std::string, float>> scalePoints; // menu entries (label, value), by ascending value

    bool hasProperty (const std::string& uri) const;
};

// A property the host may set with patch:Set messages (how JUCE plug-ins expose their parameters).
struct ParameterInfo
{
    std::string uri, label;
    float minimum = 0.0f, maximum = 1.0f, defaultValue = 0.0f;
    std::vector<std::pair<std::string, float>> scalePoints; // menu entries (label, value), by ascending value
};

struct PluginInfo
{
    std::string uri, name;
    std::vector<PortInfo> ports;            // in port index order
    std::vector<ParameterInfo> parameters;  // sorted by URI
    std::optional<uint32_t> latencyPort;    // the control output that reports latency
    std::vector<std::string> requiredFeatures;

    std::vector<const PortInfo*> portsOf (PortType type, bool isInput) const;
    const PortInfo* findPort (const std::string& symbol) const;
    const ParameterInfo* findParameter (const std::string& uri) const;
};

class Lv2Instance;

class Lv2Host
{
public:
    Lv2Host();
    ~Lv2Host();
    Lv2Host (const Lv2Host&) = delete;
    Lv2Host& operator= (const Lv2Host&) = delete;

    // Load one bundle directory (throws std::runtime_error when it has no manifest), or every
    // bundle on LV2_PATH or the system's default LV2 directories.
    void loadBundle (const std::string& directory);
    void loadInstalled();

    std::vector<std::string> pluginUris() const;
    bool hasPlugin (const std::string& uri) const;

    // Both throw std::runtime_error for an unknown URI; instantiate also when the plug-in needs a
    // feature this host lacks, has a port it cannot connect, or refuses to start.
    PluginInfo describe (const std::string& uri) const;
    std::unique_ptr<Lv2Instance> instantiate (const std::string& uri, double sampleRate, uint32_t maxBlockLength) const;

    struct State;

private:
    std::shared_ptr<State> state;
};

// A running plug-in. Audio and CV ports get host-owned buffers of maxBlockLength samples, control
// ports start at their defaults, atom inputs are empty sequences (plus any queued patch:Set) and atom
// outputs are reset to their full capacity before every run.
class Lv2Instance
{
public:
    ~Lv2Instance();
    Lv2Instance (const Lv2Instance&) = delete;
    Lv2Instance& operator= (const Lv2Instance&) = delete;

    const PluginInfo& info() const;
    uint32_t maxBlockLength() const;

    int numAudioInputs() const;
    int numAudioOutputs() const;
    float* audioInput (int channel);            // the channel-th audio input in port order
    const float* audioOutput (int channel) const;

    // Control ports by symbol; false or empty for an unknown symbol.
    bool setControl (const std::string& symbol, float value);
    std::optional<float> control (const std::string& symbol) const;

    // Queue a patch:Set of a writable parameter for the next run; false for an unknown parameter.
    bool setParameter (const std::string& uri, float value);

    // The plug-in's own state as its state interface stores it: each property's key URI with its value
    // as text (string and chunk values alike); empty when the plug-in has no state interface or fails.
    using Properties = std::vector<std::pair<std::string, std::string>>;
    Properties saveProperties();

    // Hands the properties (as strings) to the plug-in's state restore; returns the status it reports,
    // or -1 when it has no state interface.
    int restoreProperties (const Properties& properties);

    // Loads a preset of the world as jalv and Ardour do: the plug-in's state restore, then the preset's
    // port values onto the controls. False for an unknown preset.
    bool loadPreset (const std::string& presetUri);

    // The plug-in's own instance handle, as a UI with instance access receives it.
    void* handle() const;

    // The value of the latency port after the last run; empty when the plug-in has none.
    std::optional<float> latency() const;

    // Run one block of numSamples (at most maxBlockLength, else std::invalid_argument).
    void run (uint32_t numSamples);

    struct Impl;
    explicit Lv2Instance (std::unique_ptr<Impl>);

private:
    std::unique_ptr<Impl> impl;
};

} // namespace zbhost
