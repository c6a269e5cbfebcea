/*
 * Creates the main controls inside the editor, gives them their pictures and colours, and ties
 * them to their parameters. One pass over the table does it all: a row is added to the editor,
 * styled by its kind, then bound, and knobs get their double-click value last. The LED has no
 * parameter; it takes its first state from the constructor's flag, and nothing here updates it
 * afterwards.
 */
#include "editor/parts/Pedal.h"

#include "editor/parts/ControlStyles.h"
#include "editor/parts/Registrations.h"
#include "params/ParameterTable.h"

#include <BinaryData.h>

namespace ids = korva::params;

namespace korva::editor
{
namespace
{
// The image cache shares the decoded picture, so opening another editor while it is still cached
// does not decode the PNG again.
juce::Image loadEmbeddedImage (const void* data, int size) { return juce::ImageCache::getFromMemory (data, size); }
} // namespace

std::array<Pedal::Row, 7> Pedal::rows()
{
    using B = Binding;
    // The layout is centred on x 256: the knob columns have their centres at 200 and 312, and the
    // LED spans 224 to 288.
    return { {
        { driveKnob, "driveKnob", ids::korvaDrive, B::attachment, { 160, 112, 80, 80 }, Style::mainKnob },
        { levelKnob, "levelKnob", ids::korvaLevel, B::attachment, { 272, 112, 80, 80 }, Style::mainKnob },
        { toneKnob, "toneKnob", ids::korvaTone, B::attachment, { 160, 224, 80, 80 }, Style::mainKnob },
        { biteKnob, "biteKnob", ids::korvaBite, B::attachment, { 272, 224, 80, 80 }, Style::mainKnob },
        { ledDisplay, "ledDisplay", nullptr, B::none, { 224, 192, 64, 48 }, Style::led },
        { modeSwitch, "modeSwitch", ids::korvaMode, B::attachment, { 232, 337, 48, 48 }, Style::modeSwitch },
        { bypassSwitch, "bypassSwitch", ids::bypassOn, B::attachment, { 240, 416, 48, 48 }, Style::footswitch },
    } };
}

Pedal::Pedal (juce::Component& editor, juce::AudioProcessorValueTreeState& state, bool bypassed)
    : ledImage (loadEmbeddedImage (BinaryData::ZBT_PEDALS_OD_LED_png, BinaryData::ZBT_PEDALS_OD_LED_pngSize)),
      toggleImage (loadEmbeddedImage (BinaryData::TBV_PEDALS_OD_TOGGLE_png, BinaryData::TBV_PEDALS_OD_TOGGLE_pngSize)),
      switchImage (loadEmbeddedImage (BinaryData::TBV_PEDALS_OD_SWITCH_png, BinaryData::TBV_PEDALS_OD_SWITCH_pngSize)),
      bindings (state)
{
    const auto table = rows();
    tagRows (table);

    for (const auto& row : table)
    {
        editor.addAndMakeVisible (row.component);

        switch (row.style)
        {
            case Style::mainKnob:
            {
                auto& knob = static_cast<InteractiveSlider&> (row.component);
                setUpKnob (knob, "od", 18.0f);
                knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffffffff));
                break;
            }
            case Style::led:
                ledDisplay.setImage (ledImage);
                // The LED's rectangle covers the inner top corners of the two lower knobs (x 224
                // to 240 and 272 to 288, y 224 to 240) and lies in front of them, being added
                // later. Letting the mouse through keeps those corners usable.
                ledDisplay.setInterceptsMouseClicks (false, false);
                // Must come after addAndMakeVisible, which would show the LED again.
                ledDisplay.setVisible (! bypassed);
                break;
            case Style::footswitch:
                // The footswitch picture shows only while the switch is held down.
                bypassSwitch.imageOn = toggleImage;
                // Both states share one picture, so what is drawn on a press does not depend on
                // whether the switch is on.
                bypassSwitch.imageOff = bypassSwitch.imageOn;
                bypassSwitch.drawOnlyWhileDown = true;
                break;
            case Style::modeSwitch:
                // Off shows the switch picture; on shows the background's own position.
                modeSwitch.imageOn = {};
                modeSwitch.imageOff = switchImage;
                modeSwitch.noImageFallback = true;
                break;
        }

        bindings.bind (row.component, row.parameterId, row.binding);

        // Done after bind, once the attachment has given the knob its parameter's range.
        if (row.style == Style::mainKnob)
            setDoubleClickToDefault (state, static_cast<juce::Slider&> (row.component), row.parameterId);
    }
}

// The body runs before any member is destroyed, so the knobs and their attachments still exist
// while the overlays are dismissed. The test is for the message thread itself: on another thread
// that merely holds the message-manager lock, this step is skipped.
Pedal::~Pedal()
{
    // A value being typed into a knob is dropped, not committed, while the pedal goes.
    if (isMessageThread())
        for (auto* knob : { &driveKnob, &levelKnob, &toneKnob, &biteKnob })
            knob->dismissOverlay();
}

void Pedal::resized() { placeRows (rows()); }
} // namespace korva::editor
