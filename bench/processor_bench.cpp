// The whole processBlock of the plug-in (both units, 2x oversampling, link routing, metering) on a
// stereo track in 512-sample host blocks, at 44.1 and 48 kHz, with light and heavy settings.
// "realtime" is seconds of audio processed per second of CPU time.

#include "MusicSignal.h"
#include "processor/ZBProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int kBlock = 512;
constexpr double kSignalSeconds = 10.0;

void setPlain (ZBProcessor& processor, const juce::String& id, float plain)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// Light: the default program ("Init 5-5-5-5"). Heavy: "10:1 Opto", "Dist 3 + HP", "Link + HP + Band",
// cables "Collegati" on both units: the opto ballistics, the saturating colour circuit with its filter
// chain and both detector filters with the other unit linked in.
void applyHeavySettings (ZBProcessor& processor)
{
    for (const char* prefix : { "a_", "b_" })
    {
        setPlain (processor, juce::String (prefix) + "ratio", 5.0f);
        setPlain (processor, juce::String (prefix) + "audio", 5.0f);
        setPlain (processor, juce::String (prefix) + "det", 7.0f);
    }
    setPlain (processor, "cables", 0.0f);
}

void processBlockBench (benchmark::State& state, bool heavy)
{
    const double rate = (double) state.range (0);
    const zbbench::MusicSignal signal (rate, kSignalSeconds);

    ZBProcessor processor;
    if (heavy)
        applyHeavySettings (processor);
    processor.setRateAndBufferSizeDetails (rate, kBlock);
    processor.prepareToPlay (rate, kBlock);

    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    const size_t blocks = signal.numSamples() / kBlock;
    size_t block = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, signal.channels[(size_t) ch].data() + block * kBlock, kBlock);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        block = (block + 1) % blocks;
    }

    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * kBlock / rate, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK_CAPTURE (processBlockBench, light, false)->Arg (44100)->Arg (48000)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlockBench, heavy, true)->Arg (44100)->Arg (48000)->Unit (benchmark::kMicrosecond);

// The processor's parameter state runs on the framework's message manager.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
