#include "processor/ZBProcessor.h"
#include "support/HostSession.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
enum class Kind { knob, choice, toggle, mix };

struct Expected
{
    const char* id;
    const char* name;
    Kind kind;
    float end;
    float interval;
    float defaultPlain;
    const char* defaultText;
    const char* choices; // the choice texts in index order, joined by '|'; empty for other kinds
};

constexpr const char* kRatios = "1:1|2:1|3:1|4:1|6:1|10:1 Opto|20:1|Nuke";
constexpr const char* kAudios = "Norm|HP|Dist 2|Dist 2 + HP|Dist 3|Dist 3 + HP";
constexpr const char* kDetectors = "Norm|HP|Band Emphasis|HP + Band|Link|Link + HP|Link + Band|Link + HP + Band";

// Host index order as the host sees it.
const Expected kExpected[] = {
    { "a_in", "A Input", Kind::knob, 10.5f, 0.01f, 5.0f, "5.0", "" },
    { "a_att", "A Attack", Kind::knob, 10.5f, 0.01f, 5.0f, "5.0", "" },
    { "a_rel", "A Release", Kind::knob, 10.5f, 0.01f, 5.0f, "5.0", "" },
    { "a_out", "A Output", Kind::knob, 10.5f, 0.01f, 5.0f, "5.0", "" },
    { "a_ratio", "A Ratio", Kind::choice, 7.0f, 1.0f, 4.0f, "6:1", kRatios },
    { "a_audio", "A Audio", Kind::choice, 5.0f, 1.0f, 0.0f, "Norm", kAudios },
    { "a_det", "A Detector", Kind::choice, 7.0f, 1.0f, 0.0f, "Norm", kDetectors },
    { "a_on", "A In", Kind::toggle, 1.0f, 1.0f, 1.0f, "On", "" },
    { "a_mix", "A Mix", Kind::mix, 100.0f, 0.1f, 100.0f, "100%", "" },
    { "b_in", "B Input", Kind::knob, 10.5f, 0.01f, 5.0f, "5.0", "" },
    { "b_att", "B Attack", Kind::knob, 10.5f, 0.01f, 5.0f, "5.0", "" },
    { "b_rel", "B Release", Kind::knob, 10.5f, 0.01f, 5.0f, "5.0", "" },
    { "b_out", "B Output", Kind::knob, 10.5f, 0.01f, 5.0f, "5.0", "" },
    { "b_ratio", "B Ratio", Kind::choice, 7.0f, 1.0f, 4.0f, "6:1", kRatios },
    { "b_audio", "B Audio", Kind::choice, 5.0f, 1.0f, 0.0f, "Norm", kAudios },
    { "b_det", "B Detector", Kind::choice, 7.0f, 1.0f, 0.0f, "Norm", kDetectors },
    { "b_on", "B In", Kind::toggle, 1.0f, 1.0f, 1.0f, "On", "" },
    { "b_mix", "B Mix", Kind::mix, 100.0f, 0.1f, 100.0f, "100%", "" },
    { "link", "Stereo Link", Kind::toggle, 1.0f, 1.0f, 0.0f, "Off", "" },
    { "cables", "Link Cables", Kind::choice, 2.0f, 1.0f, 0.0f, "Collegati", "Collegati|Scollegati|Sidechain esterno" },
};

juce::RangedAudioParameter& ranged (juce::AudioProcessorParameter* p)
{
    auto* r = dynamic_cast<juce::RangedAudioParameter*> (p);
    if (r == nullptr)
        throw std::runtime_error ("not a ranged parameter");
    return *r;
}

juce::String textFor (juce::RangedAudioParameter& p, float plain)
{
    return p.getText (p.convertTo0to1 (plain), 100);
}
} // namespace

TEST (ParameterSet, HostSeesTwentyParametersInCreationOrder)
{
    ZBProcessor processor;
    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), 20);

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& e = kExpected[i];
        SCOPED_TRACE (e.id);
        auto& p = ranged (params[i]);
        const auto range = p.getNormalisableRange();

        EXPECT_EQ (p.getParameterID(), e.id);
        EXPECT_EQ (p.getName (100), e.name);
        EXPECT_EQ (p.getVersionHint(), 1);
        EXPECT_EQ (range.start, 0.0f);
        EXPECT_EQ (range.end, e.end);
        EXPECT_EQ (range.interval, e.interval);
        EXPECT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);
        EXPECT_EQ (p.convertFrom0to1 (p.getDefaultValue()), e.defaultPlain);
        EXPECT_EQ (p.getCurrentValueAsText(), e.defaultText);
        EXPECT_TRUE (p.isAutomatable());
        EXPECT_FALSE (p.isMetaParameter());
        EXPECT_EQ (p.getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ (processor.apvts.getParameter (e.id), &p);

        switch (e.kind)
        {
            case Kind::knob:
                EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (&p), nullptr);
                EXPECT_EQ (p.getLabel(), "");
                break;
            case Kind::mix:
                EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (&p), nullptr);
                EXPECT_EQ (p.getLabel(), "%");
                break;
            case Kind::choice:
            {
                auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&p);
                ASSERT_NE (choice, nullptr);
                EXPECT_EQ (choice->choices.joinIntoString ("|"), e.choices);
                break;
            }
            case Kind::toggle:
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (&p), nullptr);
                break;
        }
    }
}

TEST (ParameterSet, ChoiceLabelsByIndex)
{
    ZBProcessor processor;
    const std::pair<const char*, juce::StringArray> choices[] = {
        { "a_ratio", { "1:1", "2:1", "3:1", "4:1", "6:1", "10:1 Opto", "20:1", "Nuke" } },
        { "b_audio", { "Norm", "HP", "Dist 2", "Dist 2 + HP", "Dist 3", "Dist 3 + HP" } },
        { "a_det", { "Norm", "HP", "Band Emphasis", "HP + Band", "Link", "Link + HP", "Link + Band", "Link + HP + Band" } },
        { "cables", { "Collegati", "Scollegati", "Sidechain esterno" } },
    };

    for (const auto& [id, labels] : choices)
    {
        SCOPED_TRACE (id);
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter (id));
        ASSERT_NE (choice, nullptr);
        EXPECT_EQ (choice->choices, labels);
        for (int i = 0; i < labels.size(); ++i)
            EXPECT_EQ (textFor (*choice, (float) i), labels[i]);
    }
}

TEST (ParameterSet, KnobAndPercentTexts)
{
    ZBProcessor processor;
    auto& knob = *processor.apvts.getParameter ("b_rel");
    auto& mix = *processor.apvts.getParameter ("a_mix");

    const std::pair<float, const char*> knobCases[] = { { 0.0f, "0.0" }, { 5.0f, "5.0" }, { 10.5f, "10.5" }, { 3.27f, "3.3" }, { 7.04f, "7.0" } };
    for (const auto& [plain, text] : knobCases)
        EXPECT_EQ (textFor (knob, plain), text) << plain;

    // Ties go to the even integer.
    const std::pair<float, const char*> mixCases[] = { { 100.0f, "100%" }, { 37.4f, "37%" }, { 50.5f, "50%" }, { 51.5f, "52%" },
                                                       { 0.5f, "0%" }, { 1.5f, "2%" }, { 99.5f, "100%" }, { 0.0f, "0%" } };
    for (const auto& [plain, text] : mixCases)
        EXPECT_EQ (textFor (mix, plain), text) << plain;
}

TEST (ParameterSet, RangesSnapToTheirSteps)
{
    ZBProcessor processor;
    auto& knob = *processor.apvts.getParameter ("a_in");
    auto& mix = *processor.apvts.getParameter ("b_mix");
    auto& ratio = *processor.apvts.getParameter ("a_ratio");

    knob.setValueNotifyingHost (1.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("a_in")->load(), 10.5f);

    knob.setValueNotifyingHost (knob.convertTo0to1 (3.14159f));
    EXPECT_NEAR (processor.apvts.getRawParameterValue ("a_in")->load(), 3.14f, 1e-5f);

    mix.setValueNotifyingHost (mix.convertTo0to1 (42.437f));
    EXPECT_NEAR (processor.apvts.getRawParameterValue ("b_mix")->load(), 42.4f, 1e-4f);

    // A normalised value between two entries lands on the nearest one, a whole index.
    ratio.setValueNotifyingHost (0.3f);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("a_ratio")->load(), 2.0f);
}

TEST (ParameterSet, SwitchesAndMenusHoldReportAndTellTheHostOnlyWhatTheyMean)
{
    // A host's normalised value between two meanings, and the meaning it lands on.
    const struct
    {
        const char* id;
        float sent, meant;
    } cases[] = {
        { "a_on", 0.864f, 1.0f },       { "b_on", 0.3f, 0.0f },           { "link", 0.5f, 1.0f },
        { "a_ratio", 0.3f, 2.0f / 7.0f }, { "b_audio", 0.93f, 1.0f },     { "cables", 0.26f, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        zbtest::HostSession s;
        s.processor->prepareToPlay (48000.0, 64);
        auto& p = s.param (c.id);
        p.setValueNotifyingHost (c.meant > 0.5f ? 0.0f : 1.0f); // away from where the host will put it
        zbtest::HostSession::pump();
        s.host.clear();

        // As a wrapper delivers the host's value, on its own thread.
        std::thread host ([&] { p.setValueNotifyingHost (c.sent); });
        host.join();
        EXPECT_EQ (p.getValue(), c.meant);

        // The host hears the meaning back, as a gesture.
        zbtest::HostSession::pump();
        EXPECT_EQ (s.host.trace (c.id), "+[+]");
        EXPECT_EQ (p.getValue(), c.meant);

        // A state restored over it that holds the same meaning leaves it reporting exactly that.
        juce::MemoryBlock state;
        s.processor->getStateInformation (state);
        p.setValueNotifyingHost (c.sent);
        s.processor->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (p.getValue(), c.meant);
    }
}
