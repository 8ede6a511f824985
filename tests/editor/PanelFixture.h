#pragma once

#include "Rendering.h"

#include "editor/GRMeter.h"
#include "editor/LedGroup.h"
#include "editor/UnitPanel.h"
#include "editor/ZBLook.h"
#include "processor/ZBProcessor.h"

#include <gtest/gtest.h>

// Unit A's panel at the editor's size, drawn through the editor's look, on a fresh processor.
class PanelFixture : public ::testing::Test
{
protected:
    PanelFixture()
    {
        panel.setLookAndFeel (&look);
        panel.setBounds (0, 0, 1150, 240);
        panel.setVisible (true);
    }

    ~PanelFixture() override { panel.setLookAndFeel (nullptr); }

    juce::RangedAudioParameter& param (const char* suffix)
    {
        return *processor.apvts.getParameter (ZBProcessor::unitPrefix (0) + suffix);
    }

    float plain (const char* suffix) { return param (suffix).convertFrom0to1 (param (suffix).getValue()); }

    void setPlain (const char* suffix, float value)
    {
        param (suffix).setValueNotifyingHost (param (suffix).convertTo0to1 (value));
    }

    // The panel's children in the order it adds them.
    juce::Slider& knob (int index) { return child<juce::Slider> (index); } // input, attack, release, output, mix
    juce::TextButton& onButton() { return child<juce::TextButton> (5); }
    LedGroup& detGroup() { return child<LedGroup> (6); }
    LedGroup& audioGroup() { return child<LedGroup> (7); }
    LedGroup& ratioGroup() { return child<LedGroup> (8); }
    GRMeter& meter() { return child<GRMeter> (9); }

    template <typename Type>
    Type& child (int index)
    {
        auto* c = dynamic_cast<Type*> (panel.getChildComponent (index));
        if (c == nullptr)
            throw std::runtime_error ("unexpected child " + std::to_string (index));
        return *c;
    }

    ZBProcessor processor;
    ZBLook look;
    UnitPanel panel { processor, 0 };
};
