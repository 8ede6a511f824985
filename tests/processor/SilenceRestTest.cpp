// Silence through a processor at rest is skipped; what comes out, and what the meters show, must be
// exactly what full processing gives: music, then silence until every unit has come to rest, then
// automation and the host's bypass during the silence, then music again, through two processors,
// one with the shortcut and one without, compared bit for bit block by block.

#include "support/ProcessorHarness.h"

#include "processor/FactoryPresets.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using Set = juce::AudioChannelSet;

struct Case
{
    int program;
    int cables; // 0 linked, 1 not linked, 2 "Link In" as sidechain
    Set main, link;
    double rate;
    int prepared, block; // a block beyond the prepared size goes through in slices
    // Where the units must come to rest after music: without the opto, whose memory discharges over
    // hours, and without second-order filter sections, which flush-to-zero can hold in a tiny cycle
    // (where, depends on the rate and the build of the block path).
    bool expectRest;
    int audio, detector; // the program's selectors
};

std::string nameOf (const Case& c)
{
    return "program " + std::to_string (c.program) + ", cables " + std::to_string (c.cables) + ", "
           + c.main.getDescription().toStdString() + " with link " + c.link.getDescription().toStdString() + ", "
           + std::to_string ((int) c.rate) + " Hz, block " + std::to_string (c.block);
}

// Every factory program once, over the cable settings, the layouts, rates and block sizes.
std::vector<Case> cases()
{
    const Set mono = Set::mono(), stereo = Set::stereo(), none = Set::disabled();
    std::vector<Case> all;

    struct Shape
    {
        int cables;
        Set main, link;
        double rate;
        int prepared, block;
    };
    const Shape shapes[] {
        { 0, stereo, none, 11025.0, 512, 512 }, { 1, stereo, none, 11025.0, 64, 64 },
        { 2, stereo, stereo, 11025.0, 512, 512 }, { 0, mono, none, 11025.0, 128, 37 },
        { 2, mono, mono, 11025.0, 256, 600 }, { 0, stereo, stereo, 22050.0, 512, 480 },
        { 1, mono, none, 11025.0, 32, 32 },
    };

    // A program sets both units alike.
    for (int p = 0; p < (int) kPresets.size(); ++p)
    {
        const auto& program = kPresets[(size_t) p];
        const bool expectRest = program.ratio != 5 && program.audio == 0 && program.detector == 0;
        const auto& s = shapes[(size_t) p % std::size (shapes)];
        all.push_back ({ p, s.cables, s.main, s.link, s.rate, s.prepared, s.block, expectRest, program.audio, program.detector });
    }
    return all;
}

zbs::LinkRoute routeOf (const Case& c)
{
    if (c.cables == 0)
        return zbs::LinkRoute::crossed;
    return c.cables == 2 && ! c.link.isDisabled() ? zbs::LinkRoute::external : zbs::LinkRoute::none;
}

// Two processors set up alike, one of them never taking the shortcut.
struct Pair
{
    explicit Pair (const Case& c) : what (c)
    {
        full.rest.enabled = false;
        for (auto* p : { &shortcut, &full })
        {
            p->setCurrentProgram (c.program);
            harness::setPlain (*p, "cables", (float) c.cables);
            harness::prepare (*p, c.main, c.link, c.rate, c.prepared);
        }
        channels = c.main.size() + c.link.size();
    }

    void set (const juce::String& id, float plain)
    {
        harness::setPlain (shortcut, id, plain);
        harness::setPlain (full, id, plain);
    }

    // Plays `seconds` of the signal (silence when `loud` is 0) and holds the two to each other.
    void play (double seconds, float loud, bool bypassed = false)
    {
        const int total = (int) (seconds * what.rate);
        juce::MidiBuffer midi;
        for (int done = 0; done < total && ! differed; done += what.block)
        {
            const int n = std::min (what.block, total - done);
            juce::AudioBuffer<float> a (channels, n), b (channels, n);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    const double t = (double) (clock + i) / what.rate;
                    // Digital silence is +0: a negative zero is a sample like any other.
                    const float x = loud == 0.0f ? 0.0f : loud * (float) (std::sin (2.0 * juce::MathConstants<double>::pi * (110.0 + 70.0 * ch) * t)
                                                     * (0.6 + 0.4 * std::sin (7.0 * t)) + 0.1 * random.nextFloat());
                    a.setSample (ch, i, x);
                    b.setSample (ch, i, x);
                }
            clock += n;

            if (bypassed)
            {
                shortcut.processBlockBypassed (a, midi);
                full.processBlockBypassed (b, midi);
            }
            else
            {
                shortcut.processBlock (a, midi);
                full.processBlock (b, midi);
            }

            for (int ch = 0; ch < what.main.size(); ++ch)
                differed |= std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) n) != 0;
            for (auto& u : { std::make_pair (&shortcut.channels[0], &full.channels[0]), std::make_pair (&shortcut.channels[1], &full.channels[1]) })
                differed |= u.first->grMeter.load() != u.second->grMeter.load() || u.first->colourLed.load() != u.second->colourLed.load();
            EXPECT_FALSE (differed) << "the block ending at sample " << clock;
        }
    }

    bool resting() const
    {
        return shortcut.rest.holds (shortcut.channels[0], shortcut.channels[1], routeOf (what), what.main.size() > 1);
    }

    const Case what;
    ZBProcessor shortcut, full;
    int channels = 0;
    int64_t clock = 0;
    bool differed = false; // the first difference stops the comparison
    juce::Random random { 7 };
};

class SilenceRestPrograms : public ::testing::TestWithParam<Case>
{
};

TEST_P (SilenceRestPrograms, SkipsOnlyWhatFullProcessingWouldLeaveUnchanged)
{
    const auto& c = GetParam();
    SCOPED_TRACE (nameOf (c));
    Pair pair (c);

    pair.play (0.5, 0.9f);
    EXPECT_FALSE (pair.resting());

    // The release at 0 brings the rest sooner; every third program keeps its own.
    if (c.program % 3 != 0)
        for (const char* id : { "a_rel", "b_rel" })
            pair.set (id, 0.0f);

    // The followers and filters decay to exact zeros under flush-to-zero, the slowest of them, the
    // reduction at the longest release of the programs, within about two and a half minutes.
    for (int chunk = 0; chunk < (c.expectRest ? 80 : 10) && ! pair.resting(); ++chunk)
        pair.play (2.0, 0.0f);
    if (c.expectRest)
    {
        EXPECT_TRUE (pair.resting());
    }

    // Automation during the silence: the units move off their point and come to rest at another.
    pair.set ("a_mix", 40.0f);
    pair.set ("b_in", 8.0f);
    pair.play (0.5, 0.0f);
    pair.set ("a_audio", 4.0f);
    pair.set ("b_det", 3.0f);
    pair.set ("cables", (float) ((c.cables + 1) % 3));
    pair.play (0.5, 0.0f);
    pair.set ("cables", (float) c.cables);
    pair.set ("a_audio", (float) c.audio);
    pair.set ("b_det", (float) c.detector);
    pair.set ("b_on", 0.0f);
    pair.play (0.5, 0.0f);

    // The host's bypass during the silence fades with nothing to fade; music comes while bypassed.
    pair.play (0.3, 0.0f, true);
    pair.play (0.2, 0.9f, true);
    pair.play (0.2, 0.9f);
    for (int chunk = 0; chunk < (c.expectRest ? 80 : 2) && ! pair.resting(); ++chunk)
        pair.play (2.0, 0.0f);
    if (c.expectRest)
    {
        EXPECT_TRUE (pair.resting());
    }

    pair.set ("b_on", 1.0f);
    pair.play (0.5, 0.9f);
}

INSTANTIATE_TEST_SUITE_P (EveryProgram, SilenceRestPrograms, ::testing::ValuesIn (cases()),
                          [] (const ::testing::TestParamInfo<Case>& info) { return "program" + std::to_string (info.param.program); });

// A fresh processor rests from its first silent block: the shortcut takes the silence at once.
TEST (SilenceRest, FreshProcessorRestsOnSilenceAtOnce)
{
    const Case c { 0, 0, Set::stereo(), Set::disabled(), 48000.0, 512, 512, true, 0, 0 };
    Pair pair (c);
    pair.play (0.05, 0.0f);
    EXPECT_TRUE (pair.resting());
    pair.play (0.05, 0.5f);
    EXPECT_FALSE (pair.resting());
}

} // namespace
