#pragma once

#include <juce_core/juce_core.h>

namespace kqpresets
{
// <user data home>/KQ/<pluginName> Suoni (by default ~/.local/share/KQ/KQ-Zerbane Suoni). The first
// look-up in a process moves in the sounds left in the old folder; the folder itself is not created.
// Message thread (or a command-line tool's only thread).
juce::File folderFor (const juce::String& pluginName);

// Where earlier versions kept the sounds: <~/.config>/Application Support/KQ/<pluginName> Suoni.
juce::File oldFolderFor (const juce::String& pluginName);

// Moves every ".kqsuono" file of `oldFolder` into `folder` without replacing anything: a name
// already taken there is kept and the newcomer becomes "NAME (2)", "NAME (3)" ... A file that cannot
// be moved stays where it is; the old folder (and its empty parents up to the configuration
// folder) goes once it is empty. Returns the number of sounds moved.
int moveOldSounds (const juce::File& oldFolder, const juce::File& folder);
} // namespace kqpresets
