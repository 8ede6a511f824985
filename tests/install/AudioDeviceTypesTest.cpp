// The Standalone's audio back-ends: ALSA, and JACK through the framework's JACK support, which opens
// libjack only when it scans, so the program starts on machines without JACK.

#include <juce_audio_devices/juce_audio_devices.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

juce::StringArray typeNames (juce::AudioDeviceManager& manager)
{
    juce::StringArray names;
    for (auto* type : manager.getAvailableDeviceTypes())
        names.add (type->getTypeName());
    return names;
}

TEST (AudioDeviceTypes, OfferAlsaAndJack)
{
    juce::AudioDeviceManager manager;
    const auto names = typeNames (manager);

    EXPECT_TRUE (names.contains ("ALSA")) << names.joinIntoString (", ");
    EXPECT_TRUE (names.contains ("JACK")) << names.joinIntoString (", ");
}

// Without a JACK server the JACK type lists no devices and opens none, instead of failing the
// program; the server name is one that no running server has.
TEST (AudioDeviceTypes, JackWithoutAServerListsNothingAndOpensNothing)
{
    ::setenv ("JACK_DEFAULT_SERVER", "kq-zerbane-test-no-such-server", 1);
    ::setenv ("JACK_NO_START_SERVER", "1", 1);

    juce::AudioDeviceManager manager;
    juce::AudioIODeviceType* jack = nullptr;
    for (auto* type : manager.getAvailableDeviceTypes())
        if (type->getTypeName() == "JACK")
            jack = type;
    ASSERT_NE (jack, nullptr);

    jack->scanForDevices();
    EXPECT_TRUE (jack->getDeviceNames (false).isEmpty());
    EXPECT_TRUE (jack->getDeviceNames (true).isEmpty());

    std::unique_ptr<juce::AudioIODevice> device (jack->createDevice ("system", "system"));
    EXPECT_EQ (device, nullptr);

    ::unsetenv ("JACK_DEFAULT_SERVER");
    ::unsetenv ("JACK_NO_START_SERVER");
}

} // namespace
