#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace zovrin::rt
{

/** A message-thread timer that any thread may stop and destroy.

    A host destroys a plug-in on a thread of its own choosing while the plug-in's message
    thread runs. juce::Timer::stopTimer from such a thread only takes the timer off the
    list: a callback that is running goes on, and one the message thread has just picked
    still starts, into an owner that may be gone by then. Here the framework's timer lives
    on the heap behind a gate. stop() closes the gate and, off the message thread, waits
    for a callback that is inside it; the framework's timer itself is let go on the message
    thread, where no callback can be half-way through its first steps.

    The wait is only for this timer's own callback, never for the message thread as such:
    a message thread that is busy elsewhere, or waiting on the thread that stops the timer,
    does not hold stop() up. The callback must not wait on the thread that stops it. */
class MessageThreadTimer
{
public:
    explicit MessageThreadTimer (std::function<void()> callbackToRun);

    /** stop(), then the framework's timer is deleted on the message thread. */
    ~MessageThreadTimer();

    /** Starts, or restarts from now, with the given period; any thread. A stopped timer
        runs its callback again from here on. */
    void startTimer (int intervalMs);

    /** Any thread. Once it returns, the callback is not running and does not run again
        until the timer is started anew. Called from inside the callback, it returns at
        once and the running callback finishes. */
    void stop();

    bool isTimerRunning() const noexcept;
    int getTimerInterval() const noexcept;

private:
    class Core;

    struct DeleteOnMessageThread
    {
        void operator() (Core*) const;
    };

    std::unique_ptr<Core, DeleteOnMessageThread> core;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageThreadTimer)
};

} // namespace zovrin::rt
