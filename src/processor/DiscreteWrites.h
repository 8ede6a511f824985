#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

// Notes each switch and menu parameter that a host set to a normalised value between two of its meanings,
// so that the processor can tell the host the value it now means (the parameter itself reports only
// its meanings). Lock-free; the first 32 parameters.
class DiscreteWrites : private juce::AudioProcessorParameter::Listener
{
public:
    explicit DiscreteWrites (const juce::Array<juce::AudioProcessorParameter*>& all);
    ~DiscreteWrites() override;

    // Hands each parameter noted since the last call to fn, once.
    template <typename Fn>
    void takeEach (Fn&& fn)
    {
        const uint32_t noted = mask.exchange (0);
        for (int i = 0; i < watched.size(); ++i)
            if ((noted & (uint32_t { 1 } << i)) != 0)
                fn (*watched[i]);
    }

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    juce::Array<juce::AudioProcessorParameter*> watched; // by parameter index, null where not discrete
    std::atomic<uint32_t> mask { 0 };
};
