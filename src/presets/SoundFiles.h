#pragma once

#include "presets/SoundFolder.h"

#include <juce_audio_processors/juce_audio_processors.h>

// User sounds: one ".kqsuono" file per sound in a per-user folder, holding the processor's state blob.
// Everything here runs on the message thread.
namespace kqpresets
{
// The name of the sound the processor last saved or loaded through the menu; empty at first.
// Kept for the whole process, so it outlives the editor.
juce::String& currentName (juce::AudioProcessor& processor);

// Drops the processor's name; its destructor calls this, so that a later instance created at the
// same address does not start out with (and offer to overwrite) the old instance's sound.
void forgetCurrentName (const juce::AudioProcessor& processor);

// The file of the sound `name` directly inside the folder, or an empty File when the name
// would reach anywhere else (it holds a separator).
juce::File soundFile (const juce::String& pluginName, const juce::String& name);

// The saved sounds' names (file names without extension) in natural order.
juce::StringArray soundNames (const juce::String& pluginName);

// Writes the processor's state as the sound `name` (file name made legal), replacing any sound of
// that file name. False when nothing was written.
bool save (juce::AudioProcessor& processor, const juce::String& pluginName, const juce::String& name);

// Hands the sound's state to the processor. False, with the processor untouched, when the file is
// missing, is not a sound or carries no state.
bool load (juce::AudioProcessor& processor, const juce::String& pluginName, const juce::String& name);
} // namespace kqpresets
