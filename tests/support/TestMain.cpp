#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "support/ScratchHome.h"
#include "support/TestHelpers.h"
#include "support/XDisplay.h"

#include <cstdlib>

namespace
{

// With no DISPLAY, JUCE tries ":0.0" on its own and would attach a headless run to
// whatever X server happens to be there. Name one that does not exist instead.
void keepHeadlessRunsHeadless()
{
    if (std::getenv ("DISPLAY") == nullptr)
        setenv ("DISPLAY", ":65533", 1);
}

} // namespace

int main (int argc, char** argv)
{
    korva::test::useScratchHome();
    testing::InitGoogleTest (&argc, argv);
    keepHeadlessRunsHeadless();
    korva::test::ignoreXErrors();

    // The test thread is the message thread: timers and async updates run while a
    // test pumps the dispatch loop.
    juce::ScopedJuceInitialiser_GUI juce;
    if (! korva::test::displayPromiseKept())
        return 1;
    const auto result = RUN_ALL_TESTS();

#if defined(__SANITIZE_ADDRESS__)
 #define KORVA_LEAK_CHECKED_RUN 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define KORVA_LEAK_CHECKED_RUN 1
 #endif
#endif
#if defined(KORVA_LEAK_CHECKED_RUN)
    // A call scheduled with juce::Timer::callAfterDelay owns itself until it runs (250 ms
    // at the most here). Let the pending ones run before the process ends, so the leak
    // check does not count them.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
#endif

    return result;
}
