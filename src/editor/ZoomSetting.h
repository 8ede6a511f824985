#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The window's zoom, one of a few steps, remembered per user in a one-line settings file
// ($XDG_CONFIG_HOME/KQ/KQ-Zerbane.conf) that every instance, format and session shares.
namespace zbui
{
inline constexpr std::array<int, 5> kZoomSteps { 100, 125, 150, 175, 200 };

// The settings file; nothing is created.
juce::File zoomSettingsFile();

// The remembered zoom in percent: 100 when the file is missing, damaged or names no step.
int savedZoom();

// Remembers `percent` (one of the steps) by replacing the file whole, so a reader never sees half of
// it. False when it could not be written.
bool saveZoom (int percent);
} // namespace zbui
