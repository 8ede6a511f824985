#include "StateCheck.h"

#include "presets/ParameterSnapshot.h"

#include <atomic>
#include <cmath>
#include <memory>

namespace zbfuzz
{
Snapshot snapshot (ZBProcessor& processor) { return { parameterValues (processor), processor.getCurrentProgram() }; }

std::unique_ptr<ZBProcessor> baselineProcessor()
{
    auto processor = std::make_unique<ZBProcessor>();
    processor->setCurrentProgram (3);

    const auto& parameters = processor->getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        if (dynamic_cast<juce::RangedAudioParameter&> (*parameters[i]).getParameterID() != "link")
            parameters[i]->setValueNotifyingHost (std::fmod (0.31f + 0.173f * (float) i, 1.0f));

    deliverMessages();
    return processor;
}

namespace
{
// Two processors kept for the whole run and the blobs that bring them back to a known state: building
// processors for every input would take most of the fuzzer's time. Never destroyed, as the framework.
struct Reusable
{
    std::unique_ptr<ZBProcessor> subject = std::make_unique<ZBProcessor>();
    std::unique_ptr<ZBProcessor> other = std::make_unique<ZBProcessor>();
    juce::MemoryBlock baseline, defaults;
    Snapshot baselineSnapshot;
};

Reusable& reusable()
{
    static auto* r = []
    {
        auto* made = new Reusable;
        auto baseline = baselineProcessor();
        baseline->getStateInformation (made->baseline);
        made->baselineSnapshot = snapshot (*baseline);
        ZBProcessor defaults;
        defaults.getStateInformation (made->defaults);
        return made;
    }();
    return *r;
}

void restore (ZBProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    deliverMessages();
}
} // namespace

ZBProcessor& baselineSubject()
{
    auto& r = reusable();
    restore (*r.subject, r.baseline);
    return *r.subject;
}

void deliverMessages()
{
    // The queue is first in, first out: once a marker posted now has arrived, so has everything before it.
    // One message per turn, so the loop never waits for a time slice to run out.
    auto arrived = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([arrived] { arrived->store (true); });
    for (int turns = 0; turns < 100000 && ! arrived->load(); ++turns)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
}

std::string checkOutcome (const Snapshot& before, ZBProcessor& processor, bool mustBeUnchanged)
{
    deliverMessages();

    for (auto* p : processor.getParameters())
        if (! (p->getValue() >= 0.0f && p->getValue() <= 1.0f))
            return "parameter " + p->getName (64).toStdString() + " left its range: " + std::to_string (p->getValue());

    const auto after = snapshot (processor);
    if (mustBeUnchanged && after != before)
        return "a refused input changed the processor";

    // Whatever the input left behind, what the processor now writes restores to the same settings in a
    // processor that held others (a name it kept but writes differently would lose the whole session).
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    auto& r = reusable();
    restore (*r.other, r.baselineSnapshot == after ? r.defaults : r.baseline);
    restore (*r.other, saved);

    const auto again = snapshot (*r.other);
    if (again.program != after.program)
        return "the program does not survive a save and a restore: " + std::to_string (after.program) + " came back as "
             + std::to_string (again.program);

    for (size_t i = 0; i < after.values.size(); ++i)
        if (again.values[i] != after.values[i])
            return "parameter " + processor.getParameters()[(int) i]->getName (64).toStdString()
                 + " does not survive a save and a restore: " + std::to_string (after.values[i]) + " came back as "
                 + std::to_string (again.values[i]);

    return {};
}
} // namespace zbfuzz
