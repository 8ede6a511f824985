#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zbparams
{
// A change the system makes itself, framed as a gesture so the host records it like a user's move.
inline void setAsGesture (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}
} // namespace zbparams
