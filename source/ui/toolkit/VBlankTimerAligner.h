#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zovrin::ui
{

/** Keeps a component's 16 ms message-thread timers in the wake-ups of its window's
    vertical blank, where the blank has their period (a 60 Hz screen).

    JUCE's timer thread wakes the message thread once for every moment at which some timer
    is due, and an idle window costs little more than those wake-ups. A window's peer times
    its blanks on a timer of its own, which it restarts, at a new phase, whenever the window
    is moved or resized. The restart callback restarts the owner's timers; called from
    inside the blank's callback, it puts them in the blank's wake-ups, and they stay there,
    as every countdown moves by the same elapsed time, until the window next moves. So the
    callback runs at the first blank after start(), and again at a blank after the ticks
    have been seen apart from the blanks for a few periods. On screens at other rates the
    blanks and the ticks cannot share wake-ups, and only the first restart happens.

    Message thread only. */
class VBlankTimerAligner
{
public:
    VBlankTimerAligner (juce::Component& owner, int timerIntervalMs, std::function<void()> restartTimers);

    /** Follows the owner's blanks, restarting the timers at the next one. */
    void start();
    /** Stops following them. */
    void stop();

    /** Call from the 16 ms timer's callback. */
    void noteTick();

    bool isFollowing() { return ! attachment.isEmpty(); }
    /** How many times the timers have been restarted since start(). */
    int getRestartCount() const noexcept { return restarts; }

    /** Ticks seen apart from the blanks, in a row, before the timers are put back. */
    static constexpr int ticksApartBeforeRealigning = 4;

private:
    void onBlank();
    bool blanksHaveTheTimersPeriod() const;
    static double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

    juce::Component& owner;
    const int intervalMs;
    std::function<void()> restart;
    juce::VBlankAttachment attachment;
    double lastBlankMs = 0.0, lastTickMs = 0.0;
    int ticksApart = 0, restarts = 0;
    bool restartAtNextBlank = false;
};

} // namespace zovrin::ui
