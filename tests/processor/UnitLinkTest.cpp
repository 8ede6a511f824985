/*
 * Exercises the link between a processor's two units, where a setting changed on one unit is
 * carried over to the other, and the explicit copy from unit to unit. A test changes parameters on
 * the message thread with edit or from elsewhere with automate, lets the message loop turn with
 * HostSession::pump(), then compares both units' values and the trace the host recorded.
 * Carried-over values wait for that turn, so checks placed before pump() look at the state while
 * the work is still queued. Calling host.clear() first limits the trace to what follows it.
 */
#include "support/HostSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

using zbtest::HostSession;

namespace
{
// One move per linked setting, each away from its default.
const std::pair<const char*, float> kMoves[] = {
    { "in", 7.25f }, { "att", 1.5f }, { "rel", 9.0f }, { "out", 2.75f }, { "ratio", 6.0f },
    { "audio", 3.0f }, { "det", 5.0f }, { "on", 0.0f }, { "mix", 42.5f },
};

// Unit 0 gives "a_in" and unit 1 "b_in" for the suffix "in"; callers reach the opposite unit as 1
// - unit.
juce::String idOf (int unit, const char* suffix) { return ZBProcessor::unitPrefix (unit) + suffix; }

void expectUnitAtDefaults (const HostSession& s, int unit)
{
    // Exact comparison is meant: a parameter nobody moved holds its default bit for bit, so even a
    // tiny write shows up.
    for (const auto& id : zbtest::unitIds (unit))
        EXPECT_EQ (s.param (id).getValue(), s.param (id).getDefaultValue()) << id;
}
} // namespace

TEST (UnitLink, OffKeepsUnitsIndependent)
{
    HostSession s;
    for (const auto& [suffix, value] : kMoves)
        s.edit (idOf (0, suffix), value);
    expectUnitAtDefaults (s, 1);

    // Both ids were also moved on A, to 1.5 and 42.5, so a leak in either direction would change
    // one of the values checked below.
    s.automate ({ { "b_att", 0.5f }, { "b_mix", 10.0f } });
    HostSession::pump();

    for (const auto& [suffix, value] : kMoves)
        EXPECT_FLOAT_EQ (s.plain (idOf (0, suffix)), value) << suffix;
    EXPECT_FLOAT_EQ (s.plain ("b_att"), 0.5f);
    EXPECT_FLOAT_EQ (s.plain ("b_mix"), 10.0f);
}

TEST (UnitLink, OnMirrorsEverySettingBothWaysWithTheNextPollWithoutEcho)
{
    for (const int from : { 0, 1 })
    {
        // A new session for each direction keeps every setting at its default until its own move.
        HostSession s;
        s.linkOn();

        // The traces are not cleared between moves; since each setting moves once per session, a
        // single "[+]" on the source also shows that the mirror did not come back.
        for (const auto& [suffix, value] : kMoves)
        {
            SCOPED_TRACE (idOf (from, suffix));
            s.edit (idOf (from, suffix), value);
            // Made outside the edit's own listener call, which holds the edited parameter's lock.
            EXPECT_FLOAT_EQ (s.param (idOf (1 - from, suffix)).getValue(), s.param (idOf (1 - from, suffix)).getDefaultValue());
            HostSession::pump();

            EXPECT_FLOAT_EQ (s.plain (idOf (1 - from, suffix)), value);
            EXPECT_EQ (s.host.trace (idOf (1 - from, suffix)), "[+]");
            EXPECT_EQ (s.host.trace (idOf (from, suffix)), "[+]");
        }
    }
}

TEST (UnitLink, OtherThreadMirrorsOnlyWhenTheLoopRunsLastValueWinning)
{
    HostSession s;
    s.linkOn();

    // The moves of the two units are interleaved. B's attack must skip 2.0 and 3.5 and land on
    // 8.25 in one step, while A's ratio skips 1.0 and lands on 2.0.
    s.automate ({ { "a_att", 2.0f }, { "a_att", 3.5f }, { "b_ratio", 1.0f }, { "a_att", 8.25f }, { "b_ratio", 2.0f } });
    // Still the defaults: automation from another thread has only queued the mirrors.
    EXPECT_EQ (s.plain ("b_att"), 5.0f);
    EXPECT_EQ (s.plain ("a_ratio"), 4.0f);
    s.host.clear();

    HostSession::pump();
    EXPECT_FLOAT_EQ (s.plain ("b_att"), 8.25f);
    EXPECT_EQ (s.plain ("a_ratio"), 2.0f);
    EXPECT_EQ (s.host.trace ("b_att"), "[+]");
    EXPECT_EQ (s.host.trace ("a_ratio"), "[+]");
    // Mirrors onto A are applied before mirrors onto B; nothing bounces back.
    EXPECT_EQ (s.host.touched(), juce::StringArray ({ "a_ratio", "b_att" }));
}

TEST (UnitLink, CablesIsNeverMirrored)
{
    HostSession s;
    s.linkOn();
    s.edit ("cables", 2.0f);
    // The second change takes the other route, off the message thread, so both ways into the link
    // are covered.
    s.automate ({ { "cables", 1.0f } });
    HostSession::pump();

    EXPECT_EQ (s.host.touched(), juce::StringArray ({ "cables" }));
    expectUnitAtDefaults (s, 0);
    expectUnitAtDefaults (s, 1);
}

TEST (UnitLink, SwitchingOnCopiesAOntoBOnceAfterTheCurrentEvent)
{
    HostSession s;
    for (const auto& [suffix, value] : kMoves)
        s.edit (idOf (0, suffix), value);
    s.host.clear();

    // Two switch-ons before the loop turns give one copy.
    s.edit ("link", 1.0f);
    s.edit ("link", 0.0f);
    s.edit ("link", 1.0f);
    expectUnitAtDefaults (s, 1);

    HostSession::pump();
    for (const auto& [suffix, value] : kMoves)
    {
        SCOPED_TRACE (suffix);
        EXPECT_FLOAT_EQ (s.plain (idOf (1, suffix)), value);
        EXPECT_EQ (s.host.trace (idOf (1, suffix)), "[+]");
        // The copy writes to B while the link is on, yet must not be mirrored back onto A.
        EXPECT_EQ (s.host.trace (idOf (0, suffix)), "");
    }
}

TEST (UnitLink, SwitchingOffChangesNothingAndDropsQueuedMirrors)
{
    HostSession s;
    s.linkOn();
    // Queues one mirror in each direction; the link goes off before the loop could deliver either.
    s.automate ({ { "a_in", 7.0f }, { "b_mix", 30.0f } });
    s.host.clear();

    s.edit ("link", 0.0f);
    HostSession::pump();

    EXPECT_EQ (s.host.touched(), juce::StringArray ({ "link" }));
    // The units stay apart: 7 on A against the default 5 on B, and 100 against 30 for the mix.
    EXPECT_EQ (s.plain ("b_in"), 5.0f);
    EXPECT_EQ (s.plain ("a_mix"), 100.0f);
    EXPECT_EQ (s.plain ("a_in"), 7.0f);
    EXPECT_EQ (s.plain ("b_mix"), 30.0f);
}

TEST (UnitLink, MirrorOntoAnEqualValueSendsNothing)
{
    {
        SCOPED_TRACE ("message thread");
        HostSession s;
        // B reaches 7 before the link is on, so the later edit brings A to a value B already
        // holds.
        s.edit ("b_in", 7.0f);
        s.edit ("link", 1.0f); // its copy waits for the loop
        s.host.clear();

        s.edit ("a_in", 7.0f);
        EXPECT_EQ (s.host.trace ("b_in"), "");
    }
    {
        SCOPED_TRACE ("other thread");
        HostSession s;
        s.linkOn();
        // The last value is the default 5 again, which B never left, so the queued mirror has
        // nothing to send when the loop runs.
        s.automate ({ { "a_in", 7.0f }, { "a_in", 5.0f } });
        s.host.clear();

        HostSession::pump();
        EXPECT_EQ (s.host.trace ("b_in"), "");
        EXPECT_EQ (s.plain ("b_in"), 5.0f);
    }
}

TEST (UnitLink, DestroyingTheProcessorDropsQueuedMirrorAndCopy)
{
    HostSession s;
    s.edit ("a_in", 7.0f);
    // Leaves a whole-unit copy waiting, and the automation after it adds a mirror, so both kinds
    // of pending work exist when the processor goes.
    s.edit ("link", 1.0f);
    s.automate ({ { "a_att", 2.0f } });
    s.host.clear();

    s.destroyProcessor();
    // Turning the loop after destruction would run anything still queued for the dead processor.
    HostSession::pump();
    EXPECT_TRUE (s.host.touched().isEmpty());
}

TEST (UnitCopy, NotifiesEveryDestinationParameterEvenWhenEqual)
{
    for (const bool link : { false, true })
        for (const int from : { 0, 1 })
        {
            SCOPED_TRACE (juce::String (link ? "link on, " : "link off, ") + (from == 0 ? "A > B" : "B > A"));
            const int to = 1 - from;
            HostSession s;
            if (link)
                s.linkOn(); // every move below reaches both units

            for (size_t k = 0; k < std::size (kMoves); ++k)
            {
                s.edit (idOf (from, kMoves[k].first), kMoves[k].second);
                // Without the link, even positions (in, rel, ratio, det, mix) start equal on both
                // units and odd ones differ, so the copy meets both cases.
                if (! link && k % 2 == 0)
                    s.edit (idOf (to, kMoves[k].first), kMoves[k].second);
            }
            s.host.clear();

            s.processor->copyUnit (from, to);
            // With the link on, mirrors of the edits above are still queued and run here as well;
            // one "[+]" per destination shows that copy and mirror do not both notify.
            HostSession::pump();

            for (const auto& [suffix, value] : kMoves)
            {
                SCOPED_TRACE (suffix);
                EXPECT_FLOAT_EQ (s.plain (idOf (to, suffix)), value);
                EXPECT_EQ (s.host.trace (idOf (to, suffix)), "[+]");
                EXPECT_EQ (s.host.trace (idOf (from, suffix)), "");
            }
        }
}

namespace
{
// A host that sends every edit the plug-in makes on its message thread back to it from the audio thread,
// as a VST3 host must, but `lag` rounds late: after the plug-in has made newer ones.
class LateEchoingHost : private juce::AudioProcessorListener
{
public:
    // Listens for as long as it lives, so the processor must outlive it.
    LateEchoingHost (ZBProcessor& p, int lagRounds) : processor (p), lag (lagRounds) { p.addListener (this); }
    ~LateEchoingHost() override { processor.removeListener (this); }

    // One round of the audio thread: the host's automation, the echoes now due, one block.
    void round (juce::RangedAudioParameter& automated, float plainValue, juce::AudioBuffer<float>& block)
    {
        std::vector<Edit> due;
        // The newest `lag` edits are held back: with a lag of 2 and three pending, just the oldest
        // goes out. With no more than `lag` pending, nothing is due.
        if ((int) pending.size() > lag)
            due.assign (pending.begin(), pending.end() - lag);
        pending.erase (pending.begin(), pending.begin() + (long) due.size());
        runOnAudioThread ([&]
        {
            // New automation goes in ahead of the old echoes, so a stale value for B arrives while
            // A's newer one is waiting to be mirrored.
            deliver (automated, automated.convertTo0to1 (plainValue));
            for (const auto& edit : due)
                deliver (*processor.getParameters()[edit.first], edit.second);
            juce::MidiBuffer midi;
            processor.processBlock (block, midi);
        });
    }

    // Every edit still owed, sent back at once.
    void echoTheRest (juce::AudioBuffer<float>& block)
    {
        lag = 0;
        // Turning the loop can make the plug-in produce further edits, which are owed an echo too;
        // the loop ends once a pass produces none.
        while (! pending.empty())
        {
            auto due = pending;
            pending.clear();
            runOnAudioThread ([&]
            {
                for (const auto& edit : due)
                    deliver (*processor.getParameters()[edit.first], edit.second);
                juce::MidiBuffer midi;
                processor.processBlock (block, midi);
            });
            zbtest::HostSession::pump();
        }
    }

private:
    using Edit = std::pair<int, float>;

    static void deliver (juce::AudioProcessorParameter& p, float normalised)
    {
        // setValue alone does not tell listeners, so the notification is sent separately. No
        // gesture is opened, which keeps '[' out of the trace for host changes.
        p.setValue (normalised);
        p.sendValueChangedMessageToListeners (normalised);
    }

    template <typename Fn>
    static void runOnAudioThread (Fn&& fn)
    {
        std::thread audio (fn);
        // Joining before returning keeps the captured references valid and means `pending` is
        // never touched by two threads at once.
        audio.join();
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        // The callback runs on the thread that made the change, so values delivered from the audio
        // thread are ignored here and an echo is not echoed again.
        if (juce::MessageManager::existsAndIsCurrentThread())
            pending.push_back ({ index, value });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    ZBProcessor& processor;
    int lag;
    std::vector<Edit> pending; // message thread only
};
} // namespace

TEST (UnitLink, AHostsLateEchoOfAMirrorIsNeverMirroredBack)
{
    for (const int lag : { 1, 2, 5 })
    {
        SCOPED_TRACE ("echoes " + std::to_string (lag) + " rounds late");
        HostSession s;
        s.processor->prepareToPlay (48000.0, 64);
        juce::AudioBuffer<float> block (4, 64);
        block.clear();
        s.linkOn();

        LateEchoingHost host (*s.processor, lag);
        // Seeded with the lag, so each run repeats the same values, which are hundredths from 0 to
        // 10.5: a draw of 0.5 gives 5.25.
        juce::Random random (lag);
        float last = 0.0f;
        for (int k = 0; k < 40; ++k)
        {
            // Fast automation of A's attack: a new value in every round, each mirrored onto B.
            last = std::round (random.nextFloat() * 1050.0f) / 100.0f;
            host.round (s.param ("a_att"), last, block);
            HostSession::pump();
        }
        host.echoTheRest (block);

        // The plug-in moved only B; A moved only by the host, which framed no gesture.
        EXPECT_EQ (s.host.trace ("a_att").find ('['), std::string::npos) << s.host.trace ("a_att");
        // Shows that mirroring onto B did take place, without which the check on A would prove
        // nothing.
        EXPECT_NE (s.host.trace ("b_att").find ("[+]"), std::string::npos);
        EXPECT_FLOAT_EQ (s.plain ("a_att"), last);
        EXPECT_FLOAT_EQ (s.plain ("b_att"), last);
    }
}
