#include "processor/ZBProcessor.h"

void ZBProcessor::parameterChanged (const juce::String&, float)
{
}

void ZBProcessor::handleAsyncUpdate()
{
}

void ZBProcessor::syncParam (int, int, float)
{
}

void ZBProcessor::copyUnit (int, int)
{
}
