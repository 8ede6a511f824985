#pragma once

#include "presets/SoundFolder.h"

#include <juce_audio_processors/juce_audio_processors.h>

// User sounds: one ".kqsuono" file per sound in a per-user folder, holding the processor's state blob.
// Everything here runs on the message thread.
namespace kqpresets
{
// The largest sound file read: a real one is a few kilobytes, and one holding the largest state a session
// takes in (1 MiB) a little under 1.4 MiB.
constexpr juce::int64 kMaxSoundFileBytes = 4 << 20;

// Why a sound file gives no state.
enum class SoundProblem
{
    none,
    missing,
    notRegularFile, // a folder, FIFO, device, or a link to one
    tooLarge,
    unreadable,
    notXml,         // not a document the safe XML parser accepts
    notASound,      // another root element, or child elements in it
    badCount,       // the payload's byte count and full stop are missing or wrong
    badCharacters,  // the payload holds characters outside its alphabet
    wrongLength,    // the payload is cut short or runs on past its byte count
    stateWrongMagic,
    stateBadLength,
    stateNotThisPlugin
};

// The problem as an English clause for the command line ("it is not a regular file").
const char* describe (SoundProblem problem);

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
// that file name only once the new file is complete. 0, or why nothing was written as an errno value
// (ENOSPC, EROFS, ENAMETOOLONG...; EINVAL for a name with nothing left once made legal).
int saveSound (juce::AudioProcessor& processor, const juce::String& pluginName, const juce::String& name);

// saveSound's outcome as a success.
bool save (juce::AudioProcessor& processor, const juce::String& pluginName, const juce::String& name);

// The state a sound file holds, read from a regular file only; the one reader of sound files, for the
// plug-in and for the command line.
SoundProblem readSound (const juce::File& file, juce::MemoryBlock& state);

// Hands the state of the sound file to the processor, when it is one the processor takes in (see
// readSound; a processor that writes the framework's binary XML gets only a state of its own root).
// Anything but none leaves the processor untouched.
SoundProblem loadSound (juce::AudioProcessor& processor, const juce::File& file);

// loadSound of the sound `name` in the folder, as a success.
bool load (juce::AudioProcessor& processor, const juce::String& pluginName, const juce::String& name);
} // namespace kqpresets
