#pragma once

#include <juce_core/juce_core.h>

// Value texts shown by hosts and the editor's value pop-ups.
namespace zbtext
{
// One decimal, no unit: 5 -> "5.0", 10.5 -> "10.5".
juce::String knobText (float value);

// Nearest integer with ties to even, then "%": 50.5 -> "50%", 51.5 -> "52%".
juce::String percentText (float value);
} // namespace zbtext
