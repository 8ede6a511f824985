// Cost of one compressor unit per oversampled sample, for every ratio, with the heaviest colour
// (Dist 3 + HP) and detector (Link + HP + Band) settings, at a 96 kHz oversampled rate.

#include "engine/Channel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

constexpr double kRate = 96000.0;
constexpr int kBlock = 512;         // oversampled samples per block
constexpr int kLength = 2 * 96000;  // two seconds of programme, looped

struct Programme
{
    std::vector<double> main, link;
};

// Deterministic music-like material: a bass line, a chord and a bright partial under a rhythmic
// envelope with decaying hits, plus a little noise; the link side is a related second voice.
Programme makeProgramme()
{
    constexpr double pi = 3.141592653589793;
    Programme p;
    p.main.resize (kLength);
    p.link.resize (kLength);
    uint32_t noise = 12345u;
    for (int i = 0; i < kLength; ++i)
    {
        const double t = i / kRate;
        const double beat = std::fmod (t, 0.5);
        const double hit = std::exp (-beat * 12.0);
        const double swell = 0.6 + 0.4 * std::sin (2.0 * pi * 0.25 * t);
        noise = noise * 1664525u + 1013904223u;
        const double white = (double) (noise >> 8) / (double) (1u << 24) - 0.5;
        const double bass = 0.5 * hit * std::sin (2.0 * pi * 55.0 * t + 0.3 * std::sin (2.0 * pi * 110.0 * t));
        const double chord = 0.2 * swell * (std::sin (2.0 * pi * 220.0 * t) + std::sin (2.0 * pi * 277.18 * t)
                                            + std::sin (2.0 * pi * 329.63 * t));
        const double bright = 0.08 * swell * std::sin (2.0 * pi * 3520.0 * t);
        p.main[i] = bass + chord + bright + 0.02 * white;
        p.link[i] = 0.8 * chord + 0.6 * bass + 0.03 * white;
    }
    return p;
}

const Programme& programme()
{
    static const Programme p = makeProgramme();
    return p;
}

void unitPerSample (benchmark::State& state)
{
    const Programme& p = programme();
    zbs::ChannelSettings s;
    s.input = 6.0f;
    s.attack = 4.0f;
    s.release = 5.0f;
    s.output = 5.0f;
    s.ratioIndex = (int) state.range (0);
    s.audioMode = 5;    // Dist 3 + HP
    s.detectorMode = 7; // Link + HP + Band
    s.mix = 85.0f;

    zbs::Channel unit;
    unit.reset (kRate);
    unit.configure (s);

    int position = 0;
    double sink = 0.0;
    for (auto _ : state)
    {
        unit.configure (s); // as every block does; unchanged, so it returns at once
        for (int i = 0; i < kBlock; ++i)
        {
            unit.pre (p.main[position]);
            sink += unit.post (p.link[position]);
            position = position + 1 == kLength ? 0 : position + 1;
        }
        unit.publishMeters();
        benchmark::DoNotOptimize (sink);
    }

    state.SetItemsProcessed (state.iterations() * kBlock);
    // Shown as time per oversampled sample, e.g. "per_sample=110ns".
    state.counters["per_sample"] = benchmark::Counter ((double) state.iterations() * kBlock,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK (unitPerSample)->DenseRange (0, 7)->ArgName ("ratio");

BENCHMARK_MAIN();
