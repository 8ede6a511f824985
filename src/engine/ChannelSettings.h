#pragma once

namespace zbs
{

// Snapshot of one unit's controls; knobs on the 0 .. 10.5 scale, mix in percent.
struct ChannelSettings
{
    float input = 5.0f;
    float attack = 5.0f;
    float release = 5.0f;
    float output = 5.0f;
    int ratioIndex = 4;   // 0 "1:1" .. 7 "Nuke"
    int audioMode = 0;    // bits: 1 = HP, 2 = Dist 2, 4 = Dist 3
    int detectorMode = 0; // bits: 1 = HP, 2 = Band Emphasis, 4 = Link
    float mix = 100.0f;
    bool on = true;
};

// Field-by-field, floats compared exactly: any knob movement at all counts as a change.
inline bool operator== (const ChannelSettings& a, const ChannelSettings& b)
{
    return a.input == b.input && a.attack == b.attack && a.release == b.release && a.output == b.output
        && a.ratioIndex == b.ratioIndex && a.audioMode == b.audioMode && a.detectorMode == b.detectorMode
        && a.on == b.on && a.mix == b.mix;
}

inline bool operator!= (const ChannelSettings& a, const ChannelSettings& b)
{
    return ! (a == b);
}

} // namespace zbs
