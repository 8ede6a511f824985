#include "render/OfflineRender.h"

#include "render/Progress.h"
#include "render/RenderError.h"

namespace zbrender
{
namespace
{
constexpr int kBlockSize = 512;

juce::AudioChannelSet setFor (const juce::AudioFormatReader* reader)
{
    if (reader == nullptr)
        return juce::AudioChannelSet::disabled();
    return juce::AudioChannelSet::canonicalChannelSet ((int) reader->numChannels);
}

// Reads what the file has of [position, position + numSamples) into the channels from firstChannel on;
// the rest of the block stays silent.
void readBlock (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& block, int firstChannel, juce::int64 position)
{
    const auto available = (int) juce::jlimit<juce::int64> (0, block.getNumSamples(), reader.lengthInSamples - position);
    if (available == 0)
        return;
    if (! reader.read (block.getArrayOfWritePointers() + firstChannel, (int) reader.numChannels, position, available))
        throw RenderError ("reading the audio failed at sample " + std::to_string (position));
}
} // namespace

RenderSummary renderFile (ZBProcessor& processor, juce::AudioFormatReader& input, juce::AudioFormatReader* sidechain,
                          AudioOutput& output, bool compensateLatency)
{
    const double rate = input.sampleRate;
    const int mainChannels = (int) input.numChannels;
    const int linkChannels = sidechain != nullptr ? (int) sidechain->numChannels : 0;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (setFor (&input));
    layout.inputBuses.add (setFor (sidechain));
    layout.outputBuses.add (setFor (&input));
    if (! processor.setBusesLayout (layout))
        throw RenderError ("the processor refused the channel layout of the files");

    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (rate, kBlockSize);
    processor.prepareToPlay (rate, kBlockSize);

    const juce::int64 length = input.lengthInSamples;
    const juce::int64 latency = compensateLatency ? processor.getLatencySamples() : 0;
    const juce::int64 total = length + latency; // the processor's delay is flushed out with silence

    RenderSummary summary;
    summary.unitsRun = mainChannels;
    juce::AudioBuffer<float> buffer (mainChannels + linkChannels, kBlockSize);
    juce::MidiBuffer midi;
    Progress progress (total);

    for (juce::int64 position = 0; position < total; position += kBlockSize)
    {
        const int n = (int) std::min<juce::int64> (kBlockSize, total - position);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), 0, n);
        block.clear();
        readBlock (input, block, 0, position);
        if (sidechain != nullptr)
            readBlock (*sidechain, block, mainChannels, position);

        processor.processBlock (block, midi);

        for (int unit = 0; unit < summary.unitsRun; ++unit)
        {
            auto& s = summary.units[(size_t) unit];
            s.largestReductionDb = std::max (s.largestReductionDb, processor.channels[unit].grMeter.load());
            if (processor.channels[unit].colourLed.load() > 0)
                s.indicatorSeconds += n / rate;
        }

        // The first `latency` samples out are the processor's delay; they are dropped.
        const auto skip = (int) juce::jlimit<juce::int64> (0, n, latency - position);
        output.write (block, skip, n - skip);
        progress.update (position + n);
    }

    output.commit (length);
    return summary;
}
} // namespace zbrender
