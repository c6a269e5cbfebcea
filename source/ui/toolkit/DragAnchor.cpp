#include "ui/toolkit/DragAnchor.h"

#include <cmath>
#include <optional>

namespace
{
/** How juce::Slider turns a movement into drag distance, for the styles that drag by
    distance: the distance is the dot product of these weights with the movement. None for
    the styles that follow the mouse's position instead. */
std::optional<juce::Point<double>> distanceWeights (const juce::Slider& slider)
{
    switch (slider.getSliderStyle())
    {
        case juce::Slider::RotaryHorizontalDrag: return juce::Point<double> (1.0, 0.0);
        case juce::Slider::RotaryVerticalDrag: return juce::Point<double> (0.0, -1.0);
        case juce::Slider::RotaryHorizontalVerticalDrag: return juce::Point<double> (1.0, -1.0);

        case juce::Slider::LinearHorizontal:
        case juce::Slider::LinearBar:
            if (slider.getSliderSnapsToMousePosition())
                return std::nullopt;
            return juce::Point<double> (1.0, 0.0);

        case juce::Slider::LinearVertical:
        case juce::Slider::LinearBarVertical:
            if (slider.getSliderSnapsToMousePosition())
                return std::nullopt;
            return juce::Point<double> (0.0, -1.0);

        case juce::Slider::Rotary:
        case juce::Slider::TwoValueHorizontal:
        case juce::Slider::TwoValueVertical:
        case juce::Slider::ThreeValueHorizontal:
        case juce::Slider::ThreeValueVertical:
        case juce::Slider::IncDecButtons:
        default: return std::nullopt;
    }
}

/** Whether juce::Slider drags this event by distance rather than by velocity. It swaps the
    modes while the swap modifier is held; these controls keep the default one (Ctrl, Alt
    or Command). */
bool dragsByDistance (const juce::Slider& slider, const juce::ModifierKeys& mods)
{
    const bool swapped = slider.getVelocityModeIsSwappable() && mods.testFlags (juce::ModifierKeys::ctrlAltCommandModifiers);
    return ! slider.getVelocityBasedMode() && ! swapped;
}

double proportionOf (juce::Slider& slider)
{
    return slider.valueToProportionOfLength (slider.getValue());
}
} // namespace

void SliderDragAnchor::press (juce::Slider& slider, const juce::MouseEvent& e)
{
    // What juce::Slider itself keeps from the press: its drag distance is measured from here.
    pressPosition = lastPosition = e.position;
    proportionAtPress = proportionOf (slider);
    lastRate = slider.getMouseDragSensitivity();
    offset = {};
}

juce::MouseEvent SliderDragAnchor::drag (juce::Slider& slider, const juce::MouseEvent& e)
{
    const auto rate = slider.getMouseDragSensitivity();
    const auto weights = distanceWeights (slider);

    if (rate != lastRate && weights.has_value() && slider.getMaximum() > slider.getMinimum()
        && dragsByDistance (slider, e.mods))
    {
        // The distance at which the new rate gives the value the slider has now, and the
        // distance the previous position gives: the offset makes up the difference, along
        // a direction that adds one unit of distance per pixel.
        const auto wanted = (proportionOf (slider) - proportionAtPress) * (double) rate;
        const auto moved = weights->x * (double) (lastPosition.x - pressPosition.x)
                           + weights->y * (double) (lastPosition.y - pressPosition.y);
        const auto direction = *weights / weights->getDistanceSquaredFromOrigin();
        const auto shift = direction * (wanted - moved);

        if (std::isfinite (shift.x) && std::isfinite (shift.y))
        {
            offset = shift.toFloat();
            lastRate = rate;
        }
    }

    lastPosition = e.position;
    return e.withNewPosition (e.position + offset);
}
