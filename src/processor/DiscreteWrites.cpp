#include "processor/DiscreteWrites.h"

DiscreteWrites::DiscreteWrites (const juce::Array<juce::AudioProcessorParameter*>& all)
{
    for (auto* parameter : all)
    {
        const bool discrete = parameter->isDiscrete() && parameter->getNumSteps() > 1 && watched.size() < 32;
        watched.add (discrete ? parameter : nullptr);
        if (discrete)
            parameter->addListener (this);
    }
}

DiscreteWrites::~DiscreteWrites()
{
    for (auto* parameter : watched)
        if (parameter != nullptr)
            parameter->removeListener (this);
}

void DiscreteWrites::parameterValueChanged (int parameterIndex, float newValue)
{
    if (! juce::isPositiveAndBelow (parameterIndex, watched.size()))
        return;

    // The value was just set on this thread: what the parameter reports now is what it means.
    if (auto* parameter = watched.getUnchecked (parameterIndex); parameter != nullptr && parameter->getValue() != newValue)
        mask.fetch_or (uint32_t { 1 } << parameterIndex);
}
