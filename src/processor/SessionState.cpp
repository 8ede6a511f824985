#include "processor/ZBProcessor.h"

void ZBProcessor::getStateInformation (juce::MemoryBlock&)
{
}

void ZBProcessor::setStateInformation (const void*, int)
{
}
