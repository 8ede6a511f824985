#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Gain-reduction meter: ten LEDs on a 1 to 30 dB scale under a title, drawn over the panel's
// well. The owning panel writes `value` on every tick and repaints.
class GRMeter : public juce::Component
{
public:
    ~GRMeter() override;

    void paint (juce::Graphics&) override;

    float value = 0.0f; // gain reduction shown, dB (>= 0)
};
