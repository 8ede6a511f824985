#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// Every parameter's plain value as the processor reads it (switches and choices snapped), in host order.
inline std::vector<float> parameterValues (juce::AudioProcessor& processor)
{
    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        values.push_back (ranged != nullptr ? ranged->convertFrom0to1 (ranged->getValue()) : parameter->getValue());
    }

    return values;
}

// Moves every parameter away from its default, except "link", which would mirror the units.
inline void moveAwayFromDefaults (juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);

        if (withId != nullptr && withId->paramID == "link")
            continue;

        parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 0.8f : 0.2f);
    }
}
