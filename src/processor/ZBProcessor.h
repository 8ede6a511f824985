#pragma once

#include "engine/Channel.h"
#include "engine/UnitRest.h"
#include "processor/LatencyBypass.h"
#include "processor/ParameterTable.h"
#include "processor/DiscreteWrites.h"
#include "processor/SentValues.h"
#include "processor/StereoHalfBandOversampler.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

// The plug-in processor: two compressor units (A = left or mono, B = right) driven by 20 parameters.
class ZBProcessor : public juce::AudioProcessor,
                    private juce::AudioProcessorValueTreeState::Listener,
                    private juce::Timer
{
    // The message loop, held from the start of the destructor until the last member is gone: declared
    // first, destroyed last (see the destructor).
    std::optional<juce::MessageManagerLock> teardownLock;

public:
    // Every parameter of a unit is linked; its position in the unit's table is its suffix index.
    static constexpr int kNumLinked = zbparams::kNumUnitParameters;
    static constexpr int kNumParameters = zbparams::kNumParameters;

    // How often the message thread takes up link work that other threads parked.
    static constexpr int kLinkPollMs = 10;

    ZBProcessor();
    ~ZBProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    // The host's own bypass: the input, delayed by the reported latency like the processed signal.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    // "a_" for unit 0, "b_" for any other unit.
    static juce::String unitPrefix (int unit);

    // Snapshot of one unit's settings from the current parameter values (unit 0 = A, any other = B).
    zbs::ChannelSettings readUnit (int unit) const;

    // Copies the nine settings of unit `from` onto unit `to` as host gestures.
    void copyUnit (int from, int to);

    // Applies factory program `program` to one unit (0 = A, 1 = B) and engages it; mix stays.
    void applyPreset (int unit, int program);

    juce::AudioProcessorValueTreeState apvts;
    zbs::Channel channels[2];
    // Where the units and the whole processor rest on silence (switched off, everything runs in full).
    zbs::UnitRest rest;

private:
    static BusesProperties makeBuses();

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void timerCallback() override;
    void applyParkedLinkWork();
    void applyLinkWorkOnAudioThread();

    // Where the link work is done: at the start of the next block on the host's audio thread, or by the
    // message thread's poll.
    bool linkWorkOnAudioThread() const;
    void syncParam (int unit, int index, float value);
    void applyProgram (int program);

    // The framework's own test takes a lock: the message thread is told by the id its polls record.
    bool onMessageThread() const;
    // The thread that runs processBlock, when it is not the message thread.
    bool isAudioThread() const;

    // Link work reaches the wrapper only while the host link is open: closing it waits for a pass under
    // way, so nothing is sent into a wrapper that is being deactivated or torn down.
    void openHostLink();
    void closeHostLink();

    // What the units' link inputs carry in a block: nothing, each other's detector signal, or "Link In".
    enum class LinkSource { none, otherUnit, sidechain };

    LinkSource linkSourceFor (int cables, const juce::AudioBuffer<float>& buffer) const;
    static zbs::LinkRoute routeOf (LinkSource source);

    // Whether the block's input is silence and nothing carried would change by processing it.
    bool restsOnSilence (const juce::AudioBuffer<float>& buffer, int numSamples, int numChannels, LinkSource source,
                         bool bypassed) const;

    // Runs the first numChannels channels through both units over at most preparedBlockSize samples;
    // the units are already configured for the block.
    void processSlice (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, int numChannels, LinkSource source);

    // Both kinds of block: the units always run, the bypass fades between their output and the delayed input.
    void processMain (juce::AudioBuffer<float>& buffer, bool bypassed);

    // Tells the host again, from the block after a restore, each value the restore changed.
    void announceRestoredValues();

    std::atomic<bool> syncing { false };
    std::array<std::atomic<float>, 2 * kNumLinked> pendingValues {};
    std::atomic<uint32_t> pendingMask { 0 };
    std::atomic<bool> copyPending { false };
    std::atomic<uint32_t> restoredToAnnounce { 0 }; // one bit per parameter, in host order
    static_assert (kNumParameters <= 32);
    std::atomic<int> parkedProgram { -1 };       // a program chosen on the audio thread, or -1
    std::atomic<juce::Thread::ThreadID> audioThread { nullptr };
    std::atomic<juce::Thread::ThreadID> messageThread { nullptr };

    // An LV2 host calls the plug-in from threads of its own and may destroy it at any moment but during a run,
    // while our LV2 wrapper runs a message thread beside them: there the link work is done at the start of
    // the next block, on the host's audio thread, between the host's own parameter changes and its teardown.
    const bool lv2Wrapper = wrapperType == wrapperType_LV2;

    // Whether the message loop last ran on a thread the framework started itself: the VST3 wrapper's own,
    // until the host shows the editor. A host expects no call from there and makes its own calls meanwhile,
    // so the link work goes to the audio thread, whose changes the wrapper hands the host with the block.
    std::atomic<bool> messageLoopOnFrameworkThread { false };

    // The one thread doing link work at a time (none: nullptr); what it changes is the plug-in's own edit.
    std::atomic<juce::Thread::ThreadID> linkWorker { nullptr };

    juce::CriticalSection hostLinkLock;
    bool hostLinkOpen = true; // guarded by hostLinkLock

    // What the plug-in itself last sent on each linked parameter (slot = unit * 9 + suffix index), and the
    // audio clock that dates it: a host's late echo of such a value is not a change to mirror.
    std::array<SentValues, 2 * kNumLinked> sentValues;
    std::atomic<uint32_t> audioClock { 0 };
    std::atomic<uint32_t> echoWindow { 48000 };

    // Switches and menus a host set between two meanings, told their meaning back with the link work.
    DiscreteWrites discreteWrites { getParameters() };

    // JUCE's 2x oversampler reports the latency; the side-by-side one, equal to it sample for sample, runs the audio.
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    StereoHalfBandOversampler mainOversampling;
    StereoHalfBandOversampler linkOversampling;
    LatencyBypass bypass;

    int currentProgram = 0;
    int preparedChannels = 0;
    int preparedBlockSize = 0;

    // Raw parameter values resolved once, so the audio thread never builds ID strings.
    std::array<std::array<std::atomic<float>*, kNumLinked>, 2> unitValues {};
    std::array<std::array<juce::RangedAudioParameter*, kNumLinked>, 2> unitParameters {};
    std::atomic<float>* linkValue = nullptr;
    std::atomic<float>* cablesValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZBProcessor)
};
