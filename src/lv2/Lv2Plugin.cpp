/*
 * Adapts the JUCE processor to LV2's C interface. The tables at the end pass each host call on an
 * instance, through guarded, to the Lv2Plugin object behind the handle. The host connects ports,
 * activates, then calls run, which first turns port changes into parameter changes and then
 * processes audio in pieces through a work buffer. Parameter changes also travel the other way,
 * noted by the listener callback in atomics; values written to the host are tracked until they
 * come back, so that an echo is not mistaken for a host change.
 */
#include "lv2/Lv2Plugin.h"
#include "lv2/Features.h"
#include "lv2/Lv2Guard.h"
#include "lv2/StateText.h"

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <cmath>
#include <cstring>

namespace zblv2
{
namespace
{
// The block length prepared when the host does not tell its own; longer runs are taken in pieces.
constexpr uint32_t kDefaultBlockLength = 4096;

// How long a value the UI wrote may take to come back on its port before host changes count again.
constexpr double kEchoTimeoutSeconds = 0.5;

// Option keys and types are numbers the host assigns to URIs, so without the map feature none can
// be recognised and the default is used.
uint32_t maxBlockLengthFrom (const LV2_Options_Option* options, const LV2_URID_Map* mapFeature)
{
    if (mapFeature == nullptr)
        return kDefaultBlockLength;

    const auto& map = *mapFeature;
    const auto maxKey = map.map (map.handle, LV2_BUF_SIZE__maxBlockLength);
    const auto intType = map.map (map.handle, LV2_ATOM__Int);

    // The list ends at a zero key. An entry counts only with the right key, type and size and a
    // positive value: 512 is returned as it is, while 0 or -1 is passed over and the search ends
    // at 4096. The result is thus never 0, which run needs to advance through a block.
    for (auto* o = options; o != nullptr && o->key != 0; ++o)
        if (o->key == maxKey && o->type == intType && o->size == sizeof (int32_t) && o->value != nullptr)
            if (const auto value = *static_cast<const int32_t*> (o->value); value > 0)
                return (uint32_t) value;

    return kDefaultBlockLength;
}

// The bundle's description declares the same URI and stores presets under it; the two must change
// together.
std::string stateKeyUri() { return std::string (JucePlugin_LV2URI) + kStateKeySuffix; }

// Whether two port values are the same bits (a NaN equals itself, so it counts as one change).
bool sameValue (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }
} // namespace

std::unique_ptr<Lv2Plugin> Lv2Plugin::create (double sampleRate, const LV2_Feature* const* features)
{
    // Written as a negation so that a NaN rate is refused as well.
    if (! (sampleRate > 0.0))
        return nullptr;

    const auto* map = static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*> (featureData (features, LV2_OPTIONS__options));
    auto plugin = std::unique_ptr<Lv2Plugin> (new Lv2Plugin (sampleRate, map, maxBlockLengthFrom (options, map)));

    // Port numbers are fixed at compile time, so a processor with another number of channels or
    // parameters would be addressed wrongly; the host gets a null instance instead.
    if (plugin->processor->getTotalNumInputChannels() != (int) kNumAudioInputs
        || plugin->processor->getTotalNumOutputChannels() != (int) kNumAudioOutputs
        || plugin->processor->getParameters().size() != (int) kNumParameters)
        return nullptr;

    return plugin;
}

// Zero is not a valid mapped id, so a zero stateKey stands for a host without the map feature, and
// save and restore test for it.
Lv2Plugin::Lv2Plugin (double rate, const LV2_URID_Map* map, uint32_t blockLength)
    : sampleRate (rate),
      maxBlockLength (blockLength),
      stateKey (map != nullptr ? map->map (map->handle, stateKeyUri().c_str()) : 0),
      stringType (map != nullptr ? map->map (map->handle, LV2_ATOM__String) : 0)
{
    auto created = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_LV2);
    processor.reset (dynamic_cast<ZBProcessor*> (created.release()));
    jassert (processor != nullptr);

    const auto& all = processor->getParameters();
    // Bounded by both counts, because create compares them only after this constructor has run.
    for (int i = 0; i < juce::jmin (all.size(), (int) kNumParameters); ++i)
    {
        auto& p = parameters[(size_t) i];
        p.parameter = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        p.isDiscrete = p.parameter->isDiscrete() || p.parameter->isBoolean();
        // Starting from the parameter's present value means a port that holds the same value on
        // the first run is not taken for a change.
        p.lastPortValue = plainValue ((uint32_t) i, p.parameter->getValue());
    }

    // Allocated once for the longest piece, so that processing does not have to allocate.
    work.setSize ((int) kNumAudioInputs, (int) maxBlockLength);
    // Registered last: the callback reads the parameter table, which must be filled by then.
    processor->addListener (this);
}

Lv2Plugin::~Lv2Plugin()
{
    // No change reaches this wrapper once this returns (the processor's listener lock waits for one under
    // way); then the processor goes, holding the message loop for its own teardown.
    processor->removeListener (this);
    processor.reset();
}

float Lv2Plugin::plainValue (uint32_t index, float normalised) const
{
    return parameters[index].parameter->convertFrom0to1 (normalised);
}

void Lv2Plugin::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    // applyingHostValue is the index takePortValues is setting right now, or -1; that change came
    // from the host and must not be noted as one to send back.
    if (index < 0 || index >= (int) kNumParameters || index == applyingHostValue.load())
        return;

    auto& p = parameters[(size_t) index];
    // The value is stored before the flag, so whoever sees the flag finds this value or a newer
    // one.
    p.changedTo.store (plainValue ((uint32_t) index, newValue));
    p.changed.store (true);
}

// Only stores pointers; the data is read or written in run. Null is accepted and means
// unconnected. The two special ports are tested before the parameters, which take the remaining
// indices, and a port number beyond the last is ignored. With four audio inputs, port 5 becomes
// audioOutputs[1].
void Lv2Plugin::connect (uint32_t port, void* data)
{
    if (port < kNumAudioInputs)
        audioInputs[port] = static_cast<const float*> (data);
    else if (port < kNumAudioInputs + kNumAudioOutputs)
        audioOutputs[port - kNumAudioInputs] = static_cast<float*> (data);
    else if (port == enabled)
        enabledPort = static_cast<const float*> (data);
    else if (port == latency)
        latencyPort = static_cast<float*> (data);
    else if (port < kNumPorts)
        parameters[port - firstParameter].port = static_cast<const float*> (data);
}

void Lv2Plugin::activate()
{
    processor->setRateAndBufferSizeDetails (sampleRate, (int) maxBlockLength);
    processor->prepareToPlay (sampleRate, (int) maxBlockLength);
    // Set last: if preparing throws, the guard swallows it and run keeps writing silence.
    prepared = true;
}

void Lv2Plugin::deactivate()
{
    // Cleared first, so that run stays silent even if releasing throws.
    prepared = false;
    processor->releaseResources();
}

// Applies what the host changed on the parameter ports since the last run. A value written to the
// host comes back on its port later, so while one is awaited a port value may be that echo, an
// older echo, or a change by the host; only the last is passed to the processor.
void Lv2Plugin::takePortValues (uint32_t numSamples)
{
    // After a restore the ports may still hold values from before it. For one run, changes are
    // recorded in lastPortValue but not applied, so they do not overwrite the restored state.
    const bool adopt = adoptPortValues.exchange (false);
    const auto echoTimeout = (uint32_t) (kEchoTimeoutSeconds * sampleRate);

    for (auto& p : parameters)
    {
        if (p.port == nullptr)
            continue;

        const float value = *p.port;
        float latest = p.writtenToHost.load();
        // NaN in writtenToHost means that nothing is awaited.
        const bool awaiting = ! std::isnan (latest);

        if (awaiting)
        {
            // A newer written value restarts the wait.
            if (! sameValue (latest, p.awaitedEcho))
            {
                p.awaitedEcho = latest;
                p.samplesAwaited = 0;
            }
            // Time is counted in processed samples: at 48 kHz the limit is 24000, so with runs of
            // 512 the wait ends on the 47th, at 24064.
            p.samplesAwaited += numSamples;
        }

        const bool changed = ! sameValue (value, p.lastPortValue);
        // Updated before any early exit, so each new port value is judged once only.
        p.lastPortValue = value;

        // For example, 3 and then 5 were written: a port showing 3 is skipped as an old echo, 5
        // ends the wait, and 7, never written, is applied as the host's change.
        if (awaiting)
        {
            const bool timedOut = p.samplesAwaited > echoTimeout;
            // The port holds the latest value written (echoed, or there already): the wait is over.
            if (value == latest || timedOut)
            {
                // Clears only the value read above; if a newer one was written meanwhile, the
                // exchange fails and the wait goes on for that one.
                p.writtenToHost.compare_exchange_strong (latest, std::numeric_limits<float>::quiet_NaN());
                continue;
            }
            // An echo of an earlier value written: the processor already holds a newer one.
            if (! changed || p.wasWritten (value))
                continue;
            // Any other value is the host's own change, which wins.
            p.writtenToHost.compare_exchange_strong (latest, std::numeric_limits<float>::quiet_NaN());
        }
        else if (! changed)
        {
            continue;
        }

        if (adopt || ! std::isfinite (value))
            continue;

        auto& parameter = *p.parameter;
        const auto& range = parameter.getNormalisableRange();
        // Rounded before limiting, so the result cannot leave the range: on a menu of 0 to 3, 2.6
        // becomes 3 and 3.7 is rounded to 4 and limited to 3.
        const float plain = juce::jlimit (range.start, range.end, p.isDiscrete ? std::round (value) : value);
        const float normalised = parameter.convertTo0to1 (plain);

        if (parameter.getValue() != normalised)
        {
            // The framework tells processor listeners of this too: the host's own change is not noted.
            applyingHostValue.store ((int) (&p - parameters.data()));
            // setValue alone tells no listener; the next call does, and both must happen while
            // applyingHostValue holds this index.
            parameter.setValue (normalised);
            parameter.sendValueChangedMessageToListeners (normalised);
            applyingHostValue.store (-1);
        }
    }
}

// Processes one piece, which must not exceed maxBlockLength, the size of the work buffer. All
// inputs are copied before any output is written, so the host may use the same memory for both.
void Lv2Plugin::processChunk (uint32_t offset, uint32_t numSamples, bool bypassed)
{
    const auto n = (int) numSamples;
    // Refers to the work buffer's memory instead of owning any.
    juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), (int) kNumAudioInputs, n);

    for (uint32_t c = 0; c < kNumAudioInputs; ++c)
    {
        if (audioInputs[c] != nullptr)
            block.copyFrom ((int) c, 0, audioInputs[c] + offset, n);
        else
            block.clear ((int) c, 0, n);
    }

    if (bypassed)
        processor->processBlockBypassed (block, noMidi);
    else
        processor->processBlock (block, noMidi);

    // The processor works in place, so its outputs are the first channels of the block.
    for (uint32_t c = 0; c < kNumAudioOutputs; ++c)
        if (audioOutputs[c] != nullptr)
            std::memcpy (audioOutputs[c] + offset, block.getReadPointer ((int) c), numSamples * sizeof (float));
}

void Lv2Plugin::run (uint32_t numSamples)
{
    const juce::ScopedNoDenormals noDenormals;
    // Done even when not prepared or when numSamples is 0, so parameter changes still reach the
    // processor.
    takePortValues (numSamples);

    if (! prepared)
    {
        for (auto* out : audioOutputs)
            if (out != nullptr)
                std::fill (out, out + numSamples, 0.0f);
        return;
    }

    // An unconnected port counts as enabled.
    const bool bypassed = enabledPort != nullptr && *enabledPort < 0.5f;

    // With a maximum of 4096, a run of 10000 is taken as 4096, 4096 and 1808.
    for (uint32_t offset = 0; offset < numSamples; offset += maxBlockLength)
        processChunk (offset, std::min (maxBlockLength, numSamples - offset), bypassed);

    // Read after processing, so it includes the effect of parameter changes taken in this run.
    if (latencyPort != nullptr)
        *latencyPort = (float) processor->getLatencySamples();
}

LV2_State_Status Lv2Plugin::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (stateKey == 0)
        return LV2_STATE_ERR_NO_FEATURE;

    juce::MemoryBlock block;
    processor->getStateInformation (block);
    const auto text = encodeStateText (block);
    // The size includes the terminating zero, as an LV2 string value requires.
    return store (handle, stateKey, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, stringType,
                  LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Lv2Plugin::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (stateKey == 0)
        return LV2_STATE_ERR_NO_FEATURE;

    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const auto* data = retrieve (handle, stateKey, &size, &type, &flags);

    if (data == nullptr)
        return LV2_STATE_ERR_NO_PROPERTY;
    if (type != stringType)
        return LV2_STATE_ERR_BAD_TYPE;

    // Decoding comes before any change, so unreadable text leaves the processor as it was.
    const auto block = decodeStateText (static_cast<const char*> (data), size);
    if (! block.has_value())
        return LV2_STATE_ERR_UNKNOWN;

    processor->setStateInformation (block->getData(), (int) block->getSize());
    adoptPortValues.store (true);
    return LV2_STATE_SUCCESS;
}

namespace
{
// The handle is the pointer released by instantiation, valid until cleanup deletes it.
Lv2Plugin& pluginOf (LV2_Handle handle) { return *static_cast<Lv2Plugin*> (handle); }

// Flags and features passed by the host are ignored; an exception is reported as an unknown error.
const LV2_State_Interface stateInterface {
    [] (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t, const LV2_Feature* const*)
    {
        return guarded (LV2_STATE_ERR_UNKNOWN, [&] { return pluginOf (handle).save (store, state); });
    },
    [] (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t, const LV2_Feature* const*)
    {
        return guarded (LV2_STATE_ERR_UNKNOWN, [&] { return pluginOf (handle).restore (retrieve, state); });
    },
};

// The order of the entries is fixed by LV2_Descriptor: URI, instantiate, connect, activate, run,
// deactivate, cleanup, extension data.
const LV2_Descriptor descriptor {
    JucePlugin_LV2URI,
    [] (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) -> LV2_Handle
    {
        // Ownership passes to the host until cleanup. The result type is spelled out because
        // nullptr alone would deduce its own type rather than a handle.
        return guarded<LV2_Handle> (nullptr, [&] { return static_cast<LV2_Handle> (Lv2Plugin::create (rate, features).release()); });
    },
    [] (LV2_Handle handle, uint32_t port, void* data) { guarded ([&] { pluginOf (handle).connect (port, data); }); },
    [] (LV2_Handle handle) { guarded ([&] { pluginOf (handle).activate(); }); },
    [] (LV2_Handle handle, uint32_t numSamples) { guarded ([&] { pluginOf (handle).run (numSamples); }); },
    [] (LV2_Handle handle) { guarded ([&] { pluginOf (handle).deactivate(); }); },
    [] (LV2_Handle handle) { guarded ([&] { delete &pluginOf (handle); }); },
    [] (const char* uri) -> const void*
    {
        return std::strcmp (uri, LV2_STATE__interface) == 0 ? &stateInterface : nullptr;
    },
};
} // namespace
} // namespace zblv2

// Hosts count up from 0 until they get null, so this library offers one plug-in.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? &zblv2::descriptor : nullptr;
}
