#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One line per menu entry: "## header", "---", or "id: text" with " [off]" when disabled and " [x]" when ticked.
inline juce::StringArray menuLines (const juce::PopupMenu& menu)
{
    juce::StringArray lines;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
            lines.add ("---");
        else if (item.isSectionHeader)
            lines.add ("## " + item.text);
        else
            lines.add (juce::String (item.itemID) + ": " + item.text + (item.isEnabled ? "" : " [off]") + (item.isTicked ? " [x]" : ""));
    }

    return lines;
}
