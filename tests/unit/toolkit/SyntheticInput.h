#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "support/TestHelpers.h"

/*  Mouse events made by hand, for handlers called directly (hasDisplay, in the shared
    helpers, tells whether an X display is there for cases that need a window). */
namespace korva::test
{
inline juce::MouseEvent makeMouseEvent (juce::Component& target, juce::ModifierKeys mods,
                                        juce::Point<float> position = { 4.0f, 4.0f })
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &target, &target, now, position, now, 1, false };
}

inline juce::MouseEvent leftButton (juce::Component& target)
{
    return makeMouseEvent (target, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
}

inline juce::MouseEvent rightButton (juce::Component& target)
{
    return makeMouseEvent (target, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
}

inline juce::MouseEvent noButton (juce::Component& target)
{
    return makeMouseEvent (target, juce::ModifierKeys());
}

/** A clock that a test sets by hand. */
struct ManualClock
{
    juce::uint32 now = 100000;

    template <typename Clock>
    void drive (Clock& clock)
    {
        clock.source = [this]
        { return now; };
    }
};
} // namespace korva::test
