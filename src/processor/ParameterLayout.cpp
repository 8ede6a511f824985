#include "processor/ZBProcessor.h"
#include "processor/ParameterTable.h"
#include "processor/ParameterText.h"
#include "processor/SwitchParameter.h"

namespace
{
constexpr int kVersionHint = 1;

juce::StringArray choiceTexts (const zbparams::Choices& choices)
{
    return juce::StringArray (choices.texts, choices.count);
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const zbparams::Parameter& p, const juce::String& idPrefix,
                                                           const juce::String& namePrefix)
{
    const juce::ParameterID id { idPrefix + p.id, kVersionHint };
    const auto name = namePrefix + p.name;
    const juce::NormalisableRange<float> range (0.0f, p.end, p.step, 1.0f);

    switch (p.kind)
    {
        case zbparams::Kind::knob:
            return std::make_unique<juce::AudioParameterFloat> (
                id, name, range, p.defaultValue,
                juce::AudioParameterFloatAttributes().withStringFromValueFunction (
                    [] (float value, int) { return zbtext::knobText (value); }));
        case zbparams::Kind::percent:
            return std::make_unique<juce::AudioParameterFloat> (
                id, name, range, p.defaultValue,
                juce::AudioParameterFloatAttributes().withLabel ("%").withStringFromValueFunction (
                    [] (float value, int) { return zbtext::percentText (value); }));
        case zbparams::Kind::choice:
            return std::make_unique<juce::AudioParameterChoice> (id, name, choiceTexts (p.choices), (int) p.defaultValue);
        case zbparams::Kind::toggle:
            break;
    }
    return std::make_unique<SwitchParameter> (id, name, p.defaultValue > 0.5f);
}
} // namespace

juce::String ZBProcessor::unitPrefix (int unit)
{
    return unit == 0 ? "a_" : "b_";
}

juce::AudioProcessorValueTreeState::ParameterLayout ZBProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int unit = 0; unit < 2; ++unit)
        for (const auto& p : zbparams::kUnitParameters)
            layout.add (makeParameter (p, unitPrefix (unit), unit == 0 ? "A " : "B "));

    for (const auto& p : zbparams::kSharedParameters)
        layout.add (makeParameter (p, {}, {}));
    return layout;
}
