#pragma once

#include <juce_core/juce_core.h>

namespace kqpresets
{
// Moves a file into the user's desktop trash (freedesktop.org Trash: $XDG_DATA_HOME/Trash, by default
// ~/.local/share/Trash), with the .trashinfo record file managers need to list and restore it.
// False when the file is missing or could not be moved; nothing is left half-done.
bool moveToTrash (const juce::File& file);
} // namespace kqpresets
