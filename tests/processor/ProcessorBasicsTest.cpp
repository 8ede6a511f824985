#include "processor/ZBProcessor.h"

#include <gtest/gtest.h>

TEST (ProcessorBasics, NameBusesAndFixedAnswers)
{
    ZBProcessor processor;
    EXPECT_EQ (processor.getName(), "KQ-Zerbane");

    ASSERT_EQ (processor.getBusCount (true), 2);
    ASSERT_EQ (processor.getBusCount (false), 1);

    const auto* input = processor.getBus (true, 0);
    const auto* output = processor.getBus (false, 0);
    const auto* linkIn = processor.getBus (true, 1);
    EXPECT_EQ (input->getName(), "Input");
    EXPECT_EQ (output->getName(), "Output");
    EXPECT_EQ (linkIn->getName(), "Link In");
    EXPECT_EQ (input->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (output->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (linkIn->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (input->isEnabled());
    EXPECT_TRUE (output->isEnabled());
    EXPECT_FALSE (linkIn->isEnabled());
    EXPECT_FALSE (linkIn->isEnabledByDefault());

    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

TEST (ProcessorBasics, PluginEntryPointCreatesTheProcessor)
{
    std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    ASSERT_NE (dynamic_cast<ZBProcessor*> (plugin.get()), nullptr);
    EXPECT_EQ (plugin->getParameters().size(), 20);
}
