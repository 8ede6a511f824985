// Times KQ-Zerbane's LV2 bundle against Debian's stereo compressors and the framework's own
// pass-through in one run, through the same lilv host: thread CPU time of each pass of run calls, over
// the same signals, at several block sizes and rates and on digital silence, interleaved over
// several rounds after a warm-up pass that also checks how much each one compresses.

#include "Contenders.h"
#include "Lv2Host.h"
#include "MusicSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace
{

constexpr double kSeconds = 10.0;

// One column of the table: a signal at a rate, played in blocks of one size. Silence starts each
// plug-in fresh and stays silent, as on a track that has been quiet for a while.
struct Case
{
    const char* label;
    double rate;
    uint32_t block;
    bool music;
};

constexpr Case kCases[] = {
    { "music, block 512", 48000.0, 512, true },
    { "music, block 64", 48000.0, 64, true },
    { "music, block 32", 48000.0, 32, true },
    { "music, 96 kHz, block 512", 96000.0, 512, true },
    { "digital silence, block 512", 48000.0, 512, false },
    { "digital silence, block 64", 48000.0, 64, false },
};
constexpr size_t kReferenceCase = 0; // where the compression is checked and the music ratios are read

using Channels = std::vector<std::vector<float>>;

struct Runner
{
    const zbbench::Contender* contender;
    const Case* what;
    const Channels* signal;
    std::unique_ptr<zbhost::Lv2Instance> plugin;
    std::vector<double> seconds;      // CPU seconds per pass
    double rangeReductionDb = 0.0;    // how much closer loud and quiet sections come
    double levelChangeDb = 0.0;       // output level against input level
    double meterGrDb = std::nan ("");  // the largest reduction the plug-in's own meter showed
};

double toDb (double gain) { return 20.0 * std::log10 (std::max (gain, 1.0e-9)); }

// Mean level of the loud sections minus that of the quiet ones, leaving out each section's start.
double loudQuietContrastDb (const Channels& channels, double rate)
{
    const auto section = (size_t) (zbbench::MusicSignal::sectionSeconds * rate);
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

double rmsDb (const Channels& channels)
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
    const bool linear = r.contender->meterScale == zbbench::MeterScale::linearGain;

    for (const auto& symbol : r.contender->meterPorts)
    {
        const auto value = r.plugin->control (symbol).value_or (linear ? 1.0f : 0.0f);
        worst = std::max (worst, linear ? -toDb (value) : -(double) value);
    }

    return worst;
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

// Plays the whole signal once; keeps the output and follows the meter when asked. Returns the thread
// CPU time of the whole pass: a clock read costs about a microsecond here, as much as a plug-in's run
// of 32 samples, so reading it around each call would swamp the small blocks. The host's own part of
// the pass, copying each block in, is the same for every plug-in and shows in the pass-through's figure.
double playPass (Runner& r, Channels* output)
{
    auto& plugin = *r.plugin;
    const auto& signal = *r.signal;
    const size_t total = signal[0].size();
    const double start = threadCpuSeconds();

    for (size_t start = 0; start < total; start += r.what->block)
    {
        const auto n = (uint32_t) std::min<size_t> (r.what->block, total - start);

        for (int c = 0; c < 2; ++c)
            std::copy_n (signal[(size_t) c].data() + start, n, plugin.audioInput (c));

        plugin.run (n);

        if (output != nullptr)
        {
            for (int c = 0; c < 2; ++c)
                std::copy_n (plugin.audioOutput (c), n, (*output)[(size_t) c].data() + start);

            if (! r.contender->meterPorts.empty())
                r.meterGrDb = std::max (std::isnan (r.meterGrDb) ? 0.0 : r.meterGrDb, meterReductionDb (r));
        }
    }

    return threadCpuSeconds() - start;
}

std::unique_ptr<zbhost::Lv2Instance> start (const zbhost::Lv2Host& host, const zbbench::Contender& c, const Case& what)
{
    auto plugin = host.instantiate (c.uri, what.rate, what.block);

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
    std::fprintf (stderr, "usage: %s [--rounds N] [--bundle KQ-Zerbane.lv2] [--compare OTHER-KQ-Zerbane.lv2]\n", program);
    return 2;
}

// Our contenders once more, from another build of the bundle, for a before-and-after in one run.
std::vector<zbbench::Contender> otherBuild (const std::vector<zbbench::Contender>& all)
{
    std::vector<zbbench::Contender> other;
    for (auto c : all)
        if (c.origin == zbbench::Origin::ours)
        {
            c.label += " (other build)";
            other.push_back (std::move (c));
        }
    return other;
}

const Runner& find (const std::vector<Runner>& runners, const zbbench::Contender& c, const Case& what)
{
    return *std::find_if (runners.begin(), runners.end(), [&] (const Runner& r) { return r.contender == &c && r.what == &what; });
}

} // namespace

int main (int argc, char** argv)
{
    int rounds = 9;
    std::string bundle = ZB_LV2_BUNDLE;
    std::string compareBundle;

    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::atoi (argv[++i]);
        else if (std::strcmp (argv[i], "--bundle") == 0 && i + 1 < argc)
            bundle = argv[++i];
        else if (std::strcmp (argv[i], "--compare") == 0 && i + 1 < argc)
            compareBundle = argv[++i];
        else
            return usage (argv[0]);
    }

    if (rounds < 1)
        return usage (argv[0]);

    try
    {
        // Our bundles and the pass-through each in a world of their own, so that an installed copy
        // cannot stand in for a build.
        zbhost::Lv2Host ourHost, otherHost, passThroughHost, peerHost;
        ourHost.loadBundle (bundle);
        passThroughHost.loadBundle (ZB_PASS_THROUGH_BUNDLE);
        peerHost.loadInstalled();

        // The framework's LV2 client names the plug-in relative to its bundle.
        const auto passThroughUris = passThroughHost.pluginUris();
        if (passThroughUris.size() != 1)
            throw std::runtime_error ("the pass-through bundle should hold one plug-in");

        auto all = zbbench::contenders (ZB_LV2_URI, passThroughUris.front());
        const size_t ourCount = (size_t) std::count_if (all.begin(), all.end(),
                                                        [] (const zbbench::Contender& c) { return c.origin == zbbench::Origin::ours; });
        std::vector<bool> fromOtherBuild (all.size(), false);
        if (! compareBundle.empty())
        {
            otherHost.loadBundle (compareBundle);
            auto other = otherBuild (all);
            all.insert (all.begin() + (long) ourCount, other.begin(), other.end());
            fromOtherBuild.insert (fromOtherBuild.begin() + (long) ourCount, other.size(), true);
        }

        std::map<double, Channels> music, silence;
        for (const auto& what : kCases)
            if (music.count (what.rate) == 0)
            {
                music[what.rate] = zbbench::MusicSignal (what.rate, kSeconds).channels;
                silence[what.rate] = Channels (2, std::vector<float> (music[what.rate][0].size(), 0.0f));
            }

        std::vector<const zbbench::Contender*> present;
        std::vector<Runner> runners;

        for (size_t k = 0; k < all.size(); ++k)
        {
            const auto& c = all[k];
            const auto& host = c.origin == zbbench::Origin::passThrough ? passThroughHost
                               : c.origin == zbbench::Origin::installed ? peerHost
                               : fromOtherBuild[k]                       ? otherHost
                                                                        : ourHost;
            if (! host.hasPlugin (c.uri))
            {
                std::printf ("%-28s skipped: %s is not installed\n", c.label.c_str(), c.uri.c_str());
                continue;
            }

            present.push_back (&c);
            for (const auto& what : kCases)
                runners.push_back ({ &c, &what, what.music ? &music[what.rate] : &silence[what.rate], start (host, c, what), {} });
        }

        const auto& reference = kCases[kReferenceCase];
        const auto& referenceSignal = music[reference.rate];
        const double inputContrast = loudQuietContrastDb (referenceSignal, reference.rate);
        const double inputLevel = rmsDb (referenceSignal);

        // Warm-up pass: caches, lazily built tables and the envelopes settle; the output of the
        // reference case shows whether each plug-in compresses.
        for (auto& r : runners)
        {
            if (r.what != &reference)
            {
                playPass (r, nullptr);
                continue;
            }
            Channels output (2, std::vector<float> (referenceSignal[0].size()));
            playPass (r, &output);
            r.rangeReductionDb = inputContrast - loudQuietContrastDb (output, reference.rate);
            r.levelChangeDb = rmsDb (output) - inputLevel;
        }

        // Interleaved rounds, each case's plug-ins starting with a different one each round, so
        // that drifts of the machine spread over all of them.
        const size_t caseCount = std::size (kCases);
        for (int round = 0; round < rounds; ++round)
            for (size_t w = 0; w < caseCount; ++w)
                for (size_t k = 0; k < present.size(); ++k)
                {
                    auto& r = runners[((k + (size_t) round) % present.size()) * caseCount + w];
                    r.seconds.push_back (playPass (r, nullptr));
                }

        std::printf ("%g s of stereo per case, %d rounds; median thread CPU seconds of run() only\n"
                     "reference case \"%s\": loud sections %.1f dB above quiet ones, %.1f dBFS RMS\n\n",
                     kSeconds, rounds, reference.label, inputContrast, inputLevel);

        std::printf ("%-28s %10s %11s %10s %10s\n", "plug-in", "realtime", "range cut", "level", "meter GR");
        for (const auto* c : present)
        {
            const auto& r = find (runners, *c, reference);
            char meter[32] = "-";
            if (! std::isnan (r.meterGrDb))
                std::snprintf (meter, sizeof meter, "%.1f dB", r.meterGrDb);
            std::printf ("%-28s %9.0fx %8.1f dB %7.1f dB %10s%s\n", c->label.c_str(), kSeconds / median (r.seconds),
                         r.rangeReductionDb, r.levelChangeDb, meter, r.rangeReductionDb < 1.0 ? "  (barely compresses)" : "");
        }

        std::printf ("\n| case |");
        for (const auto* c : present)
            std::printf (" %s |", c->label.c_str());
        std::printf ("\n|---|");
        for (size_t k = 0; k < present.size(); ++k)
            std::printf ("---|");
        std::printf ("\n");

        for (const auto& what : kCases)
        {
            std::printf ("| %s |", what.label);
            for (const auto* c : present)
                std::printf (" %.4f |", median (find (runners, *c, what).seconds));
            std::printf ("\n");
        }

        // Each of ours: the cost of a sample at small blocks against block 512, and its cost against
        // the fastest peer of each case.
        std::printf ("\n");
        for (const auto* c : present)
        {
            if (c->origin != zbbench::Origin::ours)
                continue;

            const double at512 = median (find (runners, *c, reference).seconds);
            std::printf ("%s:", c->label.c_str());
            for (const auto& what : kCases)
            {
                double fastest = 0.0;
                for (const auto* peer : present)
                    if (peer->origin == zbbench::Origin::installed)
                    {
                        const double m = median (find (runners, *peer, what).seconds);
                        fastest = fastest == 0.0 ? m : std::min (fastest, m);
                    }

                const double m = median (find (runners, *c, what).seconds);
                std::printf ("\n  %-28s %5.2fx the fastest peer", what.label, fastest > 0.0 ? m / fastest : std::nan (""));
                if (what.music && what.rate == reference.rate && &what != &reference)
                    std::printf (", %4.2fx block 512 per sample", m / at512);
            }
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
