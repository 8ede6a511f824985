#include "processor/ZBProcessor.h"
#include "processor/ParameterText.h"
#include "processor/SwitchParameter.h"

namespace
{
const juce::StringArray kRatioChoices { "1:1", "2:1", "3:1", "4:1", "6:1", "10:1 Opto", "20:1", "Nuke" };
const juce::StringArray kAudioChoices { "Norm", "HP", "Dist 2", "Dist 2 + HP", "Dist 3", "Dist 3 + HP" };
const juce::StringArray kDetectorChoices { "Norm", "HP", "Band Emphasis", "HP + Band",
                                           "Link", "Link + HP", "Link + Band", "Link + HP + Band" };
const juce::StringArray kCablesChoices { "Collegati", "Scollegati", "Sidechain esterno" };

constexpr int kVersionHint = 1;
} // namespace

juce::String ZBProcessor::unitPrefix (int unit)
{
    return unit == 0 ? "a_" : "b_";
}

juce::AudioProcessorValueTreeState::ParameterLayout ZBProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int unit = 0; unit < 2; ++unit)
    {
        const auto idPrefix = unitPrefix (unit);
        const juce::String namePrefix = unit == 0 ? "A " : "B ";
        const auto id = [&] (const char* suffix) { return juce::ParameterID { idPrefix + suffix, kVersionHint }; };

        // The four knobs share one 0..10.5 range, default and text.
        const auto addKnob = [&] (const char* suffix, const char* baseName)
        {
            layout.add (std::make_unique<juce::AudioParameterFloat> (
                id (suffix), namePrefix + baseName, juce::NormalisableRange<float> (0.0f, 10.5f, 0.01f, 1.0f), 5.0f,
                juce::AudioParameterFloatAttributes().withStringFromValueFunction (
                    [] (float value, int) { return zbtext::knobText (value); })));
        };

        addKnob ("in", "Input");
        addKnob ("att", "Attack");
        addKnob ("rel", "Release");
        addKnob ("out", "Output");

        layout.add (std::make_unique<juce::AudioParameterChoice> (id ("ratio"), namePrefix + "Ratio", kRatioChoices, 4));
        layout.add (std::make_unique<juce::AudioParameterChoice> (id ("audio"), namePrefix + "Audio", kAudioChoices, 0));
        layout.add (std::make_unique<juce::AudioParameterChoice> (id ("det"), namePrefix + "Detector", kDetectorChoices, 0));
        layout.add (std::make_unique<SwitchParameter> (id ("on"), namePrefix + "In", true));
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            id ("mix"), namePrefix + "Mix", juce::NormalisableRange<float> (0.0f, 100.0f, 0.1f, 1.0f), 100.0f,
            juce::AudioParameterFloatAttributes().withLabel ("%").withStringFromValueFunction (
                [] (float value, int) { return zbtext::percentText (value); })));
    }

    layout.add (std::make_unique<SwitchParameter> (juce::ParameterID { "link", kVersionHint }, "Stereo Link", false));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "cables", kVersionHint }, "Link Cables",
                                                              kCablesChoices, 0));
    return layout;
}
