#pragma once

#include "editor/GestureShield.h"
#include "editor/parts/Registrations.h"
#include "ui/toolkit/BarButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

/*  Each part of the editor describes its controls in one table: the control, the
    component id it is found by, the parameter it is bound to, where it sits in its
    parent and how it looks. The part builds, tags, binds and lays out from that table,
    so adding a control is one row. */
namespace korva::editor
{
/** How a row's control reaches its parameter. */
enum class Binding
{
    none,       // no parameter
    attachment, // the framework's slider or button attachment, tagged for AAX hosts
    tagOnly     // tagged for AAX hosts; the part drives the parameter itself
};

template <typename Style>
struct ControlRow
{
    juce::Component& component;
    const char* componentId;
    const char* parameterId;
    Binding binding;
    juce::Rectangle<int> bounds;
    Style style;
};

/** The parameter attachments of one part. Held after the controls they bind, so they go
    before them. */
class ParameterBindings
{
public:
    explicit ParameterBindings (juce::AudioProcessorValueTreeState& s) : state (s) {}

    /** Binds the control to the parameter as the row says, and tags it for AAX hosts.

        The control shows the parameter's value from the start, set without a
        notification. An attachment sends its first value as a change: at once on the
        message thread, or posted when made on another thread (the VST3 wrapper builds
        the editor on the host's thread), and then it arrives once the editor listens. A
        button already holding that state takes it as no click, and a slider already at
        that value sends nothing, so opening the editor flashes and changes nothing. */
    void bind (juce::Component& control, const char* parameterId, Binding binding)
    {
        if (binding == Binding::none || parameterId == nullptr)
            return;

        if (binding == Binding::attachment)
        {
            auto* parameter = state.getParameter (parameterId);

            if (auto* slider = dynamic_cast<juce::Slider*> (&control))
            {
                // The attachment gives the slider the parameter's range: the value follows.
                sliders.push_back (std::make_unique<SliderAttachment> (state, parameterId, *slider));
                if (parameter != nullptr)
                    slider->setValue (plainValue (*parameter), juce::dontSendNotification);
            }
            else if (auto* button = dynamic_cast<juce::Button*> (&control))
            {
                // As the attachment reads a switch: on from half its plain range.
                if (parameter != nullptr)
                    button->setToggleState (plainValue (*parameter) >= 0.5f, juce::dontSendNotification);
                buttons.push_back (std::make_unique<ButtonAttachment> (state, parameterId, *button));
            }
            else
            {
                jassertfalse; // an attachment binds a slider or a button
            }
        }

        zovAaxAutomation::tagAutomationParameter (control, state, parameterId);
    }

    juce::AudioProcessorValueTreeState& parameters() const noexcept { return state; }

private:
    static float plainValue (const juce::RangedAudioParameter& parameter)
    {
        return parameter.convertFrom0to1 (parameter.getValue());
    }

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    juce::AudioProcessorValueTreeState& state;
    std::vector<std::unique_ptr<SliderAttachment>> sliders;
    std::vector<std::unique_ptr<ButtonAttachment>> buttons;

    JUCE_DECLARE_NON_COPYABLE (ParameterBindings)
};

/** Gives every row's control its component id. */
template <typename Rows>
void tagRows (const Rows& rows)
{
    for (const auto& row : rows)
        row.component.setComponentID (row.componentId);
}

/** Sends the clicks of every row's BarButton to the listener; once, when the owner the
    listener reaches is whole. */
template <typename Rows>
void sendButtonClicks (const Rows& rows, ButtonListeners& listening, juce::Button::Listener& listener)
{
    jassert (listening.isEmpty()); // once

    for (const auto& row : rows)
        if (auto* button = dynamic_cast<BarButton*> (&row.component))
            listening.add (*button, listener);
}

/** Puts every row's control at its rectangle, in its parent's coordinates. */
template <typename Rows>
void placeRows (const Rows& rows)
{
    for (const auto& row : rows)
        row.component.setBounds (row.bounds);
}
} // namespace korva::editor
