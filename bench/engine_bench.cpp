// Cost of one compressor unit per oversampled sample, for every ratio, with the heaviest colour
// (Dist 3 + HP) and detector (Link + HP + Band) settings, at a 96 kHz oversampled rate: the
// per-sample path (pre and post), and the block path for one unit and for a linked stereo pair.
// Run it alone on a quiet machine, and compare runs made one after the other.

#include "engine/blockpath/BlockPath.h"
#include "engine/Channel.h"
#include "engine/UnitBlock.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <cmath>
#include <algorithm>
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

zbs::ChannelSettings heavySettings (int ratioIndex)
{
    zbs::ChannelSettings s;
    s.input = 6.0f;
    s.attack = 4.0f;
    s.release = 5.0f;
    s.output = 5.0f;
    s.ratioIndex = ratioIndex;
    s.audioMode = 5;    // Dist 3 + HP
    s.detectorMode = 7; // Link + HP + Band
    s.mix = 85.0f;
    return s;
}

// Shown as time per oversampled sample of one unit, e.g. "per_sample=110ns".
void countSamples (benchmark::State& state, int unitSamplesPerIteration)
{
    state.SetItemsProcessed (state.iterations() * unitSamplesPerIteration);
    state.counters["per_sample"] = benchmark::Counter ((double) state.iterations() * unitSamplesPerIteration,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void unitPerSample (benchmark::State& state)
{
    const Programme& p = programme();
    const auto s = heavySettings ((int) state.range (0));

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
    countSamples (state, kBlock);
}

// The programme in float blocks as the plug-in streams it, looped.
struct FloatBlocks
{
    std::vector<float> main, link, right;

    FloatBlocks()
    {
        const Programme& p = programme();
        main.assign (p.main.begin(), p.main.end());
        link.assign (p.link.begin(), p.link.end());
        right.resize (main.size());
        for (size_t i = 0; i < main.size(); ++i)
            right[i] = (float) (0.7 * p.main[(i + 4801) % main.size()] + 0.3 * p.link[i]);
    }
};

const FloatBlocks& floatBlocks()
{
    static const FloatBlocks b;
    return b;
}

// One unit through the block path, its link input from an external pair (the programme's second voice).
void unitBlockPath (benchmark::State& state)
{
    const FloatBlocks& b = floatBlocks();
    const auto s = heavySettings ((int) state.range (0));

    zbs::Channel unit, absent;
    unit.reset (kRate);
    absent.reset (kRate);

    std::vector<float> buffer (kBlock);
    int position = 0;
    for (auto _ : state)
    {
        unit.configure (s);
        std::copy_n (b.main.begin() + position, kBlock, buffer.begin());
        zbs::runUnits (unit, absent, zbs::UnitStreams<float> { buffer.data(), nullptr, zbs::LinkRoute::external,
                                                               b.link.data() + position, b.link.data() + position, kBlock });
        unit.publishMeters();
        benchmark::DoNotOptimize (buffer.data());
        position = position + 2 * kBlock > kLength ? 0 : position + kBlock;
    }
    countSamples (state, kBlock);
}

// Both units of a stereo track through the block path, each linked to the other: the build for
// this processor, or the baseline build that processors without AVX2 run.
void pairBlockPath (benchmark::State& state, bool baseline)
{
    const auto run = baseline ? zbs::blockpath::baseline::table.runFloat : zbs::runUnits<float>;
    const FloatBlocks& b = floatBlocks();
    const auto s = heavySettings ((int) state.range (0));

    zbs::Channel a, c;
    a.reset (kRate);
    c.reset (kRate);

    std::vector<float> left (kBlock), right (kBlock);
    int position = 0;
    for (auto _ : state)
    {
        a.configure (s);
        c.configure (s);
        std::copy_n (b.main.begin() + position, kBlock, left.begin());
        std::copy_n (b.right.begin() + position, kBlock, right.begin());
        run (a, c, zbs::UnitStreams<float> { left.data(), right.data(), zbs::LinkRoute::crossed, nullptr, nullptr, kBlock });
        a.publishMeters();
        c.publishMeters();
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        position = position + 2 * kBlock > kLength ? 0 : position + kBlock;
    }
    countSamples (state, 2 * kBlock);
}

} // namespace

BENCHMARK (unitPerSample)->DenseRange (0, 7)->ArgName ("ratio");
BENCHMARK (unitBlockPath)->DenseRange (0, 7)->ArgName ("ratio");
BENCHMARK_CAPTURE (pairBlockPath, chosen, false)->DenseRange (0, 7)->ArgName ("ratio");
BENCHMARK_CAPTURE (pairBlockPath, baseline, true)->DenseRange (0, 7)->ArgName ("ratio");

// As in the plug-in, denormal results flush to zero and denormal inputs read as zero.
int main (int argc, char** argv)
{
    _mm_setcsr (_mm_getcsr() | 0x8040);
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
