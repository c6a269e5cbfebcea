#pragma once

#include "rt/MessageThreadTimer.h"

#include <atomic>
#include <functional>

namespace zovrin::rt
{

/** Carries a request for work from any thread (the audio thread included) to the
    message thread. trigger() only raises an atomic flag; a message-thread timer
    consumes it and runs the callback at most once per tick. Any thread may stop or
    destroy it: once stop() has returned, the callback is not running and does not run
    again (see MessageThreadTimer). */
class MessageThreadPoller
{
public:
    explicit MessageThreadPoller (std::function<void()> callbackToRun);
    ~MessageThreadPoller();

    /** One relaxed store: no lock, no allocation, no message post. */
    void trigger() noexcept { pending.store (true, std::memory_order_relaxed); }

    void startTimer (int intervalMs) { timer.startTimer (intervalMs); }

    /** Stops the timer, waiting for a callback that is running (unless called from
        inside it), and drops a request that has not been served. */
    void stop();

    /** Drops a request that has not been served yet. */
    void clearPending() noexcept { pending.store (false, std::memory_order_relaxed); }

    bool isPending() const noexcept { return pending.load (std::memory_order_relaxed); }
    bool isTimerRunning() const noexcept { return timer.isTimerRunning(); }

private:
    void tick();

    const std::function<void()> callback;
    std::atomic<bool> pending { false };

    /** Declared last, so that it stops before the callback and the flag go. */
    MessageThreadTimer timer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageThreadPoller)
};

} // namespace zovrin::rt
