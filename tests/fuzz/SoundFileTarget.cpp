#include "FuzzTargets.h"
#include "StateCheck.h"

#include "presets/SoundFiles.h"
#include "presets/TemporaryHome.h"

namespace zbfuzz
{
std::string soundFile (const uint8_t* data, size_t size)
{
    // One private home for the whole run: the user's own sounds are never touched.
    static TemporaryHome home;
    const juce::String plugin ("KQ-Zerbane");

    kqpresets::folderFor (plugin).createDirectory();
    if (! kqpresets::soundFile (plugin, "fuzz").replaceWithData (data, size))
        return "the sound file could not be written";

    auto& processor = baselineSubject();
    const auto before = snapshot (processor);
    const bool loaded = kqpresets::load (processor, plugin, "fuzz");

    // A sound that does not load leaves the processor untouched.
    return checkOutcome (before, processor, ! loaded);
}
} // namespace zbfuzz
