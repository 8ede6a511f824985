#include "processor/ZBProcessor.h"

int ZBProcessor::getNumPrograms() { return 1; }
int ZBProcessor::getCurrentProgram() { return currentProgram; }
void ZBProcessor::setCurrentProgram (int) {}
const juce::String ZBProcessor::getProgramName (int) { return {}; }
void ZBProcessor::changeProgramName (int, const juce::String&) {}
void ZBProcessor::applyPreset (int, int) {}
