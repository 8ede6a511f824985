// processBlock as the audio thread runs it: no allocation, no lock and no system call at any rate,
// block size, bus layout or cable setting, with host automation delivered between the blocks.

#include "support/AudioThreadProbe.h"
#include "support/BusLayouts.h"
#include "support/RateCases.h"

#include "processor/support/HostSession.h"
#include "processor/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>


namespace
{
TEST (AudioThreadProbe, SeesAllocationsLocksAndSystemCalls)
{
    const auto report = zbprobe::watch ([] (zbprobe::Probe& probe)
    {
        std::mutex mutex;
        probe.measure ([&]
        {
            const std::lock_guard<std::mutex> lock (mutex);
            std::vector<float> heap (64);
            heap[0] = (float) ::getpid();
        });
        syscall (SYS_sched_yield);
        probe.keep (1.0);
    });

    EXPECT_TRUE (report.finished);
    EXPECT_EQ (report.allocations, 1);
    EXPECT_EQ (report.locks, 1);
    EXPECT_EQ (report.syscalls, (std::vector<long> { SYS_getpid, SYS_sched_yield })) << report.describe();
    EXPECT_EQ (report.kept, 1.0);
    EXPECT_FALSE (report.clean());

    EXPECT_TRUE (zbprobe::watch ([] (zbprobe::Probe& probe) { probe.measure ([] {}); }).clean());
}

TEST (AudioThread, ProcessBlockMakesNoAllocationLockOrSystemCall)
{

    for (const auto& c : zbstress::rateCases())
        for (const auto& layout : zbstress::busLayouts())
        {
            SCOPED_TRACE (c.name() + ", " + layout.name);
            ZBProcessor processor;
            harness::forBoth (processor, "det", 7.0f);  // every detector filter, link included
            harness::forBoth (processor, "audio", 5.0f); // the heaviest colour
            harness::prepare (processor, layout.main, layout.link, c.rate, c.prepared);

            const int channels = layout.main.size() + layout.link.size();
            juce::AudioBuffer<float> audio (channels, c.longestBlock());
            for (int ch = 0; ch < channels; ++ch)
                harness::fillNoise (audio, ch, 0.9f, ch + 1);

            // Everything the automation needs is made here, before the watch starts.
            juce::Array<juce::AudioProcessorParameter*> automated;
            for (auto* p : processor.getParameters())
                if (dynamic_cast<juce::RangedAudioParameter&> (*p).getParameterID() != "link")
                    automated.add (p);
            juce::Random random (42);
            juce::MidiBuffer midi;

            const auto report = zbprobe::watch ([&] (zbprobe::Probe& probe)
            {
                double energy = 0.0;
                for (int round = 0; round < 3; ++round)
                    for (int n : c.blocks)
                    {
                        // Host automation as a wrapper delivers it on the audio thread, outside the measurement
                        // but inside the filter: with the link off it must not reach the system either.
                        auto* p = automated[random.nextInt (automated.size())];
                        const float value = random.nextFloat();
                        p->setValue (value);
                        p->sendValueChangedMessageToListeners (value);

                        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), channels, 0, n);
                        probe.measure ([&] { processor.processBlock (block, midi); });
                        energy += block.getMagnitude (0, 0, n);
                    }
                probe.keep (energy);
            });

            EXPECT_TRUE (report.clean()) << report.describe();
            EXPECT_GT (report.kept, 0.0);
        }
}
} // namespace
