#pragma once

#include <juce_core/juce_core.h>

namespace kqpresets
{
// Asks the desktop to show a folder in its file manager through xdg-open, the path passed as a plain
// argument (no shell). Returns at once; if no opener is installed nothing happens.
void openInFileManager (const juce::File& folder);
} // namespace kqpresets
