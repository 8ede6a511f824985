#include "render/Interruption.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <limits.h>
#include <unistd.h>

namespace zbrender
{
namespace
{
// Written before the flag is raised and read only while it is up, so the handler never sees half a path.
char pathToRemove[PATH_MAX];
volatile std::sig_atomic_t armed = 0;

// Async-signal-safe only: unlink, then the default action by raising the signal again once this returns
// (SA_RESETHAND has restored it, and the signal stays blocked until then).
void onInterrupt (int signalNumber)
{
    if (armed != 0)
        ::unlink (pathToRemove);
    ::raise (signalNumber);
}
} // namespace

void installInterruptHandlers()
{
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    action.sa_flags = SA_RESETHAND;
    sigemptyset (&action.sa_mask);
    for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP })
        ::sigaction (signalNumber, &action, nullptr);
}

RemovedOnInterrupt::~RemovedOnInterrupt() { armed = 0; }

void RemovedOnInterrupt::arm (const juce::File& file)
{
    armed = 0;
    std::atomic_signal_fence (std::memory_order_seq_cst);
    const auto path = file.getFullPathName();
    if (path.getNumBytesAsUTF8() >= sizeof (pathToRemove))
        return;
    std::strcpy (pathToRemove, path.toRawUTF8());
    std::atomic_signal_fence (std::memory_order_seq_cst);
    armed = 1;
}
} // namespace zbrender
