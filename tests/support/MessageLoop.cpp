// The shipped plug-ins are built without JUCE_MODAL_LOOPS_PERMITTED (a host's message
// thread is the host's), so the shared code library has no MessageManager::
// runDispatchLoopUntil. The tests, benchmarks and fuzzers see it declared (they are built
// with the switch, see cmake/KorvaTesting.cmake) and get it from here: the same loop as
// JUCE 7's own, on JUCE's Linux message queue.

#include <juce_events/juce_events.h>

namespace juce
{
// Defined in juce_events (native/juce_linux_Messaging.cpp); JUCE declares it only where
// it uses it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);

bool MessageManager::runDispatchLoopUntil (int millisecondsToRunFor)
{
    jassert (isThisTheMessageThread());

    const auto endTime = Time::currentTimeMillis() + millisecondsToRunFor;

    while (! hasStopMessageBeenSent())
    {
        if (! dispatchNextMessageOnSystemQueue (millisecondsToRunFor >= 0))
            Thread::sleep (1);

        if (millisecondsToRunFor >= 0 && Time::currentTimeMillis() >= endTime)
            break;
    }

    return ! hasStopMessageBeenSent();
}
} // namespace juce
