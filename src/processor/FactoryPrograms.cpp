#include "processor/FactoryPresets.h"
#include "processor/ZBProcessor.h"
#include "processor/ParameterGesture.h"
#include "processor/ParameterTable.h"
#include "processor/ScopedFlag.h"

int ZBProcessor::getNumPrograms() { return (int) kPresets.size(); }

int ZBProcessor::getCurrentProgram()
{
    const int parked = parkedProgram.load (std::memory_order_relaxed);
    return parked >= 0 ? parked : currentProgram;
}

void ZBProcessor::setCurrentProgram (int index)
{
    // On the audio thread a program is only noted: its sixteen gestures go out with the link work.
    if (isAudioThread())
    {
        parkedProgram.store (clampPresetIndex (index), std::memory_order_relaxed);
        return;
    }

    applyProgram (clampPresetIndex (index));
}

void ZBProcessor::applyProgram (int program)
{
    // The program sets both units itself: mirroring one onto the other would only send each value twice.
    const ScopedFlag settingBoth (syncing);
    currentProgram = program;
    applyPreset (0, program);
    applyPreset (1, program);
}

const juce::String ZBProcessor::getProgramName (int index)
{
    return juce::String::fromUTF8 (kPresets[(size_t) clampPresetIndex (index)].name);
}

// The factory names are fixed.
void ZBProcessor::changeProgramName (int, const juce::String&) {}

void ZBProcessor::applyPreset (int unit, int program)
{
    const auto& row = kPresets[(size_t) clampPresetIndex (program)];

    // No equality test: every parameter a program sets is sent to the host as a gesture, so a program always lands.
    for (size_t k = 0; k < zbparams::kUnitParameters.size(); ++k)
    {
        if (const auto fromProgram = zbparams::kUnitParameters[k].fromProgram)
        {
            auto& parameter = *unitParameters[unit == 0 ? 0 : 1][k];
            zbparams::setAsGesture (parameter, parameter.convertTo0to1 (fromProgram (row)));
        }
    }
}
