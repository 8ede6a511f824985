#pragma once

namespace zbs
{

// The ratio selector's positions, in the order of its knob.
enum class RatioPosition : int { oneToOne, twoToOne, threeToOne, fourToOne, sixToOne, tenToOneOpto, twentyToOne, nuke };

// The audio selector's circuits and the detector selector's filters and link: each mode is a set
// of these flags.
enum AudioFlag : int { audioHighPassFlag = 1, dist2Flag = 2, dist3Flag = 4 };
enum DetectorFlag : int { detectorHighPassFlag = 1, bandEmphasisFlag = 2, linkFlag = 4 };

// Snapshot of one unit's controls; knobs on the 0 .. 10.5 scale, mix in percent.
struct ChannelSettings
{
    float input = 5.0f;
    float attack = 5.0f;
    float release = 5.0f;
    float output = 5.0f;
    int ratioIndex = (int) RatioPosition::sixToOne; // a RatioPosition; any other value compresses nothing
    int audioMode = 0;    // AudioFlag set
    int detectorMode = 0; // DetectorFlag set
    float mix = 100.0f;
    bool on = true;

    // The ratio positions with a detection or ballistics of their own: "1:1" measures nothing,
    // "2:1" detects by RMS, "10:1 Opto" follows with the opto's envelopes, "Nuke" releases faster.
    bool at (RatioPosition p) const { return ratioIndex == (int) p; }
    bool measures() const { return ! at (RatioPosition::oneToOne); }
    bool rmsDetection() const { return at (RatioPosition::twoToOne); }
    bool optoBallistics() const { return at (RatioPosition::tenToOneOpto); }
    bool nukeRelease() const { return at (RatioPosition::nuke); }

    // The audio selector's circuits: Dist 3 where its flag is set, else Dist 2 where that one is.
    bool audioHighPass() const { return (audioMode & audioHighPassFlag) != 0; }
    bool dist3() const { return (audioMode & dist3Flag) != 0; }
    bool dist2() const { return ! dist3() && (audioMode & dist2Flag) != 0; }
    bool filteredColour() const { return dist2() || dist3(); }

    // The detector selector's filters and link.
    bool detectorHighPass() const { return (detectorMode & detectorHighPassFlag) != 0; }
    bool bandEmphasis() const { return (detectorMode & bandEmphasisFlag) != 0; }
    bool linked() const { return (detectorMode & linkFlag) != 0; }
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
