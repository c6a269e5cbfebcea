#pragma once

#include "editor/parts/PartTable.h"
#include "ui/toolkit/Knobs.h"
#include "ui/toolkit/ToggleImageButton.h"

/** The pedal itself: the four main knobs, the LED, the mode switch and the footswitch.
    Its controls are the editor's own children, behind the dimming layer. */
namespace korva::editor
{
class Pedal
{
public:
    /** Builds the controls into the editor and binds them. The LED starts lit exactly
        when the effect is not bypassed. */
    Pedal (juce::Component& editor, juce::AudioProcessorValueTreeState& state, bool bypassed);
    ~Pedal();

    /** Places the controls in the editor's coordinates. */
    void resized();

    juce::Image ledImage, toggleImage, switchImage;
    juce::ImageComponent ledDisplay;
    InteractiveSlider driveKnob, levelKnob, toneKnob, biteKnob;
    ToggleImageButton bypassSwitch { "bypassOn" }, modeSwitch { "korvaMode" };

private:
    enum class Style
    {
        mainKnob,
        led,
        footswitch,
        modeSwitch
    };

    using Row = ControlRow<Style>;
    std::array<Row, 7> rows();

    ParameterBindings bindings;

    JUCE_DECLARE_NON_COPYABLE (Pedal)
};
} // namespace korva::editor
