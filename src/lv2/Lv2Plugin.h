#pragma once

#include "lv2/Lv2Ports.h"
#include "processor/ZBProcessor.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "lv2/MessageLoop.h"

#include <array>
#include <limits>
#include <atomic>
#include <memory>

namespace zblv2
{
// One instance of the plug-in in an LV2 host: the processor behind control ports.
//
// Who owns a parameter's value. The host owns the input control ports and the plug-in never writes
// them. run() applies a port's value to the processor only when it differs from the value that port
// held at the previous run, so the processor's own changes (a program, a restored state, the stereo
// link's mirror, an edit in the editor) are not undone by an unchanged port. The host learns of those
// changes through the UI: every one is noted here, and the UI's idle callback writes the noted values
// to their ports through the host's write function, as a user's move on a control would be. Until the
// host's port shows the latest value written (or half a second has passed), a port change to one of
// the last values written is taken as an older echo and not applied, so a mirror never bounces back;
// a change to any other value is the host's own and is applied. After a state restore, the port values
// of the next run are adopted as they are: the host sets them from the same preset or session. When
// the UI opens it writes every parameter's value, so a host that missed a change while it was closed
// catches up.
class Lv2Plugin : private juce::AudioProcessorListener
{
public:
    // Without the host's URID map (lv2apply and lv2bench give none) it runs, and has no state to save.
    static std::unique_ptr<Lv2Plugin> create (double sampleRate, const LV2_Feature* const* features);
    ~Lv2Plugin() override;

    void connect (uint32_t port, void* data);
    void activate();
    void deactivate();
    void run (uint32_t numSamples);

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    ZBProcessor& getProcessor() { return *processor; }

    // The plug-in's own changes not yet written to the host, each handed to write (port index, plain
    // value); with `everything`, every parameter's current value. Called on the UI thread.
    template <typename Write>
    void takeChanges (bool everything, Write&& write)
    {
        for (uint32_t i = 0; i < kNumParameters; ++i)
        {
            auto& p = parameters[i];
            if (! p.changed.exchange (false) && ! everything)
                continue;
            const float value = everything ? plainValue (i, p.parameter->getValue()) : p.changedTo.load();
            p.noteWritten (value);
            write (firstParameter + i, value);
        }
    }

private:
    Lv2Plugin (double sampleRate, const LV2_URID_Map* map, uint32_t maxBlockLength);

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    float plainValue (uint32_t index, float normalised) const;
    void takePortValues (uint32_t numSamples);
    void processChunk (uint32_t offset, uint32_t numSamples, bool bypassed);

    struct Parameter
    {
        juce::RangedAudioParameter* parameter = nullptr;
        bool isDiscrete = false;
        const float* port = nullptr;
        float lastPortValue = 0.0f;              // audio thread
        float awaitedEcho = 0.0f;                 // audio thread: the written value being waited for
        uint32_t samplesAwaited = 0;              // audio thread
        std::atomic<bool> changed { false };      // the plug-in changed it since the UI last looked
        std::atomic<float> changedTo { 0.0f };
        std::atomic<float> writtenToHost { std::numeric_limits<float>::quiet_NaN() }; // the latest; NaN: no echo awaited
        std::array<std::atomic<float>, 8> recentlyWritten {}; // the last values written, to tell echoes from host changes
        std::atomic<uint32_t> nextRecent { 0 };

        // UI thread: a value about to be written to the host's port.
        void noteWritten (float value)
        {
            recentlyWritten[nextRecent.fetch_add (1) % recentlyWritten.size()].store (value);
            writtenToHost.store (value);
        }

        bool wasWritten (float value) const
        {
            for (const auto& v : recentlyWritten)
                if (v.load() == value)
                    return true;
            return false;
        }
    };

    // The framework's runtime and its message thread outlive the processor; the processor is declared last.
    PluginMessageThread messageThread;

    const double sampleRate;
    const uint32_t maxBlockLength;
    const LV2_URID stateKey, stringType; // 0 without a URID map

    std::array<Parameter, kNumParameters> parameters;
    std::array<const float*, kNumAudioInputs> audioInputs {};
    std::array<float*, kNumAudioOutputs> audioOutputs {};
    const float* enabledPort = nullptr;
    float* latencyPort = nullptr;
    std::atomic<bool> adoptPortValues { false };
    std::atomic<int> applyingHostValue { -1 }; // the parameter run() is setting from its port, if any
    bool prepared = false;

    juce::AudioBuffer<float> work;
    juce::MidiBuffer noMidi;

    std::unique_ptr<ZBProcessor> processor;
};
} // namespace zblv2
