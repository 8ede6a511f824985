#include "processor/ZBProcessor.h"

bool ZBProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainInputChannelSet() == layouts.getMainOutputChannelSet();
}

void ZBProcessor::prepareToPlay (double, int)
{
}

void ZBProcessor::releaseResources()
{
}
