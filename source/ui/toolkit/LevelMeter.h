#pragma once

#include "ui/toolkit/Clock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The level meter beside each fader: a bar from the bottom, dim when quiet, turning red
    only near full scale. It has its own ballistics (fast rise, 0.1 s hold, slow fall) and
    cuts a silent, inactive source to zero after two ticks. The editor's timer calls
    tick(); the meter never takes the mouse. */
class SimpleVUMeter : public juce::Component
{
public:
    SimpleVUMeter();

    /** Sets where the level (0 to 1) and the path's activity come from, and starts the
        ballistics afresh. */
    void setLevelSource (std::function<float()> levelSource, std::function<bool()> activitySource);

    /** Lets go of both sources and resets the ballistics; the meter then paints no bar.
        Its own state is safe to reset from any thread; it repaints only on the message
        thread. */
    void clearLevelSource();

    /** One ballistics step, timed by the clock. */
    void tick();

    /** The smoothed level that paint() draws. */
    float getDisplayLevel() const noexcept { return displayLevel; }

    bool hitTest (int, int) override { return false; }
    void paint (juce::Graphics&) override;

    zovrin::ui::MillisecondClock clock;

private:
    void resetBallistics (juce::uint32 tickTime);
    float readLevel();
    void applySilenceGate (float& level);
    float smoothTowards (float level, float dt) const;
    void repaintIfMoved();

    std::function<float()> levelSource;
    std::function<bool()> activitySource;

    juce::uint32 lastTickTime = 0; // 0: no previous tick
    int silentTicks = 3;
    float targetLevel = 0.0f;
    float displayLevel = 0.0f;
    float holdSeconds = 0.0f;
    float lastPaintedLevel = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleVUMeter)
};
