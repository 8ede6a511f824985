// libFuzzer's entry points for one target, chosen by ZB_FUZZ_TARGET.

#include "FuzzTargets.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The framework stays up until the process ends (libFuzzer leaves through exit(), after the framework's
    // own statics are gone); this thread is its message thread.
    static const auto* framework = new juce::ScopedJuceInitialiser_GUI;
    return framework != nullptr ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto broken = zbfuzz::ZB_FUZZ_TARGET (data, size);
    if (! broken.empty())
    {
        std::fprintf (stderr, "%s\n", broken.c_str());
        std::abort(); // libFuzzer keeps the input as a crash
    }
    return 0;
}
