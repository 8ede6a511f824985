// Times KQ-Zerbane's LV2 bundle against Debian's stereo compressors in one run, through the same
// lilv host: thread CPU time of the run calls only, over the same music-like signal, interleaved
// over several rounds after a warm-up pass that also checks how much each one compresses.

#include "Contenders.h"
#include "Lv2Host.h"
#include "MusicSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace
{

constexpr double kSampleRate = 48000.0;
constexpr double kSeconds = 10.0;
constexpr uint32_t kBlock = 512;

struct Runner
{
    zbbench::Contender contender;
    std::unique_ptr<zbhost::Lv2Instance> plugin;
    std::vector<double> seconds;      // CPU seconds per pass
    double rangeReductionDb = 0.0;    // how much closer loud and quiet sections come
    double levelChangeDb = 0.0;       // output level against input level
    double meterGrDb = std::nan ("");  // the largest reduction the plug-in's own meter showed
};

double toDb (double gain) { return 20.0 * std::log10 (std::max (gain, 1.0e-9)); }

// Mean level of the loud sections minus that of the quiet ones, leaving out each section's start.
double loudQuietContrastDb (const std::vector<std::vector<float>>& channels)
{
    const auto section = (size_t) (zbbench::MusicSignal::sectionSeconds * kSampleRate);
    const auto settle = section / 5;
    double sumDb[2] = { 0.0, 0.0 };
    int count[2] = { 0, 0 };

    for (size_t start = 0; start + section <= channels[0].size(); start += section)
    {
        double power = 0.0;

        for (const auto& channel : channels)
            for (size_t i = start + settle; i < start + section; ++i)
                power += (double) channel[i] * channel[i];

        const auto kind = (start / section) % 2; // 0 loud, 1 quiet
        sumDb[kind] += 10.0 * std::log10 (power / (double) (channels.size() * (section - settle)) + 1.0e-20);
        ++count[kind];
    }

    return sumDb[0] / count[0] - sumDb[1] / count[1];
}

double rmsDb (const std::vector<std::vector<float>>& channels)
{
    double power = 0.0;
    size_t n = 0;

    for (const auto& channel : channels)
    {
        for (auto x : channel)
            power += (double) x * x;

        n += channel.size();
    }

    return 10.0 * std::log10 (power / (double) n + 1.0e-20);
}

double meterReductionDb (const Runner& r)
{
    double worst = 0.0;

    for (const auto& symbol : r.contender.meterPorts)
    {
        const auto value = r.plugin->control (symbol).value_or (r.contender.meterScale == zbbench::MeterScale::linearGain ? 1.0f : 0.0f);
        worst = std::max (worst, r.contender.meterScale == zbbench::MeterScale::linearGain ? -toDb (value) : -(double) value);
    }

    return worst;
}

// Plays the whole signal once; keeps the output and follows the meter when asked.
double playPass (Runner& r, const zbbench::MusicSignal& signal, std::vector<std::vector<float>>* output)
{
    auto& plugin = *r.plugin;
    plugin.resetRunCpuSeconds();

    for (size_t start = 0; start < signal.numSamples(); start += kBlock)
    {
        const auto n = (uint32_t) std::min<size_t> (kBlock, signal.numSamples() - start);

        for (int c = 0; c < 2; ++c)
            std::copy_n (signal.channels[(size_t) c].data() + start, n, plugin.audioInput (c));

        plugin.run (n);

        if (output != nullptr)
        {
            for (int c = 0; c < 2; ++c)
                std::copy_n (plugin.audioOutput (c), n, (*output)[(size_t) c].data() + start);

            if (! r.contender.meterPorts.empty())
                r.meterGrDb = std::max (std::isnan (r.meterGrDb) ? 0.0 : r.meterGrDb, meterReductionDb (r));
        }
    }

    return plugin.runCpuSeconds();
}

std::unique_ptr<zbhost::Lv2Instance> start (const zbhost::Lv2Host& host, const zbbench::Contender& c)
{
    auto plugin = host.instantiate (c.uri, kSampleRate, kBlock);

    if (plugin->numAudioInputs() < 2 || plugin->numAudioOutputs() < 2)
        throw std::runtime_error (c.label + " is not stereo");

    for (const auto& [symbol, value] : c.controls)
        if (! plugin->setControl (symbol, value))
            throw std::runtime_error (c.label + " has no control port " + symbol);

    for (const auto& [id, value] : c.parameters)
        if (! plugin->setParameter (c.uri + ":" + id, value))
            throw std::runtime_error (c.label + " has no parameter " + id);

    return plugin;
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    const auto mid = v.size() / 2;
    return v.size() % 2 == 1 ? v[mid] : 0.5 * (v[mid - 1] + v[mid]);
}

int usage (const char* program)
{
    std::fprintf (stderr, "usage: %s [--rounds N] [--bundle KQ-Zerbane.lv2]\n", program);
    return 2;
}

} // namespace

int main (int argc, char** argv)
{
    int rounds = 9;
    std::string bundle = ZB_LV2_BUNDLE;

    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::atoi (argv[++i]);
        else if (std::strcmp (argv[i], "--bundle") == 0 && i + 1 < argc)
            bundle = argv[++i];
        else
            return usage (argv[0]);
    }

    if (rounds < 1)
        return usage (argv[0]);

    try
    {
        // Our bundle in a world of its own, so an installed copy of it cannot stand in for the build.
        zbhost::Lv2Host ourHost, peerHost;
        ourHost.loadBundle (bundle);
        peerHost.loadInstalled();

        const zbbench::MusicSignal signal (kSampleRate, kSeconds);
        std::vector<Runner> runners;

        for (auto& c : zbbench::contenders (ZB_LV2_URI))
        {
            const auto& host = c.ours ? ourHost : peerHost;

            if (! host.hasPlugin (c.uri))
            {
                std::printf ("%-20s skipped: %s is not installed\n", c.label.c_str(), c.uri.c_str());
                continue;
            }

            auto plugin = start (host, c);
            runners.push_back ({ std::move (c), std::move (plugin), {} });
        }

        const double inputContrast = loudQuietContrastDb (signal.channels);
        const double inputLevel = rmsDb (signal.channels);

        // Warm-up pass: caches, lazily built tables and the envelopes settle; the output shows
        // whether each plug-in compresses.
        for (auto& r : runners)
        {
            std::vector<std::vector<float>> output (2, std::vector<float> (signal.numSamples()));
            playPass (r, signal, &output);
            r.rangeReductionDb = inputContrast - loudQuietContrastDb (output);
            r.levelChangeDb = rmsDb (output) - inputLevel;
        }

        // Interleaved rounds, each starting with a different plug-in, so drifts of the machine
        // spread over all of them.
        for (int round = 0; round < rounds; ++round)
            for (size_t k = 0; k < runners.size(); ++k)
            {
                auto& r = runners[(k + (size_t) round) % runners.size()];
                r.seconds.push_back (playPass (r, signal, nullptr));
            }

        std::printf ("%g s of stereo music-like signal at %g Hz, block %u, %d rounds; thread CPU time of run() only\n"
                     "input: loud sections %.1f dB above quiet ones, %.1f dBFS RMS\n\n",
                     kSeconds, kSampleRate, kBlock, rounds, inputContrast, inputLevel);
        std::printf ("%-20s %12s %10s %11s %10s %10s\n", "plug-in", "median CPU s", "realtime", "range cut", "level", "meter GR");

        for (const auto& r : runners)
        {
            const auto m = median (r.seconds);
            char meter[32] = "-";

            if (! std::isnan (r.meterGrDb))
                std::snprintf (meter, sizeof meter, "%.1f dB", r.meterGrDb);

            std::printf ("%-20s %12.4f %9.0fx %8.1f dB %7.1f dB %10s%s\n", r.contender.label.c_str(), m, kSeconds / m,
                         r.rangeReductionDb, r.levelChangeDb, meter, r.rangeReductionDb < 1.0 ? "  (barely compresses)" : "");
        }

        std::printf ("\nOur median CPU time as a multiple of each peer's:\n%-20s", "");

        for (const auto& r : runners)
            if (r.contender.ours)
                std::printf (" %18s", r.contender.label.c_str());

        std::printf ("\n");

        for (const auto& peer : runners)
        {
            if (peer.contender.ours)
                continue;

            std::printf ("%-20s", peer.contender.label.c_str());

            for (const auto& r : runners)
                if (r.contender.ours)
                    std::printf (" %17.2fx", median (r.seconds) / median (peer.seconds));

            std::printf ("\n");
        }
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "peers_bench: %s\n", e.what());
        return 1;
    }

    return 0;
}
