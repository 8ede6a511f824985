// The whole processBlock of the plug-in (both units, 2x oversampling, link routing, metering) on a
// stereo track in host blocks of 512 samples at 44.1 and 48 kHz and of 64 and 32 at 48 kHz, with
// light and heavy settings; and the 2x oversampling alone.
// "realtime" is seconds of audio processed per second of CPU time.

#include "MusicSignal.h"
#include "processor/StereoHalfBandOversampler.h"
#include "processor/ZBProcessor.h"

#include <benchmark/benchmark.h>
#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace
{
constexpr int kBlock = 512; // the oversampling's block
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

// The bytes of stack a call takes beyond what starting a thread takes: it runs on a thread whose stack
// was painted beforehand, and what no longer holds the paint was used. Some hosts give their audio
// threads small stacks.
size_t stackBytesOf (const std::function<void()>& call)
{
    static constexpr size_t kStack = 1 << 20;
    static constexpr unsigned char kPaint = 0xa5;

    auto deepest = [] (const std::function<void()>& f) {
        auto* stack = static_cast<unsigned char*> (std::aligned_alloc (4096, kStack));
        std::fill (stack, stack + kStack, kPaint);
        pthread_attr_t attributes;
        pthread_attr_init (&attributes);
        pthread_attr_setstack (&attributes, stack, kStack);
        pthread_t thread;
        pthread_create (
            &thread, &attributes, [] (void* p) -> void* { (*static_cast<const std::function<void()>*> (p)) (); return nullptr; },
            const_cast<std::function<void()>*> (&f));
        pthread_join (thread, nullptr);
        pthread_attr_destroy (&attributes);
        size_t untouched = 0; // the stack grows down from the end
        while (untouched < kStack && stack[untouched] == kPaint)
            ++untouched;
        std::free (stack);
        return kStack - untouched;
    };

    return deepest (call) - deepest ([] {});
}

void processBlockBench (benchmark::State& state, bool heavy)
{
    const double rate = (double) state.range (0);
    const int blockSize = (int) state.range (1);
    const zbbench::MusicSignal signal (rate, kSignalSeconds);

    ZBProcessor processor;
    if (heavy)
        applyHeavySettings (processor);
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const size_t blocks = signal.numSamples() / (size_t) blockSize;
    size_t block = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, signal.channels[(size_t) ch].data() + block * (size_t) blockSize, blockSize);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        block = (block + 1) % blocks;
    }

    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / rate, benchmark::Counter::kIsRate);
    state.counters["stackKiB"] = (double) stackBytesOf ([&] { processor.processBlock (buffer, midi); }) / 1024.0;
}

// The 2x up- and downsampling of a stereo block alone: JUCE's oversampler and the side-by-side one the
// processor runs, which gives the same samples.
void oversamplingBench (benchmark::State& state, bool juceOversampler)
{
    const zbbench::MusicSignal signal (48000.0, 1.0);
    juce::AudioBuffer<float> buffer (2, kBlock);
    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, signal.channels[(size_t) ch].data(), kBlock);

    juce::dsp::Oversampling<float> reference (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    reference.initProcessing (kBlock);
    StereoHalfBandOversampler fast;
    fast.prepare (2, kBlock);
    juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        if (juceOversampler)
        {
            juce::dsp::AudioBlock<float> block (buffer);
            reference.processSamplesUp (block);
            reference.processSamplesDown (block);
        }
        else
        {
            fast.processUp (buffer.getArrayOfWritePointers(), 2, kBlock);
            fast.processDown (buffer.getArrayOfWritePointers(), 2, kBlock);
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * kBlock / 48000.0, benchmark::Counter::kIsRate);
}
} // namespace

// Arguments: sample rate, block size.
void hostBlocks (benchmark::internal::Benchmark* b)
{
    b->Args ({ 44100, 512 })->Args ({ 48000, 512 })->Args ({ 48000, 64 })->Args ({ 48000, 32 })->Unit (benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE (processBlockBench, light, false)->Apply (hostBlocks);
BENCHMARK_CAPTURE (processBlockBench, heavy, true)->Apply (hostBlocks);
BENCHMARK_CAPTURE (oversamplingBench, juce, true)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (oversamplingBench, sideBySide, false)->Unit (benchmark::kMicrosecond);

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
