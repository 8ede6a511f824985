#include "render/ParameterSettings.h"
#include "processor/ParameterGesture.h"

#include "render/RenderError.h"

#include <cmath>
#include <cstdlib>

namespace zbrender
{
namespace
{
bool isWholeIndexParameter (const juce::RangedAudioParameter& parameter)
{
    return dynamic_cast<const juce::AudioParameterChoice*> (&parameter) != nullptr
        || dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr;
}

// The whole text must be a finite number; "5x", "" and "nan" are refused.
bool parseNumber (const juce::String& text, double& result)
{
    const auto utf8 = text.toStdString();
    char* end = nullptr;
    result = std::strtod (utf8.c_str(), &end);
    return ! utf8.empty() && end == utf8.c_str() + utf8.size() && std::isfinite (result);
}

juce::String plainText (double value)
{
    return juce::String (value, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

juce::String rangeText (const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
    {
        juce::StringArray entries;
        for (int i = 0; i < choice->choices.size(); ++i)
            entries.add (juce::String (i) + " \"" + choice->choices[i] + "\"");
        return "choice " + entries.joinIntoString (", ");
    }
    if (isWholeIndexParameter (parameter))
        return "switch 0 (off) or 1 (on)";
    return plainText (range.start) + " to " + plainText (range.end) + (parameter.getLabel().isEmpty() ? "" : " " + parameter.getLabel());
}
} // namespace

void applyProgram (ZBProcessor& processor, const juce::String& program)
{
    const int count = processor.getNumPrograms();
    int index = -1;

    if (program.isNotEmpty() && program.containsOnly ("0123456789"))
    {
        const int number = program.length() < 10 ? program.getIntValue() : count;
        index = number < count ? number : -1;
    }
    else
        for (int i = 0; i < count && index < 0; ++i)
            if (processor.getProgramName (i).equalsIgnoreCase (program.trim()))
                index = i;

    if (index < 0)
        throw UsageError ("unknown program \"" + program.toStdString() + "\" (see --list-programs)");

    processor.setCurrentProgram (index);
}

void applySetting (ZBProcessor& processor, const juce::String& id, const juce::String& valueText)
{
    auto* parameter = processor.apvts.getParameter (id);
    if (parameter == nullptr)
        throw UsageError ("unknown parameter \"" + id.toStdString() + "\" (see --list-params)");

    const auto& range = parameter->getNormalisableRange();
    double value = 0;
    const bool valid = parseNumber (valueText, value) && value >= range.start && value <= range.end
                    && (! isWholeIndexParameter (*parameter) || value == std::floor (value));
    if (! valid)
        throw UsageError ("invalid value \"" + valueText.toStdString() + "\" for " + id.toStdString()
                           + ", expected " + rangeText (*parameter).toStdString());

    zbparams::setAsGesture (*parameter, parameter->convertTo0to1 ((float) value));
}

void deliverQueuedUpdates()
{
    // Messages are delivered in order, so once this one arrives everything queued before it has run.
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    while (! *delivered)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

juce::String programTable (ZBProcessor& processor)
{
    juce::String table;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        table << juce::String (i).paddedLeft (' ', 3) << "  " << processor.getProgramName (i) << "\n";
    return table;
}

juce::String parameterTable (ZBProcessor& processor)
{
    juce::String table;
    for (auto* p : processor.getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            const float defaultPlain = parameter->convertFrom0to1 (parameter->getDefaultValue());
            table << parameter->getParameterID().paddedRight (' ', 9) << parameter->getName (40).paddedRight (' ', 14)
                  << rangeText (*parameter) << "  [default " << plainText (defaultPlain) << "]\n";
        }
    return table;
}
} // namespace zbrender
