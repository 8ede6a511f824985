// Real hosts and the offline renderer must agree: the same signal through the LV2 bundle in the lilv
// host and in lv2apply, and through kq-zerbane-render at the same settings, once the host's output is
// shifted back by the latency the plug-in reports on its latency port.

#include "FloatWav.h"
#include "Lv2Run.h"
#include "SteppedTone.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

extern char** environ;

namespace
{

int runProcess (std::vector<std::string> args)
{
    std::vector<char*> argv;

    for (auto& a : args)
        argv.push_back (a.data());

    argv.push_back (nullptr);

    pid_t pid = 0;

    if (posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;

    int status = 0;
    waitpid (pid, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

class ScratchDirectory
{
public:
    ScratchDirectory()
        : path (std::filesystem::temp_directory_path() / ("zb-host-render-" + std::to_string (getpid())))
    {
        std::filesystem::create_directories (path);
    }

    ~ScratchDirectory() { std::filesystem::remove_all (path); }

    std::string file (const char* name) const { return (path / name).string(); }

private:
    std::filesystem::path path;
};

double rms (const std::vector<float>& x)
{
    double sum = 0.0;

    for (auto v : x)
        sum += (double) v * v;

    return std::sqrt (sum / (double) x.size());
}

// The latency port holds its value once the plug-in has run.
size_t reportedLatency (zbhost::Lv2Instance& plugin)
{
    plugin.run (0);
    const auto latency = plugin.latency();
    EXPECT_TRUE (latency.has_value());
    return (size_t) latency.value_or (0.0f);
}

TEST (Lv2HostAndRenderer, ProduceTheSameOutputOnceAlignedByTheReportedLatency)
{
    constexpr double rate = 48000.0;
    constexpr size_t numSamples = 96000;
    const ScratchDirectory scratch;

    zbtest::FloatWav input { rate, zbtest::steppedTone (rate, numSamples) };
    zbtest::writeFloatWav (scratch.file ("in.wav"), input);
    ASSERT_EQ (runProcess ({ ZB_RENDERER, "--float", scratch.file ("in.wav"), scratch.file ("out.wav") }), 0);
    const auto rendered = zbtest::readFloatWav (scratch.file ("out.wav"));

    ASSERT_EQ (rendered.sampleRate, rate);
    ASSERT_EQ (rendered.channels.size(), 2u);
    ASSERT_EQ (rendered.numSamples(), numSamples);

    zbhost::Lv2Host host;
    host.loadBundle (ZB_LV2_BUNDLE);
    auto plugin = host.instantiate (ZB_LV2_URI, rate, 512);
    const auto latency = reportedLatency (*plugin);

    // Play the latency's worth of silence after the signal so its end comes out too.
    for (auto& channel : input.channels)
        channel.resize (numSamples + latency, 0.0f);

    const auto played = zbtest::runThrough (*plugin, input.channels);

    for (size_t c = 0; c < 2; ++c)
    {
        EXPECT_GT (rms (rendered.channels[c]), 0.01) << "channel " << c;

        double worst = 0.0;
        size_t worstAt = 0;

        for (size_t i = 0; i < numSamples; ++i)
        {
            const auto d = std::abs ((double) played[c][i + latency] - rendered.channels[c][i]);

            if (d > worst)
            {
                worst = d;
                worstAt = i;
            }
        }

        EXPECT_LT (worst, 1.0e-4) << "channel " << c << " at sample " << worstAt << ", latency " << latency;
    }
}

#ifdef ZB_LV2APPLY
// lilv's command-line host offers the plug-in no features and runs it a sample at a time: with the
// controls set on its command line it gives the renderer's output sample for sample.
TEST (Lv2ApplyAndRenderer, ProduceTheSameSamplesAtTheSameSettingsOnceAligned)
{
    constexpr double rate = 48000.0;
    constexpr size_t numSamples = 24000;
    const ScratchDirectory scratch;
    const std::pair<const char*, const char*> settings[] = {
        { "a_in", "7.5" }, { "a_audio", "4" }, { "b_ratio", "6" }, { "b_rel", "2.25" }, { "b_mix", "60" }, { "cables", "1" },
    };

    zbhost::Lv2Host host;
    host.loadBundle (ZB_LV2_BUNDLE);
    auto plugin = host.instantiate (ZB_LV2_URI, rate, 512);
    const auto latency = reportedLatency (*plugin);

    zbtest::FloatWav stereo { rate, zbtest::steppedTone (rate, numSamples) };
    zbtest::writeFloatWav (scratch.file ("in.wav"), stereo);

    // lv2apply wants one file channel per audio input: the tone, then a silent "Link In" pair, with the
    // latency's worth of silence after it.
    zbtest::FloatWav fourChannels { rate, stereo.channels };
    fourChannels.channels.resize (4, std::vector<float> (numSamples, 0.0f));
    for (auto& channel : fourChannels.channels)
        channel.resize (numSamples + latency, 0.0f);
    zbtest::writeFloatWav (scratch.file ("in4.wav"), fourChannels);

    std::vector<std::string> render { ZB_RENDERER, "--float" }, apply { ZB_LV2APPLY, "-i", scratch.file ("in4.wav"), "-o", scratch.file ("lv2.wav") };
    for (const auto& [id, value] : settings)
    {
        render.insert (render.end(), { "--set", std::string (id) + "=" + value });
        apply.insert (apply.end(), { "-c", id, value });
    }
    render.insert (render.end(), { scratch.file ("in.wav"), scratch.file ("out.wav") });
    apply.push_back (ZB_LV2_URI);

    ASSERT_EQ (runProcess (render), 0);
    ::setenv ("LV2_PATH", std::filesystem::path (ZB_LV2_BUNDLE).parent_path().c_str(), 1);
    ASSERT_EQ (runProcess (apply), 0);

    const auto rendered = zbtest::readFloatWav (scratch.file ("out.wav"));
    const auto applied = zbtest::readFloatWav (scratch.file ("lv2.wav"));
    ASSERT_EQ (applied.channels.size(), 2u);
    ASSERT_EQ (applied.numSamples(), numSamples + latency);

    for (size_t c = 0; c < 2; ++c)
    {
        EXPECT_GT (rms (rendered.channels[c]), 0.01) << "channel " << c;
        size_t differing = 0;
        for (size_t i = 0; i < numSamples; ++i)
            differing += applied.channels[c][i + latency] != rendered.channels[c][i] ? 1 : 0;
        EXPECT_EQ (differing, 0u) << "channel " << c << ", latency " << latency;
    }
}

#endif

} // namespace
