#pragma once

#include <juce_events/juce_events.h>

#include <memory>

namespace zovrin::ui
{

/** Holds the message-manager lock while an editor that a host destroys off the message
    thread goes. As the editor's first base it goes last, so the lock covers the members'
    and the other bases' destructors too (timers, buttons leaving their values' listener
    lists, the component tree), not only the destructor's body: while it is held, no timer,
    async update or posted call can run into a part that is half gone. */
class TeardownLock
{
protected:
    /** Called first in the editor's destructor. Takes the lock off the message thread,
        unless this thread holds it already (an outer editor that is going). */
    void holdMessageThreadForTeardown();

private:
    std::unique_ptr<juce::MessageManagerLock> messageLock;
};

} // namespace zovrin::ui
