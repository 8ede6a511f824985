#pragma once

#include "engine/ChannelSettings.h"
#include "processor/FactoryPresets.h"

#include <array>
#include <cstddef>

// Every fact about the plug-in's parameters, read by the layout, the unit snapshot, the programs, the link,
// the editor and the LV2 bundle. Hosts and stored sessions know the parameters by these IDs, names, ranges
// and choice texts.
namespace zbparams
{
enum class Kind
{
    knob,    // 0 .. 10.5, one decimal
    percent, // 0 .. 100 %
    choice,
    toggle,
};

struct Choices
{
    const char* const* texts = nullptr;
    int count = 0;
};

template <std::size_t N>
constexpr Choices choicesOf (const char* const (&texts)[N])
{
    return { texts, (int) N };
}

struct Parameter
{
    const char* id;   // for a unit's parameter, the suffix after "a_" / "b_"
    const char* name; // for a unit's parameter, the name after "A " / "B "
    Kind kind;
    float end; // every range starts at 0
    float step;
    float defaultValue;
    Choices choices;
    void (*land) (zbs::ChannelSettings&, float); // where a unit's value goes in its settings
    float (*fromProgram) (const Preset&);        // what a factory program sets, or nullptr to leave it
};

inline constexpr const char* kRatioChoices[] { "1:1", "2:1", "3:1", "4:1", "6:1", "10:1 Opto", "20:1", "Nuke" };
inline constexpr const char* kAudioChoices[] { "Norm", "HP", "Dist 2", "Dist 2 + HP", "Dist 3", "Dist 3 + HP" };
inline constexpr const char* kDetectorChoices[] { "Norm", "HP", "Band Emphasis", "HP + Band",
                                                  "Link", "Link + HP", "Link + Band", "Link + HP + Band" };

// The cables' settings as hosts list them, and as the editor's menu words them, in index order.
inline constexpr const char* kCablesChoices[] { "Collegati", "Scollegati", "Sidechain esterno" };
inline constexpr const char* kCablesMenuTexts[] { "Cavi link collegati", "Cavi link scollegati", "Link In = sidechain" };
static_assert (std::size (kCablesChoices) == std::size (kCablesMenuTexts));

// One unit's parameters in host order; the position is the suffix index used by link slots and copies.
inline constexpr std::array<Parameter, 9> kUnitParameters { {
    { "in", "Input", Kind::knob, 10.5f, 0.01f, 5.0f, {},
      [] (zbs::ChannelSettings& s, float v) { s.input = v; }, [] (const Preset& p) { return p.input; } },
    { "att", "Attack", Kind::knob, 10.5f, 0.01f, 5.0f, {},
      [] (zbs::ChannelSettings& s, float v) { s.attack = v; }, [] (const Preset& p) { return p.attack; } },
    { "rel", "Release", Kind::knob, 10.5f, 0.01f, 5.0f, {},
      [] (zbs::ChannelSettings& s, float v) { s.release = v; }, [] (const Preset& p) { return p.release; } },
    { "out", "Output", Kind::knob, 10.5f, 0.01f, 5.0f, {},
      [] (zbs::ChannelSettings& s, float v) { s.output = v; }, [] (const Preset& p) { return p.output; } },
    { "ratio", "Ratio", Kind::choice, 7.0f, 1.0f, 4.0f, choicesOf (kRatioChoices),
      [] (zbs::ChannelSettings& s, float v) { s.ratioIndex = (int) v; }, [] (const Preset& p) { return (float) p.ratio; } },
    { "audio", "Audio", Kind::choice, 5.0f, 1.0f, 0.0f, choicesOf (kAudioChoices),
      [] (zbs::ChannelSettings& s, float v) { s.audioMode = (int) v; }, [] (const Preset& p) { return (float) p.audio; } },
    { "det", "Detector", Kind::choice, 7.0f, 1.0f, 0.0f, choicesOf (kDetectorChoices),
      [] (zbs::ChannelSettings& s, float v) { s.detectorMode = (int) v; }, [] (const Preset& p) { return (float) p.detector; } },
    // A program always engages the unit.
    { "on", "In", Kind::toggle, 1.0f, 1.0f, 1.0f, {},
      [] (zbs::ChannelSettings& s, float v) { s.on = v > 0.5f; }, [] (const Preset&) { return 1.0f; } },
    // A program leaves the mix where it is.
    { "mix", "Mix", Kind::percent, 100.0f, 0.1f, 100.0f, {},
      [] (zbs::ChannelSettings& s, float v) { s.mix = v; }, nullptr },
} };

// The parameters both units share, after both units' own in host order.
inline constexpr std::array<Parameter, 2> kSharedParameters { {
    { "link", "Stereo Link", Kind::toggle, 1.0f, 1.0f, 0.0f, {}, nullptr, nullptr },
    { "cables", "Link Cables", Kind::choice, 2.0f, 1.0f, 0.0f, choicesOf (kCablesChoices), nullptr, nullptr },
} };
inline constexpr const Parameter& kLinkParameter = kSharedParameters[0];
inline constexpr const Parameter& kCablesParameter = kSharedParameters[1];

inline constexpr int kNumUnitParameters = (int) kUnitParameters.size();
inline constexpr int kNumParameters = 2 * kNumUnitParameters + (int) kSharedParameters.size();

// True when every parameter's default lands on the engine's own default setting.
constexpr bool defaultsMatchTheEngine()
{
    zbs::ChannelSettings landed { 1.0f, 1.0f, 1.0f, 1.0f, 1, 1, 1, 1.0f, false };
    for (const auto& p : kUnitParameters)
        p.land (landed, p.defaultValue);

    constexpr zbs::ChannelSettings engine;
    return landed.input == engine.input && landed.attack == engine.attack && landed.release == engine.release
        && landed.output == engine.output && landed.ratioIndex == engine.ratioIndex && landed.audioMode == engine.audioMode
        && landed.detectorMode == engine.detectorMode && landed.mix == engine.mix && landed.on == engine.on;
}
static_assert (defaultsMatchTheEngine());
} // namespace zbparams
