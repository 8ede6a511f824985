// The host's bypass of the LV2 plug-in (its "enabled" port at 0) is the processor's own bypass: the
// bundle in the lilv host, switched on, off and on again, gives sample for sample what the processor
// gives with processBlock and processBlockBypassed over the same blocks.

#include "Lv2Host.h"
#include "SteppedTone.h"
#include "processor/ZBProcessor.h"

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#include <gtest/gtest.h>

namespace
{

TEST (Lv2HostBypass, IsTheProcessorsOwnBypassBlockForBlock)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    constexpr int numBlocks = 30;
    const auto tone = zbtest::steppedTone (rate, (size_t) (block * numBlocks));
    const auto bypassed = [] (int b) { return b >= 10 && b < 20; };

    zbhost::Lv2Host host;
    host.loadBundle (ZB_LV2_BUNDLE);
    auto plugin = host.instantiate (ZB_LV2_URI, rate, block);

    // The processor as the LV2 plug-in makes it, with "Link In" as its inputs 3 and 4.
    auto reference = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_LV2);
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    ASSERT_EQ (reference->getTotalNumInputChannels(), plugin->numAudioInputs());
    reference->setRateAndBufferSizeDetails (rate, block);
    reference->prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (reference->getTotalNumInputChannels(), block);
    juce::MidiBuffer midi;

    size_t differing = 0;

    for (int b = 0; b < numBlocks; ++b)
    {
        const auto start = (size_t) (b * block);
        buffer.clear();
        for (int c = 0; c < 2; ++c)
        {
            std::copy_n (tone[(size_t) c].data() + start, block, plugin->audioInput (c));
            buffer.copyFrom (c, 0, tone[(size_t) c].data() + start, block);
        }
        for (int c = 2; c < plugin->numAudioInputs(); ++c)
            std::fill_n (plugin->audioInput (c), block, 0.0f);

        ASSERT_TRUE (plugin->setControl ("enabled", bypassed (b) ? 0.0f : 1.0f));
        plugin->run ((uint32_t) block);

        if (bypassed (b))
            reference->processBlockBypassed (buffer, midi);
        else
            reference->processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                differing += plugin->audioOutput (c)[i] != buffer.getSample (c, i) ? 1 : 0;
    }

    EXPECT_EQ (differing, 0u);
}

} // namespace
