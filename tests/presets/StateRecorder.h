#pragma once

#include "presets/SoundFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// A processor whose state is a given byte block; it records every restore and every change notice
// in the order they arrive, and forgets its sound name when it goes, as every processor should.
class StateRecorder : public juce::AudioProcessor,
                      private juce::AudioProcessorListener
{
public:
    explicit StateRecorder (std::initializer_list<uint8_t> bytes = { 1, 2, 3 })
    {
        setState (bytes);
        addListener (this);
    }

    ~StateRecorder() override
    {
        removeListener (this);
        kqpresets::forgetCurrentName (*this);
    }

    void setState (std::initializer_list<uint8_t> bytes) { state = juce::MemoryBlock (bytes.begin(), bytes.size()); }

    juce::MemoryBlock state;
    std::vector<juce::MemoryBlock> restored;
    juce::StringArray events;

    const juce::String getName() const override { return "Prova"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override { destData = state; }

    void setStateInformation (const void* data, int sizeInBytes) override
    {
        restored.emplace_back (data, (size_t) sizeInBytes);
        events.add ("restored");
    }

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails& details) override
    {
        const bool allDefaults = details.latencyChanged && details.parameterInfoChanged && details.programChanged
                                 && ! details.nonParameterStateChanged;
        events.add (allDefaults ? "changed (default flags)" : "changed (other flags)");
    }
};
