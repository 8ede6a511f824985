#include "presets/SoundFiles.h"

#include "processor/SafeXml.h"

#include <map>

namespace kqpresets
{
namespace
{
const char* const kTag = "KQSUONO";
const char* const kExtension = ".kqsuono";

// The alphabet of the framework's memory-block text form (not RFC 4648 base-64).
const char* const kBlockAlphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

// Accepts only the exact form MemoryBlock::toBase64Encoding writes: a decimal byte count, a full stop
// and one character per 6 bits. The framework's decoder trusts the count (a negative or huge one
// asks for an enormous block), so a damaged file is refused here before it allocates anything.
bool decodeState (const juce::String& text, juce::MemoryBlock& state)
{
    const int dot = text.indexOfChar ('.');
    const auto count = text.substring (0, dot);

    if (dot <= 0 || dot > 10 || ! count.containsOnly ("0123456789"))
        return false;

    const auto numBytes = count.getLargeIntValue();
    const auto body = text.substring (dot + 1);

    if (numBytes < 1 || body.length() != (numBytes * 8 + 5) / 6 || ! body.containsOnly (kBlockAlphabet))
        return false;

    return state.fromBase64Encoding (text);
}

// Keyed by the processor's address; lives for the whole process, so a name outlives the editor.
std::map<const juce::AudioProcessor*, juce::String>& currentNames()
{
    static std::map<const juce::AudioProcessor*, juce::String> names;
    return names;
}
} // namespace

juce::String& currentName (juce::AudioProcessor& processor)
{
    return currentNames()[&processor];
}

void forgetCurrentName (const juce::AudioProcessor& processor)
{
    currentNames().erase (&processor);
}

juce::File folderFor (const juce::String& pluginName)
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Application Support")
        .getChildFile ("KQ")
        .getChildFile (pluginName + " Suoni");
}

juce::File soundFile (const juce::String& pluginName, const juce::String& name)
{
    if (name.containsAnyOf ("/\\"))
        return {};

    // Joined by hand: getChildFile would read a leading "~" as a home folder and "..." segments as steps up.
    const auto folder = folderFor (pluginName);
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + name + kExtension);
    return file.getParentDirectory() == folder ? file : juce::File();
}

juce::StringArray soundNames (const juce::String& pluginName)
{
    juce::StringArray names;

    for (const auto& file : folderFor (pluginName).findChildFiles (juce::File::findFiles, false, juce::String ("*") + kExtension))
        names.add (file.getFileNameWithoutExtension());

    names.sortNatural();
    return names;
}

bool save (juce::AudioProcessor& processor, const juce::String& pluginName, const juce::String& name)
{
    // A name with nothing left after legalising would give a nameless hidden file.
    const auto fileName = juce::File::createLegalFileName (name);
    const auto file = soundFile (pluginName, fileName);

    if (fileName.trim().isEmpty() || file == juce::File())
        return false;

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    juce::XmlElement sound (kTag);
    sound.setAttribute ("plugin", pluginName);
    sound.setAttribute ("name", name);
    sound.addTextElement (state.toBase64Encoding());

    folderFor (pluginName).createDirectory();
    return sound.writeTo (file);
}

bool load (juce::AudioProcessor& processor, const juce::String& pluginName, const juce::String& name)
{
    const auto file = soundFile (pluginName, name);

    if (! file.existsAsFile())
        return false;

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return false;

    const auto sound = zbxml::parseDocument (static_cast<const char*> (bytes.getData()), bytes.getSize());
    juce::MemoryBlock state;

    if (sound == nullptr || ! sound->getTagName().equalsIgnoreCase (kTag)
        || ! decodeState (sound->getAllSubText().trim(), state))
        return false;

    processor.setStateInformation (state.getData(), (int) state.getSize());
    processor.updateHostDisplay();
    return true;
}
} // namespace kqpresets
