// A real host and the offline renderer must agree: the same signal through the LV2 bundle in the
// lilv host and through kq-zerbane-render, at default settings, once the host's output is shifted
// back by the latency the plug-in reports on its latency port.

#include "FloatWav.h"
#include "Lv2Run.h"
#include "SteppedTone.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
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

    // The latency port holds its value once the plug-in has run.
    plugin->run (0);
    ASSERT_TRUE (plugin->latency().has_value());
    const auto latency = (size_t) *plugin->latency();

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

} // namespace
