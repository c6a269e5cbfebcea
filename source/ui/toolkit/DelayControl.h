#pragma once

#include "ui/toolkit/Clock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A delay in ms on the control's 0.01 ms grid, from 0 to 6; anything not finite is 0. */
float quantiseDelayMs (float ms);

/** The number box for the phase-alignment delay (0 to 6 ms in 0.01 ms steps). It changes
    the value by vertical drag, mouse wheel, double-click or Alt-click (both reset to 0)
    and reaches the parameter only through the four function objects its owner sets,
    with every change inside a host gesture. The owner's timer calls tick(), which also
    picks up automation and preset loads. */
class MsDelayForPhaseControl : public juce::Component
{
public:
    MsDelayForPhaseControl();
    ~MsDelayForPhaseControl() override;

    std::function<float()> getValueMs;
    std::function<void (float)> setValueMs;
    std::function<void()> beginGesture;
    std::function<void()> endGesture;

    /** Closes an open drag or wheel gesture, then lets go of the four function objects;
        the control then changes nothing. A second call does nothing. */
    void releaseCallbacks();

    /** Runs the hover fade, closes a wheel gesture after 250 ms without a notch and polls
        the parameter every 33 ms while idle. */
    void tick (juce::uint32 now);

    float getShownValueMs() const noexcept { return value; }
    bool isDragging() const noexcept { return dragging; }
    bool isWheelGestureOpen() const noexcept { return wheelGestureOpen; }
    float getHoverAmount() const noexcept { return hoverCurrent; }

    int wheelGestureTimeoutMs = 250;
    zovrin::ui::MillisecondClock clock;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

private:
    static constexpr float maxDelayMs = 6.0f;

    void call (const std::function<void()>& f) const;
    void writeValue (float ms);
    void resetToZero();
    void startHoverFade (float target);
    void closeWheelGesture();
    float readParameter() const;

    float value = 0.0f;
    bool hovered = false;
    bool dragging = false;

    float hoverCurrent = 0.0f;
    float hoverStart = 0.0f;
    float hoverTarget = 0.0f;
    juce::uint32 hoverStartTime = 0;
    bool hoverFading = false;

    float dragStartValue = 0.0f;
    int dragStartY = 0;
    int dragPixels = 750;

    bool wheelGestureOpen = false;
    juce::uint32 lastWheelTime = 0;
    double wheelValue = 0.0;
    int wheelPixels = 750;

    int normalPixels = 750;
    int finePixels = 6000;
    juce::uint32 lastPollTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MsDelayForPhaseControl)
};
