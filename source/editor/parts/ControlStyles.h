#pragma once

#include "ui/toolkit/BarButton.h"
#include "ui/toolkit/Knobs.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The looks the editor's parts share. */
namespace korva::editor
{
/** A rotary knob without a text box that draws its value itself. */
void setUpKnob (InteractiveSlider& knob, const juce::String& knobType, float valueTextHeight);

/** Double-click and Alt-click set the parameter's default (the slider's value when the
    parameter is missing). */
void setDoubleClickToDefault (juce::AudioProcessorValueTreeState& state, juce::Slider& slider, const juce::String& id);

/** The filled button of the extra-controls panel. */
void styleFilledButton (BarButton& button);

/** A white, centred caption that lets the mouse through. */
void styleCaption (juce::Label& label, const juce::String& text, const juce::Font& font);
} // namespace korva::editor
