#include "support/HostSession.h"

#include <gtest/gtest.h>

using zbtest::HostSession;

namespace
{
// One move per linked setting, each away from its default.
const std::pair<const char*, float> kMoves[] = {
    { "in", 7.25f }, { "att", 1.5f }, { "rel", 9.0f }, { "out", 2.75f }, { "ratio", 6.0f },
    { "audio", 3.0f }, { "det", 5.0f }, { "on", 0.0f }, { "mix", 42.5f },
};

juce::String idOf (int unit, const char* suffix) { return ZBProcessor::unitPrefix (unit) + suffix; }

void expectUnitAtDefaults (const HostSession& s, int unit)
{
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

    s.automate ({ { "b_att", 0.5f }, { "b_mix", 10.0f } });
    HostSession::pump();

    for (const auto& [suffix, value] : kMoves)
        EXPECT_FLOAT_EQ (s.plain (idOf (0, suffix)), value) << suffix;
    EXPECT_FLOAT_EQ (s.plain ("b_att"), 0.5f);
    EXPECT_FLOAT_EQ (s.plain ("b_mix"), 10.0f);
}

TEST (UnitLink, OnMirrorsEverySettingBothWaysAtOnceWithoutEcho)
{
    for (const int from : { 0, 1 })
    {
        HostSession s;
        s.linkOn();

        for (const auto& [suffix, value] : kMoves)
        {
            SCOPED_TRACE (idOf (from, suffix));
            s.edit (idOf (from, suffix), value);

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

    s.automate ({ { "a_att", 2.0f }, { "a_att", 3.5f }, { "b_ratio", 1.0f }, { "a_att", 8.25f }, { "b_ratio", 2.0f } });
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
        EXPECT_EQ (s.host.trace (idOf (0, suffix)), "");
    }
}

TEST (UnitLink, SwitchingOffChangesNothingAndDropsQueuedMirrors)
{
    HostSession s;
    s.linkOn();
    s.automate ({ { "a_in", 7.0f }, { "b_mix", 30.0f } });
    s.host.clear();

    s.edit ("link", 0.0f);
    HostSession::pump();

    EXPECT_EQ (s.host.touched(), juce::StringArray ({ "link" }));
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
    s.edit ("link", 1.0f);
    s.automate ({ { "a_att", 2.0f } });
    s.host.clear();

    s.destroyProcessor();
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
                if (! link && k % 2 == 0)
                    s.edit (idOf (to, kMoves[k].first), kMoves[k].second);
            }
            s.host.clear();

            s.processor->copyUnit (from, to);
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
