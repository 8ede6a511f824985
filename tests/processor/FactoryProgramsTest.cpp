#include "processor/FactoryPresets.h"
#include "support/HostSession.h"

#include <gtest/gtest.h>

using zbtest::HostSession;

namespace
{
struct Row
{
    const char* name;
    const char* description;
    float knobs[4]; // in, att, rel, out
    const char* ratio;
    const char* audio;
    const char* detector;
};

const Row kRows[] = {
    { "Init 5-5-5-5",
      "Il punto di partenza del manuale: 6:1, tutto a 5",
      { 5.0f, 5.0f, 5.0f, 5.0f }, "6:1", "Norm", "Norm" },
    { "Velda",
      "Matura e avvolgente: opto lento, 2a armonica calda, Det HP",
      { 6.5f, 9.0f, 1.0f, 3.7f }, "10:1 Opto", "Dist 2", "HP" },
    { "Cougar",
      "Aggressiva: 20:1 che afferra, Dist 3 e Band Emphasis sulle medio-alte",
      { 7.5f, 2.5f, 2.5f, 5.0f }, "20:1", "Dist 3", "Band Emphasis" },
    { "Teen",
      "Leggera e fresca: 2:1 over-easy, pulita, HP su audio e detector",
      { 6.0f, 7.0f, 3.0f, 4.85f }, "2:1", "HP", "HP" },
    { "Voce",
      "6:1, attacco 5, rilascio 4, HP su audio e detector",
      { 6.0f, 5.0f, 4.0f, 4.6f }, "6:1", "HP", "HP" },
    { "Voce tagliente",
      "Band Emphasis per i passaggi acuti e penetranti",
      { 6.0f, 5.0f, 4.0f, 4.5f }, "6:1", "Norm", "HP + Band" },
    { "Basso",
      "4:1, attacco 5, rilascio 4, Dist 2",
      { 6.0f, 5.0f, 4.0f, 4.7f }, "4:1", "Dist 2", "Norm" },
    { "Chitarra acustica",
      "6:1, input 7, attacco 2, rilascio 5: suono 'vetroso', plettro attenuato",
      { 7.0f, 2.0f, 5.0f, 4.8f }, "6:1", "HP", "HP" },
    { "Chitarra solista",
      "Band Emphasis: tira su le note basse, trattiene le acute",
      { 6.0f, 2.0f, 5.0f, 5.4f }, "6:1", "Norm", "Band Emphasis" },
    { "Pianoforte",
      "Attacco 5, rilascio 5: morso e poi corpo",
      { 6.0f, 5.0f, 5.0f, 4.75f }, "6:1", "Norm", "Norm" },
    { "Batteria",
      "Rullante / cassa / tom: 3:1, attacco 5, rilascio 5",
      { 6.0f, 5.0f, 5.0f, 4.9f }, "3:1", "Norm", "Norm" },
    { "Cassa opto",
      "10:1 Opto, attacco 10, rilascio 0, Det HP",
      { 6.0f, 10.0f, 0.0f, 3.65f }, "10:1 Opto", "Norm", "HP" },
    { "Room Nuke",
      "Microfoni d'ambiente: Nuke, input 10, rilascio 2.5, 15-20 dB di riduzione",
      { 10.0f, 6.0f, 2.5f, 3.9f }, "Nuke", "Norm", "Norm" },
    { "Room grunge",
      "20:1 sbattuto con Dist 3",
      { 10.0f, 5.0f, 3.0f, 3.8f }, "20:1", "Dist 3", "Norm" },
    { "Opto classico",
      "Modelli opto a valvole: 10:1, attacco 10, rilascio 0, Det HP",
      { 6.0f, 10.0f, 0.0f, 3.6f }, "10:1 Opto", "Norm", "HP" },
    { "Over Easy 2:1",
      "Stile VCA anni '70: 2:1, attacco 9, rilascio 2",
      { 6.0f, 9.0f, 2.0f, 4.4f }, "2:1", "Norm", "Norm" },
    { "FET 6:1",
      "Stile FET: 6:1, attacco 2, rilascio 4",
      { 6.0f, 2.0f, 4.0f, 4.9f }, "6:1", "Norm", "Norm" },
    { "Vari-Mu",
      "Stile IGFET d'epoca: 6:1, attacco 4, rilascio 4",
      { 6.0f, 4.0f, 4.0f, 4.7f }, "6:1", "Norm", "Norm" },
    { "Nastro",
      "Digitale come nastro: 2:1 con Dist 3, 1-3 dB di riduzione",
      { 5.5f, 2.0f, 2.0f, 5.1f }, "2:1", "Dist 3", "Norm" },
    { "Nastro saturo",
      "Rapporto alto, Dist 3, 1-5 dB di riduzione",
      { 6.5f, 2.0f, 2.0f, 4.6f }, "6:1", "Dist 3", "Norm" },
    { "Calore 1:1",
      "Nessuna compressione, solo i circuiti di calore in Dist 2",
      { 5.0f, 5.0f, 5.0f, 3.9f }, "1:1", "Dist 2", "Norm" },
};

constexpr const char* kKnobs[] = { "in", "att", "rel", "out" };
constexpr const char* kProgrammed[] = { "in", "att", "rel", "out", "ratio", "audio", "det", "on" };

juce::String idOf (int unit, const char* suffix) { return ZBProcessor::unitPrefix (unit) + suffix; }

void expectUnitHoldsRow (const HostSession& s, int unit, const Row& row)
{
    SCOPED_TRACE (unit == 0 ? "unit A" : "unit B");
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR (s.plain (idOf (unit, kKnobs[k])), row.knobs[k], 1.0e-4f) << kKnobs[k];
    EXPECT_EQ (s.param (idOf (unit, "ratio")).getCurrentValueAsText(), row.ratio);
    EXPECT_EQ (s.param (idOf (unit, "audio")).getCurrentValueAsText(), row.audio);
    EXPECT_EQ (s.param (idOf (unit, "det")).getCurrentValueAsText(), row.detector);
    EXPECT_EQ (s.plain (idOf (unit, "on")), 1.0f);
}
} // namespace

TEST (FactoryPrograms, NamesAndDescriptionsRowByRow)
{
    ZBProcessor processor;
    ASSERT_EQ (processor.getNumPrograms(), (int) std::size (kRows));
    ASSERT_EQ (kPresets.size(), std::size (kRows));

    for (int i = 0; i < processor.getNumPrograms(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (processor.getProgramName (i), kRows[i].name);
        EXPECT_STREQ (kPresets[(size_t) i].description, kRows[i].description);
    }

    const std::pair<int, const char*> clamped[] = { { -1, "Init 5-5-5-5" }, { -100, "Init 5-5-5-5" },
                                                    { 21, "Calore 1:1" }, { 1000, "Calore 1:1" } };
    for (const auto& [index, name] : clamped)
        EXPECT_EQ (processor.getProgramName (index), name) << index;

    processor.changeProgramName (0, "x");
    EXPECT_EQ (processor.getProgramName (0), "Init 5-5-5-5");
}

TEST (FactoryPrograms, EveryRowLandsOnBothUnitsEngagedWithMixKept)
{
    for (const bool link : { false, true })
    {
        SCOPED_TRACE (link ? "link on" : "link off");
        HostSession s;
        if (link)
            s.linkOn();

        for (int i = 0; i < (int) std::size (kRows); ++i)
        {
            SCOPED_TRACE (kRows[i].name);
            const float mixA = 10.0f + (float) i;
            s.edit ("a_on", 0.0f);
            s.edit ("b_on", 0.0f);
            s.edit ("a_mix", mixA);
            s.edit ("b_mix", link ? mixA : 60.0f + (float) i);
            HostSession::pump(); // the link's mirrors of these edits
            const float mixB = s.plain ("b_mix");
            s.host.clear();

            s.processor->setCurrentProgram (i);
            HostSession::pump();

            EXPECT_EQ (s.processor->getCurrentProgram(), i);
            expectUnitHoldsRow (s, 0, kRows[i]);
            expectUnitHoldsRow (s, 1, kRows[i]);
            EXPECT_FLOAT_EQ (s.plain ("a_mix"), mixA);
            EXPECT_FLOAT_EQ (s.plain ("b_mix"), mixB);
            EXPECT_EQ (s.host.trace ("a_mix") + s.host.trace ("b_mix"), "");

            // Without the link each of the eight is sent once as a gesture, also where it already held the value.
            if (! link)
            {
                for (int unit = 0; unit < 2; ++unit)
                    for (auto* suffix : kProgrammed)
                        EXPECT_EQ (s.host.trace (idOf (unit, suffix)), "[+]") << idOf (unit, suffix);
            }
        }
    }
}

TEST (FactoryPrograms, OutOfRangeIndexesClamp)
{
    const std::pair<int, int> cases[] = { { 25, 20 }, { 21, 20 }, { -1, 0 }, { -7, 0 } };
    for (const auto& [requested, applied] : cases)
    {
        SCOPED_TRACE (requested);
        HostSession s;
        s.processor->setCurrentProgram (7); // so that landing on 0 is visible
        s.processor->setCurrentProgram (requested);

        EXPECT_EQ (s.processor->getCurrentProgram(), applied);
        expectUnitHoldsRow (s, 0, kRows[applied]);
        expectUnitHoldsRow (s, 1, kRows[applied]);
    }
}

TEST (FactoryPrograms, FreshProcessorReadsLikeProgramZero)
{
    HostSession s;
    EXPECT_EQ (s.processor->getCurrentProgram(), 0);
    expectUnitHoldsRow (s, 0, kRows[0]);
    expectUnitHoldsRow (s, 1, kRows[0]);
    EXPECT_EQ (s.plain ("a_mix"), 100.0f);
    EXPECT_EQ (s.plain ("b_mix"), 100.0f);
}
