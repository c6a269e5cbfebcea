#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <dlfcn.h>
#include <cstdlib>

namespace
{

// Under a bare X server (no window manager) putting a window on the desktop can raise X
// errors (BadAtom from XChangeProperty) that JUCE handles only inside a JUCEApplication;
// without a handler Xlib ends the process. Xlib's handler is process-wide, so setting it
// through the same shared library that JUCE loads later covers JUCE's own calls.
void ignoreXErrors()
{
    auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
    if (x11 == nullptr)
        return;

    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

    if (auto setHandler = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
        setHandler ([] (void*, void*)
                    { return 0; });
}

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
    testing::InitGoogleTest (&argc, argv);
    keepHeadlessRunsHeadless();
    ignoreXErrors();

    // The test thread is the message thread: timers and async updates run while a
    // test pumps the dispatch loop.
    juce::ScopedJuceInitialiser_GUI juce;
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
