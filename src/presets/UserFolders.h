#pragma once

#include <juce_core/juce_core.h>

// The per-user base folders of the desktop's base-directory rules: the variable's value when it
// holds an absolute path, otherwise the given folder below the home folder.
namespace kqpresets
{
// $XDG_DATA_HOME, by default ~/.local/share.
juce::File userDataHome();

// $XDG_CONFIG_HOME, by default ~/.config.
juce::File userConfigHome();
} // namespace kqpresets
