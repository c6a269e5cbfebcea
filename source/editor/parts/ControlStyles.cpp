/*
 * Sets up sliders, buttons and labels passed in by reference; nothing is kept here, so a control
 * can be styled again at any time.
 */
#include "editor/parts/ControlStyles.h"

namespace korva::editor
{
void setUpKnob (InteractiveSlider& knob, const juce::String& knobType, float valueTextHeight)
{
    knob.setWantsKeyboardFocus (false);
    if (knob.getSliderStyle() != juce::Slider::RotaryHorizontalVerticalDrag)
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.getProperties().set ("knob_type", knobType);
    knob.valueTextHeight = valueTextHeight;
    knob.repaint();
}

void setDoubleClickToDefault (juce::AudioProcessorValueTreeState& state, juce::Slider& slider, const juce::String& id)
{
    double value = slider.getValue();

    // The parameter reports its default normalised, 0 to 1, while the slider works in plain units,
    // so the default is converted first. An unknown id keeps the value read above.
    if (auto* parameter = state.getParameter (id))
        value = parameter->convertFrom0to1 (parameter->getDefaultValue());

    slider.setDoubleClickReturnValue (true, value, juce::ModifierKeys::altModifier);
}

void styleFilledButton (BarButton& button)
{
    button.drawOutline = false;
    button.lightText = false;
    button.filledStyle = true;
    button.contrastText = true;
    button.repaint();
}

void styleCaption (juce::Label& label, const juce::String& text, const juce::Font& font)
{
    // No notification is sent, so label listeners do not take the caption for a user's edit.
    label.setText (text, juce::dontSendNotification);
    if (label.getFont() != font)
        label.setFont (font);
    label.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    label.setJustificationType (juce::Justification::centred);
    label.setInterceptsMouseClicks (false, false);
}
} // namespace korva::editor
