#include "render/SoundFile.h"

namespace zbrender
{
bool loadSoundFile (juce::AudioProcessor& processor, const juce::File& file)
{
    const auto document = juce::parseXML (file);
    if (document == nullptr || ! document->getTagName().equalsIgnoreCase ("KQSUONO"))
        return false;

    juce::MemoryBlock state;
    if (! state.fromBase64Encoding (document->getAllSubText().trim()) || state.isEmpty())
        return false;

    processor.setStateInformation (state.getData(), (int) state.getSize());
    return true;
}
} // namespace zbrender
