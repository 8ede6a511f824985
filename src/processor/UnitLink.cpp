#include "processor/ZBProcessor.h"
#include "processor/ParameterGesture.h"
#include "processor/ScopedFlag.h"

namespace
{
constexpr uint32_t slotBit (int slot) { return uint32_t { 1 } << slot; }

// Position of the ID's suffix (after the two-character unit prefix) in the unit's parameter table, or -1.
// Compares characters in place: this runs on whichever thread changed the parameter, the audio thread included.
int linkedIndexOf (const juce::String& parameterID)
{
    auto suffix = parameterID.getCharPointer();
    for (int i = 0; i < 2; ++i)
        if (suffix.getAndAdvance() == 0)
            return -1;

    for (int k = 0; k < ZBProcessor::kNumLinked; ++k)
        if (suffix.compare (juce::CharPointer_ASCII (zbparams::kUnitParameters[(size_t) k].id)) == 0)
            return k;

    return -1;
}
} // namespace

void ZBProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Switching the link on makes B copy A once; the copy waits for the message thread's next poll, even
    // when the switch came from there.
    if (parameterID == zbparams::kLinkParameter.id)
    {
        if (newValue > 0.5f)
            copyPending.store (true);
        return;
    }

    const int index = linkedIndexOf (parameterID);
    if (index < 0)
        return;

    const int unit = parameterID.startsWith ("a_") ? 0 : 1;
    const int slot = unit * kNumLinked + index;
    const float normalised = unitParameters[(size_t) unit][(size_t) index]->convertTo0to1 (newValue);
    const bool fromMessageThread = onMessageThread();
    const bool inLinkWork = linkWorker.load (std::memory_order_relaxed) == juce::Thread::getCurrentThreadId();

    // Whatever changes on the message thread or in link work reaches the host as the plug-in's own edit,
    // which the host will send back (the LV2 wrapper tells its host's echoes apart on the ports itself).
    if (fromMessageThread || (inLinkWork && ! lv2Wrapper))
        sentValues[(size_t) slot].note (normalised, audioClock.load (std::memory_order_relaxed));

    if (syncing.load (std::memory_order_relaxed) || linkValue->load() <= 0.5f)
        return;

    // The host sending back a value the plug-in sent it is no move of its own: mirroring it would bounce.
    if (! fromMessageThread && ! inLinkWork
        && sentValues[(size_t) slot].holds (normalised, audioClock.load (std::memory_order_relaxed),
                                            echoWindow.load (std::memory_order_relaxed)))
        return;

    // Every thread only parks the value for the link work's next pass, the last value of a slot winning:
    // a mirror made inside the changed parameter's listener call would hold its lock while taking the
    // other's, in one order for A and the other for B.
    const int target = 1 - unit;
    const int targetSlot = target * kNumLinked + index;
    pendingValues[(size_t) targetSlot].store (newValue);
    pendingMask.fetch_or (slotBit (targetSlot));
}

void ZBProcessor::syncParam (int unit, int index, float value)
{
    auto* parameter = unitParameters[(size_t) unit][(size_t) index];
    const float normalised = parameter->convertTo0to1 (value);

    // A target that holds the value only because a late echo put it back there still gets it sent: the
    // host's echoes of what the plug-in sent before would take it away again.
    if (std::abs (parameter->getValue() - normalised) < 1.0e-6f
        && (lv2Wrapper || sentValues[(size_t) (unit * kNumLinked + index)].lastIs (normalised)))
        return;

    // The mirror's own listener call must not bounce back onto the unit it came from.
    const ScopedFlag mirroring (syncing);
    zbparams::setAsGesture (*parameter, normalised);
}

void ZBProcessor::timerCallback()
{
    // The framework may hand the message loop to another thread (a VST3 host's, once it shows the editor).
    messageThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
    messageLoopOnFrameworkThread.store (juce::Thread::getCurrentThread() != nullptr, std::memory_order_relaxed);

    const juce::ScopedLock gate (hostLinkLock);
    if (hostLinkOpen && ! linkWorkOnAudioThread())
        applyParkedLinkWork();
}

bool ZBProcessor::linkWorkOnAudioThread() const
{
    return lv2Wrapper || messageLoopOnFrameworkThread.load (std::memory_order_relaxed);
}

void ZBProcessor::applyLinkWorkOnAudioThread()
{
    if (linkWorkOnAudioThread())
        applyParkedLinkWork();
}

bool ZBProcessor::onMessageThread() const
{
    return juce::Thread::getCurrentThreadId() == messageThread.load (std::memory_order_relaxed);
}

bool ZBProcessor::isAudioThread() const
{
    return juce::Thread::getCurrentThreadId() == audioThread.load (std::memory_order_relaxed) && ! onMessageThread();
}

void ZBProcessor::applyParkedLinkWork()
{
    // One thread at a time (the audio thread and the message thread meet while the message loop changes
    // hands): the other leaves the parked work for its next turn.
    juce::Thread::ThreadID idle = nullptr;
    if (! linkWorker.compare_exchange_strong (idle, juce::Thread::getCurrentThreadId()))
        return;

    if (const int program = parkedProgram.exchange (-1); program >= 0)
        applyProgram (program);

    // The host hears the value a switch or menu now means, instead of the one between two it sent.
    discreteWrites.takeEach ([] (juce::AudioProcessorParameter& parameter)
    {
        zbparams::setAsGesture (parameter, parameter.getValue());
    });

    if (copyPending.exchange (false))
    {
        const ScopedFlag copying (syncing);
        copyUnit (0, 1);
    }

    const uint32_t mask = pendingMask.exchange (0);

    // Mirrors parked while the link was on are dropped if it has been switched off since.
    if (mask != 0 && linkValue->load() > 0.5f)
    {
        // Ascending slots: mirrors onto A (0..8) come before mirrors onto B (9..17).
        for (int slot = 0; slot < 2 * kNumLinked; ++slot)
            if ((mask & slotBit (slot)) != 0)
                syncParam (slot >= kNumLinked ? 1 : 0, slot % kNumLinked, pendingValues[(size_t) slot].load());
    }

    linkWorker.store (nullptr);
}

void ZBProcessor::openHostLink()
{
    const juce::ScopedLock gate (hostLinkLock);
    hostLinkOpen = true;
}

void ZBProcessor::closeHostLink()
{
    const juce::ScopedLock gate (hostLinkLock);
    hostLinkOpen = false;
}

void ZBProcessor::copyUnit (int from, int to)
{
    // No equality test: the host hears of every destination parameter, changed or not.
    for (int k = 0; k < kNumLinked; ++k)
        zbparams::setAsGesture (*unitParameters[to == 0 ? 0 : 1][(size_t) k], unitParameters[from == 0 ? 0 : 1][(size_t) k]->getValue());
}
