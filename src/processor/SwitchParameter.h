#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A switch that reports exactly the normalised value of what it means, 0 or 1, whatever a host set it to:
// the framework's own keeps and reports the raw value (0.864 for a switch that is on).
class SwitchParameter : public juce::AudioParameterBool
{
public:
    using juce::AudioParameterBool::AudioParameterBool;

private:
    float getValue() const override { return get() ? 1.0f : 0.0f; }
};
