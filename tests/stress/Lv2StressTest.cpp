// The shipped LV2 bundle in the lilv host: every rate case with runs of every length up to the promised
// maximum, random control values, each cable setting with "Link In" fed or silent, and the run
// watched for allocations and system calls.

#include "support/AudioThreadProbe.h"
#include "support/RateCases.h"

#include "Lv2Host.h"
#include "hosts/SteppedTone.h"

#include <gtest/gtest.h>
#include <lv2/core/lv2.h>

#include <sys/syscall.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace
{
const std::string kUri = ZB_LV2_URI;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature (address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

class Lv2Stress : public testing::Test
{
protected:
    Lv2Stress() { host.loadBundle (ZB_LV2_BUNDLE); }

    // Every parameter of the bundle set to a random value of its range (menus to one of their entries).
    void randomParameters (zbhost::Lv2Instance& plugin, std::mt19937& random, const std::string& except = {})
    {
        for (const auto* control : plugin.info().portsOf (zbhost::PortType::control, true))
        {
            const auto& p = *control;
            if (p.symbol == except || p.designation == LV2_CORE__enabled)
                continue;

            std::uniform_real_distribution<float> within (p.minimum, p.maximum);
            float value = within (random);
            if (! p.scalePoints.empty())
                value = p.scalePoints[random() % p.scalePoints.size()].second;
            ASSERT_TRUE (plugin.setControl (p.symbol, value)) << p.symbol;
        }
    }

    zbhost::Lv2Host host;
};

// Feeds the tone to the main inputs and noise (or silence) to "Link In", runs n samples and reports
// whether every output sample was finite; adds the output's largest magnitude to `largest`.
bool runBlock (zbhost::Lv2Instance& plugin, const std::vector<std::vector<float>>& tone, size_t& position, uint32_t n,
               bool feedLink, std::mt19937& random, float& largest)
{
    std::uniform_real_distribution<float> noise (-0.9f, 0.9f);
    for (int c = 0; c < plugin.numAudioInputs(); ++c)
        for (uint32_t i = 0; i < n; ++i)
            plugin.audioInput (c)[i] = c < 2 ? tone[(size_t) c][(position + i) % tone[0].size()] : (feedLink ? noise (random) : 0.0f);

    plugin.run (n);
    position += n;

    bool finite = true;
    for (int c = 0; c < plugin.numAudioOutputs(); ++c)
        for (uint32_t i = 0; i < n; ++i)
        {
            finite = finite && std::isfinite (plugin.audioOutput (c)[i]);
            largest = std::max (largest, std::abs (plugin.audioOutput (c)[i]));
        }
    return finite;
}

TEST_F (Lv2Stress, EveryRateRunLengthAndCableSettingGivesFiniteAudioAndTheLatencyFromTheFirstRun)
{
    std::mt19937 random (5);
    const std::string cables = "cables";

    for (const auto& c : zbstress::rateCases())
        for (int setting = 0; setting < 3; ++setting)
            for (const bool feedLink : { true, false })
            {
                SCOPED_TRACE (c.name() + ", cables " + std::to_string (setting) + (feedLink ? ", Link In fed" : ", Link In silent"));
                auto plugin = host.instantiate (kUri, c.rate, (uint32_t) c.longestBlock());
                const auto tone = zbtest::steppedTone (c.rate, (size_t) c.rate / 2);

                randomParameters (*plugin, random, cables);
                ASSERT_TRUE (plugin->setControl (cables, (float) setting));

                size_t position = 0;
                float largest = 0.0f;
                std::optional<float> firstLatency;

                for (int round = 0; round < 2; ++round)
                    for (int n : c.blocks)
                    {
                        ASSERT_TRUE (runBlock (*plugin, tone, position, (uint32_t) n, feedLink, random, largest)) << "block " << n;
                        if (! firstLatency)
                            firstLatency = plugin->latency();
                        ASSERT_EQ (plugin->latency(), firstLatency) << "block " << n;
                    }

                ASSERT_TRUE (firstLatency.has_value());
                EXPECT_GT (*firstLatency, 0.0f);
                EXPECT_GT (largest, 1.0e-3f);
            }
}

TEST_F (Lv2Stress, RunMakesNoAllocationSystemCallOrLock)
{
    // The lilv host times each run with the thread's CPU clock, a system call of its own.
    const std::initializer_list<long> hostCalls { SYS_clock_gettime };
    std::mt19937 random (8);

    for (const auto& c : zbstress::rateCases())
    {
        SCOPED_TRACE (c.name());
        auto plugin = host.instantiate (kUri, c.rate, (uint32_t) c.longestBlock());
        const auto tone = zbtest::steppedTone (c.rate, (size_t) c.longestBlock());
        ASSERT_TRUE (plugin->setControl ("cables", 2.0f));
        ASSERT_TRUE (plugin->setControl ("a_det", 7.0f));
        float largest = 0.0f;
        size_t position = 0;
        runBlock (*plugin, tone, position, (uint32_t) c.longestBlock(), true, random, largest); // the messages arrive

        // From the longest run down, so that a buffer grown to each run would show as an allocation.
        auto blocks = c.blocks;
        std::sort (blocks.rbegin(), blocks.rend());

        int runs = 0;
        const auto quiet = zbprobe::watch ([&] (zbprobe::Probe& probe)
        {
            for (int n : blocks)
            {
                probe.measure ([&] { plugin->run ((uint32_t) n); });
                ++runs;
            }
            probe.keep (runs);
        }, hostCalls);

        EXPECT_TRUE (quiet.finished) << quiet.describe();
        EXPECT_EQ (quiet.kept, (double) c.blocks.size());
        EXPECT_EQ (quiet.allocations, 0) << quiet.describe();
        EXPECT_EQ (quiet.syscallCount, 0) << quiet.describe();
        EXPECT_EQ (quiet.locks, 0) << quiet.describe();

        // Control changes with the link off are taken in the run too, still without the system. The watch
        // also covers the host's own work between runs: under AddressSanitizer, whose quarantine keeps freed
        // blocks from coming back, that maps fresh memory now and then.
        randomParameters (*plugin, random, "link");
        plugin->run ((uint32_t) c.longestBlock());
        const auto automated = zbprobe::watch ([&] (zbprobe::Probe& probe)
        {
            for (int n : blocks)
            {
                randomParameters (*plugin, random, "link");
                probe.measure ([&] { plugin->run ((uint32_t) n); });
            }
        }, kAddressSanitizer ? std::initializer_list<long> { SYS_clock_gettime, SYS_mmap, SYS_munmap } : hostCalls);

        EXPECT_TRUE (automated.finished) << automated.describe();
        EXPECT_EQ (automated.allocations, 0) << automated.describe();
        EXPECT_EQ (automated.syscallCount, 0) << automated.describe();
    }
}
// A host that hands over a damaged block (not-a-number, infinities) gets finite, working audio again from
// the next block on, on every cable setting.
TEST_F (Lv2Stress, OutputIsFiniteAgainFromTheBlockAfterANonFiniteOne)
{
    constexpr double rate = 48000.0;
    constexpr uint32_t block = 512;
    std::mt19937 random (13);
    const auto tone = zbtest::steppedTone (rate, 8 * block);

    for (int setting = 0; setting < 3; ++setting)
    {
        SCOPED_TRACE ("cables " + std::to_string (setting));
        auto plugin = host.instantiate (kUri, rate, block);
        ASSERT_TRUE (plugin->setControl ("cables", (float) setting));
        size_t position = 0;
        float largest = 0.0f;

        for (int b = 0; b < 3; ++b)
            ASSERT_TRUE (runBlock (*plugin, tone, position, block, true, random, largest));

        // Every input, "Link In" included, carries a not-a-number and both infinities.
        for (int c = 0; c < plugin->numAudioInputs(); ++c)
        {
            plugin->audioInput (c)[10] = std::numeric_limits<float>::quiet_NaN();
            plugin->audioInput (c)[200] = std::numeric_limits<float>::infinity();
            plugin->audioInput (c)[300] = -std::numeric_limits<float>::infinity();
        }
        plugin->run (block);

        largest = 0.0f;
        for (int b = 0; b < 4; ++b)
            EXPECT_TRUE (runBlock (*plugin, tone, position, block, true, random, largest)) << "block " << b << " after";
        EXPECT_GT (largest, 1.0e-3f); // the units work again, not silenced
    }
}

// Extreme but finite levels, a square wave at +-1000 on every input, stay finite on every cable setting.
TEST_F (Lv2Stress, ExtremeFiniteLevelsGiveFiniteOutput)
{
    constexpr uint32_t block = 512;

    for (int setting = 0; setting < 3; ++setting)
    {
        SCOPED_TRACE ("cables " + std::to_string (setting));
        auto plugin = host.instantiate (kUri, 48000.0, block);
        ASSERT_TRUE (plugin->setControl ("cables", (float) setting));

        for (int b = 0; b < 8; ++b)
        {
            for (int c = 0; c < plugin->numAudioInputs(); ++c)
                for (uint32_t i = 0; i < block; ++i)
                    plugin->audioInput (c)[i] = (i / 24) % 2 == 0 ? 1000.0f : -1000.0f;
            plugin->run (block);

            for (int c = 0; c < plugin->numAudioOutputs(); ++c)
                for (uint32_t i = 0; i < block; ++i)
                    ASSERT_TRUE (std::isfinite (plugin->audioOutput (c)[i])) << "block " << b << ", output " << c;
        }
    }
}
} // namespace

// Instances made and destroyed one after another while their controls change every block and the stereo
// link mirrors each change on the plug-in's message thread: a destroyed instance must leave nothing
// behind that a mirror still under way could reach.
TEST_F (Lv2Stress, InstancesComeAndGoWhileTheLinkMirrorsTheirControlChanges)
{
    constexpr uint32_t block = 256;
    std::mt19937 random (21);
    const auto tone = zbtest::steppedTone (48000.0, 4 * block);

    for (int cycle = 0; cycle < 150; ++cycle)
    {
        auto plugin = host.instantiate (kUri, 48000.0, block);
        ASSERT_TRUE (plugin->setControl ("link", 1.0f));
        size_t position = 0;
        float largest = 0.0f;

        for (int b = 0; b < 4; ++b)
        {
            randomParameters (*plugin, random, "link");
            ASSERT_TRUE (runBlock (*plugin, tone, position, block, false, random, largest)) << "cycle " << cycle;
        }
    }
}
