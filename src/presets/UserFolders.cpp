#include "presets/UserFolders.h"

#include <cstdlib>

namespace kqpresets
{
namespace
{
juce::File baseFolder (const char* variable, const char* belowHome)
{
    // A relative or empty value is not a valid setting and is ignored, as the rules ask.
    const juce::String value (juce::CharPointer_UTF8 (std::getenv (variable) != nullptr ? std::getenv (variable) : ""));

    if (juce::File::isAbsolutePath (value))
        return juce::File (value);

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (belowHome);
}
} // namespace

juce::File userDataHome() { return baseFolder ("XDG_DATA_HOME", ".local/share"); }

juce::File userConfigHome() { return baseFolder ("XDG_CONFIG_HOME", ".config"); }
} // namespace kqpresets
