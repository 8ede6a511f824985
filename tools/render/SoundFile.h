#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zbrender
{
// Hands the state stored in a saved sound (a .kqsuono file) to the processor, as the sound library's
// loader does; false, with the processor untouched, when the file holds no usable state.
bool loadSoundFile (juce::AudioProcessor& processor, const juce::File& file);
} // namespace zbrender
