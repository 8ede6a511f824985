// processBlock as the audio thread runs it: no allocation, no lock and no system call at any rate,
// block size, bus layout or cable setting, with host automation delivered between the blocks; and what a
// host hands the plug-in on that thread (automation with the link on, the link switched, a program chosen)
// takes nothing beyond what the framework's own delivery of a parameter change takes.

#include "support/AudioThreadProbe.h"
#include "support/BusLayouts.h"
#include "support/RateCases.h"

#include "processor/support/HostSession.h"
#include "processor/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <thread>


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
            juce::AudioBuffer<float> audio (channels, c.longestBlock()), silence (channels, c.longestBlock());
            for (int ch = 0; ch < channels; ++ch)
                harness::fillNoise (audio, ch, 0.9f, ch + 1);
            silence.clear();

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
                // First silence, which the fresh processor rests on and skips, then noise with automation.
                for (int round = 0; round < 4; ++round)
                    for (int n : c.blocks)
                    {
                        // Host automation as a wrapper delivers it on the audio thread, outside the measurement
                        // but inside the filter: with the link off it must not reach the system either.
                        if (round > 0)
                        {
                            auto* p = automated[random.nextInt (automated.size())];
                            const float value = random.nextFloat();
                            p->setValue (value);
                            p->sendValueChangedMessageToListeners (value);
                        }

                        auto& source = round == 0 ? silence : audio;
                        juce::AudioBuffer<float> block (source.getArrayOfWritePointers(), channels, 0, n);
                        probe.measure ([&] { processor.processBlock (block, midi); });
                        energy += block.getMagnitude (0, 0, n);
                    }
                probe.keep (energy);
            });

            EXPECT_TRUE (report.clean()) << report.describe();
            EXPECT_GT (report.kept, 0.0);
        }
}

// Runs the watch from a thread other than the message thread, as a host's audio thread is.
zbprobe::Report watchOnAudioThread (const std::function<void (zbprobe::Probe&)>& work)
{
    zbprobe::Report report;
    std::thread audio ([&] { report = zbprobe::watch (work); });
    audio.join();
    return report;
}

// What a host does on its audio thread between blocks, each kind measured on its own. A change of "Link
// Cables", which reaches no listener of the processor's, is the framework's own delivery alone.
enum class HostCall { cablesChange, automation, linkSwitch, program };

// Where the processor does its link work: on the message thread, or at the start of each block (as in a
// wrapper whose message loop the host does not run; the LV2 wrapper always).
enum class LinkWork { messageThread, inTheBlock };

// The processor a wrapper of that kind makes.
std::unique_ptr<ZBProcessor> processorFor (LinkWork where)
{
    if (where == LinkWork::messageThread)
        return std::make_unique<ZBProcessor>();

    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_LV2;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    auto processor = std::make_unique<ZBProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    return processor;
}

// Delivers `rounds` host calls of one kind around blocks on the audio thread, with the link on, and
// reports what the calls and the blocks took; it keeps the output level, or with link work in the block,
// how many settings the units hold alike at the end. Every delivered value differs from the one before.
zbprobe::Report deliverOnAudioThread (HostCall kind, int rounds, LinkWork where = LinkWork::messageThread)
{
    const auto made = processorFor (where);
    auto& processor = *made;
    harness::prepare (processor, harness::Set::stereo(), harness::Set::disabled(), 48000.0, 64);
    harness::setPlain (processor, "link", 1.0f);
    zbtest::HostSession::pump();

    juce::AudioBuffer<float> audio (2, 64);
    harness::fillNoise (audio, 0, 0.5f, 1);
    harness::fillNoise (audio, 1, 0.5f, 2);
    juce::MidiBuffer midi;
    juce::Array<juce::AudioProcessorParameter*> linkedParameters;
    for (int unit = 0; unit < 2; ++unit)
        for (const auto& id : zbtest::unitIds (unit))
            linkedParameters.add (processor.apvts.getParameter (id));

    // How many of the nine settings the two units hold alike.
    const auto settingsAlike = [&]
    {
        int alike = 0;
        for (int k = 0; k < ZBProcessor::kNumLinked; ++k)
            alike += linkedParameters[k]->getValue() == linkedParameters[ZBProcessor::kNumLinked + k]->getValue() ? 1 : 0;
        return alike;
    };
    auto& link = *processor.apvts.getParameter ("link");
    auto& cables = *processor.apvts.getParameter ("cables");
    juce::Random random (17);

    // As a host's wrapper delivers a parameter change: the value, then the listeners, on this thread.
    const auto deliver = [] (juce::AudioProcessorParameter& p, float value)
    {
        p.setValue (value);
        p.sendValueChangedMessageToListeners (value);
    };

    return watchOnAudioThread ([&] (zbprobe::Probe& probe)
    {
        processor.processBlock (audio, midi);
        for (int round = 0; round < rounds; ++round)
        {
            switch (kind)
            {
                case HostCall::cablesChange:
                    probe.measure ([&] { deliver (cables, (float) ((round + 1) % 3) / 2.0f); });
                    break;
                case HostCall::automation:
                {
                    // Two linked parameters in turn, each to a new value.
                    auto* p = linkedParameters[(round % 2) * ZBProcessor::kNumLinked + random.nextInt (4)];
                    const float value = 0.01f + 0.98f * random.nextFloat();
                    probe.measure ([&] { deliver (*p, value); });
                    break;
                }
                case HostCall::linkSwitch:
                    // Off, on, off...: each switch-on asks for B to copy A.
                    probe.measure ([&] { deliver (link, round % 2 == 0 ? 0.0f : 1.0f); });
                    break;
                case HostCall::program:
                {
                    const int program = random.nextInt (processor.getNumPrograms());
                    probe.measure ([&] { processor.setCurrentProgram (program); });
                    break;
                }
            }
            probe.measure ([&] { processor.processBlock (audio, midi); });
        }
        probe.keep (where == LinkWork::inTheBlock ? (double) settingsAlike() : (double) audio.getMagnitude (0, 64));
    });
}

// The host calls that reach the processor's listener, each with the name a failure shows.
const std::pair<HostCall, const char*> kHostCalls[] = {
    { HostCall::automation, "automation of linked parameters" },
    { HostCall::linkSwitch, "link switched" },
    { HostCall::program, "programs chosen" },
};

constexpr int kRounds = 200;

TEST (AudioThread, HostCallsWithTheLinkOnTakeNothingBeyondTheFrameworksOwnDelivery)
{
    const auto framework = deliverOnAudioThread (HostCall::cablesChange, kRounds);
    ASSERT_TRUE (framework.finished) << framework.describe();
    ASSERT_EQ (framework.allocations, 0) << framework.describe();
    ASSERT_EQ (framework.syscallCount, 0) << framework.describe();

    for (const auto& [kind, name] : kHostCalls)
    {
        SCOPED_TRACE (name);
        const auto report = deliverOnAudioThread (kind, kRounds);
        EXPECT_TRUE (report.finished) << report.describe();
        EXPECT_EQ (report.allocations, 0) << report.describe();
        EXPECT_EQ (report.syscallCount, 0) << report.describe();
        EXPECT_GT (report.kept, 0.0);
        // The framework's delivery of a parameter change takes its own listener locks, the processor none; a
        // program chosen on this thread is only noted there, so it takes none at all.
        EXPECT_EQ (report.locks, kind == HostCall::program ? 0 : framework.locks) << report.describe();
    }
}

// Link work done in the block changes parameters there, each through the framework's delivery (whose
// listener locks it takes), and nothing else: no allocation and no system call, whatever the host calls.
TEST (AudioThread, LinkWorkInTheBlockMakesNoAllocationOrSystemCall)
{
    for (const auto& [kind, name] : kHostCalls)
    {
        SCOPED_TRACE (name);
        const auto report = deliverOnAudioThread (kind, kRounds, LinkWork::inTheBlock);
        EXPECT_TRUE (report.finished) << report.describe();
        EXPECT_EQ (report.allocations, 0) << report.describe();
        EXPECT_EQ (report.syscallCount, 0) << report.describe();
        EXPECT_EQ (report.kept, (double) ZBProcessor::kNumLinked) << "the link work was not done";
    }
}
} // namespace
