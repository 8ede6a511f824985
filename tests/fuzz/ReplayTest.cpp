// Every committed seed and every kept crash input, replayed through its target in the normal suite.

#include "FuzzTargets.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
struct Target
{
    const char* name;
    std::string (*run) (const uint8_t*, size_t);
};

const Target kTargets[] = { { "session_state", zbfuzz::sessionState },
                            { "sound_file", zbfuzz::soundFile },
                            { "audio_file", zbfuzz::audioFile } };

juce::Array<juce::File> inputsOf (const char* kind, const char* target)
{
    return juce::File (ZB_FUZZ_DIR).getChildFile (kind).getChildFile (target).findChildFiles (juce::File::findFiles, false);
}

int replay (const Target& target, const juce::Array<juce::File>& files)
{
    for (const auto& file : files)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
        EXPECT_EQ (target.run (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize()), "") << file.getFullPathName();
    }
    return files.size();
}

// The kept crash inputs (crashes/<target>/) replay with the seeds, so a mended fault stays mended.
TEST (FuzzReplay, SeedsAndKeptCrashInputsPassTheirTargets)
{
    for (const auto& target : kTargets)
    {
        EXPECT_GE (replay (target, inputsOf ("corpus", target.name)), 4) << target.name;
        replay (target, inputsOf ("crashes", target.name));
    }
}
} // namespace
