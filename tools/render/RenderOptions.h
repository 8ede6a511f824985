#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace zbrender
{
// What one run of the renderer was asked to do.
struct Options
{
    enum class Action { render, help, listPrograms, listParams };

    Action action = Action::render;
    juce::File input, output;
    juce::File sidechain;   // none when it is the default File()
    std::optional<juce::String> program; // index or name
    juce::File sound;       // a .kqsuono file; none when it is the default File()
    std::vector<std::pair<juce::String, juce::String>> settings; // parameter ID and value text, in order given
    bool floatOutput = false;
    bool compensateLatency = true;
};

// Reads the arguments after the program name; throws UsageError for anything it cannot take.
Options parseArguments (const juce::StringArray& args);

juce::String usageText();
} // namespace zbrender
