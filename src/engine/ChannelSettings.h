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

    // The ratio positions with a detection or ballistics of their own: "1:1" measures nothing,
    // "2:1" detects by RMS, "10:1 Opto" follows with the opto's envelopes, "Nuke" releases faster.
    bool measures() const { return ratioIndex != 0; }
    bool rmsDetection() const { return ratioIndex == 1; }
    bool optoBallistics() const { return ratioIndex == 5; }
    bool nukeRelease() const { return ratioIndex == 7; }

    // The audio selector's circuits: Dist 3 where its bit is set, else Dist 2 where that one is.
    bool audioHighPass() const { return (audioMode & 1) != 0; }
    bool dist3() const { return (audioMode & 4) != 0; }
    bool dist2() const { return ! dist3() && (audioMode & 2) != 0; }
    bool filteredColour() const { return dist2() || dist3(); }

    // The detector selector's filters and link.
    bool detectorHighPass() const { return (detectorMode & 1) != 0; }
    bool bandEmphasis() const { return (detectorMode & 2) != 0; }
    bool linked() const { return (detectorMode & 4) != 0; }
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
