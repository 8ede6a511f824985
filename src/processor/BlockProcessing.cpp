#include "processor/ZBProcessor.h"

zbs::ChannelSettings ZBProcessor::readUnit (int unit) const
{
    const auto& v = unitValues[unit == 0 ? 0 : 1];
    zbs::ChannelSettings s;
    s.input = v[0]->load();
    s.attack = v[1]->load();
    s.release = v[2]->load();
    s.output = v[3]->load();
    s.ratioIndex = (int) v[4]->load();
    s.audioMode = (int) v[5]->load();
    s.detectorMode = (int) v[6]->load();
    s.on = v[7]->load() > 0.5f;
    s.mix = v[8]->load();
    return s;
}

// Until the units are wired in, audio passes through unchanged.
void ZBProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
}

void ZBProcessor::processSlice (juce::AudioBuffer<float>&, int, int)
{
}
