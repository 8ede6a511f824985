#pragma once

#include <juce_core/juce_core.h>

namespace zbrender
{
// Makes SIGINT, SIGTERM and SIGHUP remove the file a RemovedOnInterrupt names before the process ends as
// the signal would have ended it. Called once, at start-up.
void installInterruptHandlers();

// While it lives (armed), an interrupting signal removes `file`; one at a time.
class RemovedOnInterrupt
{
public:
    RemovedOnInterrupt() = default;
    ~RemovedOnInterrupt();

    void arm (const juce::File& file);

    RemovedOnInterrupt (const RemovedOnInterrupt&) = delete;
    RemovedOnInterrupt& operator= (const RemovedOnInterrupt&) = delete;
};
} // namespace zbrender
