// The bundle's presets and state as LV2 hosts use them: what the host's controls show after a preset is
// what the processor runs, a restored state holds against the port values the host sets around it, and a damaged
// session string is refused without anything escaping into the host.

#include "Lv2Run.h"
#include "SteppedTone.h"
#include "processor/FactoryPresets.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

const std::string kUri = ZB_LV2_URI;
const std::string kStateKey = kUri + ":StateString";
constexpr double kRate = 48000.0;

class Lv2State : public testing::Test
{
protected:
    Lv2State() { host.loadBundle (ZB_LV2_BUNDLE); }

    std::unique_ptr<zbhost::Lv2Instance> start()
    {
        auto plugin = host.instantiate (kUri, kRate, 512);
        plugin->run (512);
        return plugin;
    }

    zbhost::Lv2Host host;
};

// The program's values on both units, by control symbol.
std::vector<std::pair<std::string, float>> programValues (const Preset& row)
{
    std::vector<std::pair<std::string, float>> values;
    for (const std::string unit : { "a_", "b_" })
        values.insert (values.end(), { { unit + "in", row.input }, { unit + "att", row.attack }, { unit + "rel", row.release },
                                       { unit + "out", row.output }, { unit + "ratio", (float) row.ratio },
                                       { unit + "audio", (float) row.audio }, { unit + "det", (float) row.detector },
                                       { unit + "on", 1.0f } });
    return values;
}

TEST_F (Lv2State, EveryPresetShowsItsProgramOnTheControlsKeepsMixAndCablesAndRunsWhatItShows)
{
    const auto tone = zbtest::steppedTone (kRate, 24 * 512);

    for (size_t program = 0; program < kPresets.size(); ++program)
    {
        SCOPED_TRACE (kPresets[program].name);
        auto loaded = start();
        ASSERT_TRUE (loaded->setControl ("a_mix", 55.0f));
        ASSERT_TRUE (loaded->setControl ("cables", 1.0f));
        loaded->run (512);
        ASSERT_TRUE (loaded->loadPreset (kUri + ":preset" + std::to_string (program + 1)));

        // The same values set by hand on a second instance.
        auto byHand = start();
        for (const auto& [symbol, value] : programValues (kPresets[program]))
        {
            EXPECT_NEAR (*loaded->control (symbol), value, 1.0e-5f) << symbol;
            byHand->setControl (symbol, *loaded->control (symbol));
        }
        EXPECT_EQ (loaded->control ("a_mix"), 55.0f);
        EXPECT_EQ (loaded->control ("cables"), 1.0f);
        byHand->setControl ("a_mix", 55.0f);
        byHand->setControl ("cables", 1.0f);
        byHand->run (512);

        EXPECT_EQ (zbtest::runThrough (*loaded, tone), zbtest::runThrough (*byHand, tone));
    }
}

TEST_F (Lv2State, ARestoredStateHoldsAgainstThePortValuesSetAroundItUntilTheHostChangesOne)
{
    auto saved = start();
    saved->setControl ("a_in", 8.0f);
    saved->setControl ("b_ratio", 7.0f);
    saved->setControl ("cables", 2.0f);
    saved->run (512);
    const auto state = saved->saveProperties();
    ASSERT_EQ (state.size(), 1u);
    EXPECT_EQ (state[0].first, kStateKey);

    // A host that sets its ports from what it knew (here the defaults and one stale value) around the
    // restore, as Ardour does when it reopens a session, then runs.
    auto restored = start();
    restored->setControl ("a_in", 3.0f);
    ASSERT_EQ (restored->restoreProperties (state), 0);
    for (int i = 0; i < 20; ++i)
        restored->run (512);
    EXPECT_EQ (restored->saveProperties(), state);

    // A port the host then changes is taken, as it is on the instance that saved.
    for (auto* plugin : { saved.get(), restored.get() })
    {
        plugin->setControl ("b_att", 2.0f);
        plugin->run (512);
    }
    EXPECT_NE (restored->saveProperties(), state);
    EXPECT_EQ (restored->saveProperties(), saved->saveProperties());
}

TEST_F (Lv2State, DamagedStateStringsAreRefusedAndChangeNothing)
{
    auto source = start();
    source->setControl ("a_in", 9.0f);
    source->run (512);
    const auto good = source->saveProperties().at (0).second;

    const std::string damaged[] = {
        "-5.AAAA", "4294967295.AAAA", "99999999999999999999999.AAAA", "", ".", "12", "0.", "3.AB", "3.A#CD",
        good.substr (0, good.size() - 1), good + "A", "x" + good, std::string (good).replace (good.size() / 2, 1, "*"),
    };

    auto plugin = start();
    plugin->setControl ("b_out", 3.0f);
    plugin->run (512);
    const auto before = plugin->saveProperties();

    for (const auto& text : damaged)
    {
        SCOPED_TRACE (text.substr (0, 40));
        EXPECT_NE (plugin->restoreProperties ({ { kStateKey, text } }), 0);
        plugin->run (512);
        EXPECT_EQ (plugin->saveProperties(), before);
    }

    EXPECT_EQ (plugin->restoreProperties ({ { kStateKey, good } }), 0);
    EXPECT_EQ (plugin->saveProperties(), source->saveProperties());
}

} // namespace
