/*
 * Lets a test drive a control without real time: the control reads its clock from a ManualClock,
 * takes hand-built mouse and wheel events straight into its handlers, and paints into an image
 * whose pixels can be checked. A test attaches the clock first, then alternates between events,
 * steps of `now` and checks. Press and current positions are separate arguments of mouseEventAt,
 * so a test of a drag has to state both if the press position matters.
 */
#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/TestHelpers.h"
#include "ui/toolkit/Clock.h"

#include <functional>

namespace korva::test
{

/** A clock the test moves by hand. */
struct ManualClock
{
    juce::uint32 now = 1000;

    // The function object keeps a pointer to this ManualClock, so the object must stay where it is
    // and outlive the last read of the clock.
    void attachTo (zovrin::ui::MillisecondClock& clock)
    {
        clock.source = [this]
        { return now; };
    }
};

/** Paints a component, with its children, into a cleared ARGB image of its size. */
inline juce::Image render (juce::Component& component)
{
    // An image needs at least one pixel each way, so a component of height 0 is painted into a row
    // 1 px high.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

/** A mouse event at a point of the component, as the framework would deliver it. */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                      int clicks = 1, juce::Point<float> downPosition = {})
{
    const auto now = juce::Time::getCurrentTime();
    // Event time and press time are the same real time, not the ManualClock's, and the dragged
    // flag is false even when the event serves as a drag.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now,
                             downPosition, now, clicks, false);
}

inline juce::MouseWheelDetails wheelNotch (float deltaY, bool reversed = false)
{
    juce::MouseWheelDetails wheel;
    wheel.deltaX = 0.0f;
    wheel.deltaY = deltaY;
    wheel.isReversed = reversed;
    wheel.isSmooth = false;
    wheel.isInertial = false;
    return wheel;
}

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
inline const juce::ModifierKeys shiftLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };
inline const juce::ModifierKeys altLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier };

/** True when every channel differs by no more than the tolerance. */
inline bool nearlySameColour (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    // Alpha counts like the colours: with a tolerance of 2, 100 matches 102 but not 103.
    return std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance
           && std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
           && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
           && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

inline int countPixels (const juce::Image& image, std::function<bool (juce::Colour)> predicate)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (predicate (image.getPixelAt (x, y)))
                ++count;
    return count;
}

} // namespace korva::test
