#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace zovrin::rt
{

/** Carries a request for work from any thread (the audio thread included) to the
    message thread. trigger() only raises an atomic flag; a message-thread timer
    consumes it and runs the callback at most once per tick. */
class MessageThreadPoller : private juce::Timer
{
public:
    explicit MessageThreadPoller (std::function<void()> callbackToRun);
    ~MessageThreadPoller() override;

    /** One relaxed store: no lock, no allocation, no message post. */
    void trigger() noexcept { pending.store (true, std::memory_order_relaxed); }

    void stop();

    /** Drops a request that has not been served yet. */
    void clearPending() noexcept { pending.store (false, std::memory_order_relaxed); }

    bool isPending() const noexcept { return pending.load (std::memory_order_relaxed); }

    using juce::Timer::isTimerRunning;
    using juce::Timer::startTimer;
    using juce::Timer::stopTimer;

private:
    void timerCallback() override;

    std::function<void()> callback;
    std::atomic<bool> pending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageThreadPoller)
};

} // namespace zovrin::rt
