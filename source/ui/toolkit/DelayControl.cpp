/*
 * Keeps one value on a fixed grid, lets the mouse change it and sends those changes out through
 * the owner's function objects. The handlers work out a new grid value and hand it to writeValue,
 * which stores, sends and repaints. At most one of dragging and wheelGestureOpen is set, since a
 * press closes the wheel gesture first and the wheel is ignored during a drag. What no mouse event
 * would start is left to tick: the hover fade, the end of a wheel gesture and reading the
 * parameter back.
 */
#include "ui/toolkit/DelayControl.h"

#include "ui/toolkit/Typefaces.h"

#include <cmath>

namespace
{
constexpr float valueEpsilon = 1.0e-6f;
constexpr float pollChangeThreshold = 0.0005f;
constexpr juce::uint32 pollIntervalMs = 33;
constexpr float hoverFadeMs = 250.0f;

bool differs (float a, float b)
{
    return std::abs (a - b) > valueEpsilon;
}
} // namespace

// In single precision on purpose: the wheel's fine steps of 0.001 ms reach the next
// 0.01 ms step at the fifth notch because 1.005 rounds up here.
float quantiseDelayMs (float ms)
{
    // NaN fails both comparisons and is turned into 0 by the isfinite test below; an infinity is
    // already clamped to an end of the range.
    const auto clamped = ms < 0.0f ? 0.0f : (ms > 6.0f ? 6.0f : ms);
    const auto quantised = std::round (clamped * 100.0f) * 0.01f;
    return std::isfinite (quantised) ? quantised : 0.0f;
}

//==============================================================================
MsDelayForPhaseControl::MsDelayForPhaseControl()
{
    setOpaque (false);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

MsDelayForPhaseControl::~MsDelayForPhaseControl()
{
    releaseCallbacks();
}

void MsDelayForPhaseControl::releaseCallbacks()
{
    // The host must see the end of any gesture it saw begin, before the callbacks go.
    if ((dragging || wheelGestureOpen) && endGesture != nullptr)
        endGesture();

    getValueMs = nullptr;
    setValueMs = nullptr;
    beginGesture = nullptr;
    endGesture = nullptr;
    dragging = false;
    wheelGestureOpen = false;
    hoverFading = false;
}

void MsDelayForPhaseControl::call (const std::function<void()>& f) const
{
    if (f != nullptr)
        f();
}

void MsDelayForPhaseControl::writeValue (float ms)
{
    value = ms;
    if (setValueMs != nullptr)
        setValueMs (ms);
    repaint();
}

float MsDelayForPhaseControl::readParameter() const
{
    // Callers check getValueMs first: calling an empty std::function throws.
    return quantiseDelayMs (getValueMs());
}

void MsDelayForPhaseControl::startHoverFade (float target)
{
    // Starts from where the last tick left the fade, so a reversal does not jump: at 125 of 250 ms
    // the amount is 0.5, and leaving then fades from 0.5 to 0 over a new 250 ms.
    hoverStart = hoverCurrent;
    hoverTarget = target;
    hoverStartTime = clock();
    hoverFading = true;
}

void MsDelayForPhaseControl::closeWheelGesture()
{
    wheelGestureOpen = false;
    call (endGesture);
}

//==============================================================================
void MsDelayForPhaseControl::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    startHoverFade (1.0f);
}

void MsDelayForPhaseControl::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    startHoverFade (0.0f);
}

void MsDelayForPhaseControl::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;

    // Without this the host would get a second begin before the end of the first.
    if (wheelGestureOpen)
        closeWheelGesture();

    // The box may lag behind the parameter until the next poll, so the press starts from the
    // parameter itself.
    if (getValueMs != nullptr)
        value = readParameter();

    if (e.mods.isAltDown())
    {
        if (setValueMs == nullptr)
            return;

        // A reset to 0 ms in one gesture; at 0 already the host hears nothing.
        if (differs (value, 0.0f))
        {
            call (beginGesture);
            writeValue (0.0f);
            call (endGesture);
        }
        else
        {
            value = 0.0f;
            repaint();
        }
        // dragging stays false, so the drag and release events that follow this press do nothing.
        return;
    }

    // The rate is fixed at the press: Shift pressed later does not change it.
    dragStartValue = value;
    dragStartY = e.y;
    dragPixels = e.mods.isShiftDown() ? finePixels : normalPixels;
    dragging = true;
    call (beginGesture);
    repaint();
}

void MsDelayForPhaseControl::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    // Moving up increases the delay; dragPixels span the whole range.
    const auto v = quantiseDelayMs (dragStartValue + (float) (dragStartY - e.y) * maxDelayMs / (float) dragPixels);
    // With 750 pixels for 6 ms, 100 pixels up from 1.00 gives 1.80; with the fine 6000 it gives
    // 1.10. Each event works from the press, so rounding does not add up.
    if (differs (v, value))
        writeValue (v);
}

void MsDelayForPhaseControl::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    dragging = false;
    // Sent even when the press moved nothing, so a plain click still writes the current value
    // inside its gesture.
    if (setValueMs != nullptr)
        setValueMs (quantiseDelayMs (value));
    call (endGesture);
    repaint();
}

void MsDelayForPhaseControl::resetToZero()
{
    if (differs (value, 0.0f))
        writeValue (0.0f);

    // Both starting points follow the value, otherwise the next drag event or notch would work
    // from the old one and undo the reset.
    dragStartValue = 0.0f;
    wheelValue = 0.0;
}

void MsDelayForPhaseControl::mouseDoubleClick (const juce::MouseEvent&)
{
    if (setValueMs == nullptr)
        return;

    // Inside an open drag or wheel gesture the reset joins it; otherwise it is a gesture
    // of its own.
    if (dragging || wheelGestureOpen)
    {
        resetToZero();
        return;
    }

    call (beginGesture);
    resetToZero();
    call (endGesture);
}

void MsDelayForPhaseControl::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (setValueMs == nullptr || dragging || wheel.deltaY == 0.0f)
        return;

    auto step = wheel.deltaY > 0.0f ? 1 : -1;
    if (wheel.isReversed)
        step = -step;

    if (! wheelGestureOpen)
    {
        wheelGestureOpen = true;
        wheelValue = getValueMs != nullptr ? (double) readParameter() : (double) value;
        // Shift is read at the first notch and holds until the gesture closes.
        wheelPixels = e.mods.isShiftDown() ? finePixels : normalPixels;
        call (beginGesture);
    }

    lastWheelTime = clock();

    // A normal step is 6 / 750 = 0.008 ms and rounds to a whole grid step: from 1.00 up, 1.008
    // becomes 1.01, and the next notch starts at 1.01.
    const auto raw = juce::jlimit (0.0, (double) maxDelayMs, wheelValue + step * (double) maxDelayMs / wheelPixels);
    const auto q = quantiseDelayMs ((float) raw);

    // A normal notch lands on the grid; fine notches accumulate below it until they reach
    // the next 0.01 ms step.
    wheelValue = wheelPixels == normalPixels ? (double) q : raw;

    if (differs (q, value))
        writeValue (q);
}

//==============================================================================
void MsDelayForPhaseControl::tick (juce::uint32 now)
{
    if (hoverFading)
    {
        // now must share clock's time base and not lie before the start: the unsigned difference
        // would become huge and end the fade at once.
        const auto t = juce::jmin (1.0f, (float) (now - hoverStartTime) / hoverFadeMs);
        hoverCurrent = hoverStart + (hoverTarget - hoverStart) * t * t * (3.0f - 2.0f * t);
        if (t >= 1.0f)
        {
            hoverCurrent = hoverTarget;
            hoverFading = false;
        }
        repaint();
    }

    // Closed before the poll below, so the same tick can already read the parameter again. At the
    // default timeout a pause of exactly 250 ms keeps the gesture open.
    if (wheelGestureOpen && now - lastWheelTime > (juce::uint32) wheelGestureTimeoutMs)
        closeWheelGesture();

    // Automation and preset loads reach the box here, while nobody is changing it.
    if (! dragging && ! wheelGestureOpen && getValueMs != nullptr && now - lastPollTime >= pollIntervalMs)
    {
        lastPollTime = now;
        const auto q = readParameter();
        if (std::abs (q - value) > pollChangeThreshold)
        {
            // Stored directly and not through writeValue, which would send the parameter's own
            // value back to it.
            value = q;
            repaint();
        }
    }
}

bool MsDelayForPhaseControl::hitTest (int x, int y)
{
    return x >= 0 && x < getWidth() && y >= 0 && y < getHeight();
}

void MsDelayForPhaseControl::paint (juce::Graphics& g)
{
    static const auto zeroColour = juce::Colour::fromString ("FF2D2D2D");
    static const auto zeroHoverColour = juce::Colour::fromString ("FF4C4C4C");
    static const auto activeColour = juce::Colour::fromString ("FFE6E7E8");
    static const auto activeHoverColour = juce::Colour::fromString ("FFFFFFFF");

    auto shown = std::round (value * 100.0f) * 0.01f;
    const auto isZero = std::abs (shown) <= valueEpsilon;
    if (isZero)
        shown = 0.0f;

    const auto hover = juce::jlimit (0.0f, 1.0f, hoverCurrent);
    auto background = isZero ? zeroColour.interpolatedWith (zeroHoverColour, hover)
                             : activeColour.interpolatedWith (activeHoverColour, hover);
    if (dragging)
        background = zeroHoverColour;

    g.setColour (background);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 12.0f);

    preloadEmbeddedTypefaces();
    // White on the dark fills, zero and dragging; black on the light one.
    g.setColour (isZero || dragging ? juce::Colours::white : juce::Colours::black);
    g.setFont (makeMontserratFont (15.0f));
    g.drawText (juce::String ((double) shown, 2) + "ms", getLocalBounds(), juce::Justification::centred, false);
}
