#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Lets a slider's drag rate change in the middle of a drag without the value jumping.

    juce::Slider maps a drag as the value at the press plus the whole distance moved since
    the press, divided by the current drag sensitivity. Changing the sensitivity mid-drag
    (Shift pressed or released) therefore re-scales the distance already moved, and the
    value leaps. The anchor re-bases the drag whenever the rate changes: the positions it
    hands on to juce::Slider are shifted so that, at the new rate, the previous event's
    position maps to the value the slider has now. Only the movement after the change then
    goes at the new rate.

    No drag is ended or started for this, so the host sees one gesture and the slider's
    drag callbacks run once per press. Velocity-mode drags, which move by each event's own
    distance and ignore the sensitivity, and styles that follow the mouse's position
    (the plain rotary, snapping linear sliders) are handed on unchanged. */
class SliderDragAnchor
{
public:
    /** Call on the press, before juce::Slider::mouseDown sees it. */
    void press (juce::Slider& slider, const juce::MouseEvent& e);

    /** Call with each drag event after the slider's sensitivity is set for it; hand the
        result to juce::Slider::mouseDrag instead of the event. */
    juce::MouseEvent drag (juce::Slider& slider, const juce::MouseEvent& e);

private:
    juce::Point<float> pressPosition, lastPosition, offset;
    double proportionAtPress = 0.0;
    int lastRate = 0;
};
