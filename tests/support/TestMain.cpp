#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // The test thread is the message thread: timers and async updates run while a
    // test pumps the dispatch loop.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
