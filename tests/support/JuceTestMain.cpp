#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The framework's message manager lives for the whole run, on the thread that runs the tests.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    return result;
}
