#pragma once

#include "processor/ZBProcessor.h"

namespace zbrender
{
// Applies a factory program given by index or by name (case ignored); throws RenderError if there is none.
void applyProgram (ZBProcessor& processor, const juce::String& program);

// Sets parameter `id` to the plain value in `valueText`, checked against its range (choices and switches
// take a whole index); throws RenderError for an unknown ID or a bad value.
void applySetting (ZBProcessor& processor, const juce::String& id, const juce::String& valueText);

// Delivers the updates the processor queued for the message thread (link mirroring, unit copy).
void deliverQueuedUpdates();

juce::String programTable (ZBProcessor& processor);
juce::String parameterTable (ZBProcessor& processor);
} // namespace zbrender
