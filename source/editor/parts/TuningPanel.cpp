/*
 * Builds the panel's two knobs and keeps them in step with the processor in both directions. One
 * table from rows() drives both the constructor and resized(), so a control is named, styled and
 * placed from a single entry. A turned knob passes its finite value through a limit to a processor
 * setter; the way back, showProcessorValues(), is silent. Both ways use the same limits, so a knob
 * does not show a value outside the range it can write.
 */
#include "editor/parts/TuningPanel.h"

#include "editor/parts/ControlStyles.h"
#include "ui/toolkit/LookAndFeels.h"
#include "ui/toolkit/Typefaces.h"

#include <cmath>
#include <functional>

namespace korva::editor
{
namespace
{
constexpr float maximum = 20.0f;
constexpr float biteSatMinimum = 0.0f, biteSatDefault = 2.5f;
constexpr float driveSatMinimum = 0.25f, driveSatDefault = 7.5f;

/** A value as the knob shows it: limited to its range, the default when not finite. */
float shown (float value, float minimum, float fallback)
{
    // The finite test comes first because NaN fails every comparison and would pass through jlimit
    // unchanged. With a minimum of 0.25 and a fallback of 7.5, 30 gives 20, 0 gives 0.25 and NaN
    // gives 7.5.
    return juce::jlimit (minimum, maximum, std::isfinite (value) ? value : fallback);
}

juce::String tuningValueText (double value) { return juce::String (value, 2) + "x"; }
} // namespace

std::array<TuningPanel::Row, 4> TuningPanel::rows()
{
    using B = Binding;
    return { {
        { biteSatKnob, "biteSatKnob", nullptr, B::none, { 16, 112, 64, 64 }, Style::knob },
        { driveSatKnob, "driveSatKnob", nullptr, B::none, { 160, 112, 64, 64 }, Style::knob },
        { biteSatLabel, "biteSatLabel", nullptr, B::none, { 16, 184, 64, 16 }, Style::caption },
        { driveSatLabel, "driveSatLabel", nullptr, B::none, { 160, 184, 64, 16 }, Style::caption },
    } };
}

TuningPanel::TuningPanel (KorvaAudioProcessor& p)
    : processor (p),
      biteSatLook (biteSatKnob, getWhiteSmallKnobLookAndFeel()),
      driveSatLook (driveSatKnob, getWhiteSmallKnobLookAndFeel())
{
    // Every editor that opens starts the tuning from its defaults.
    processor.resetTuningValues();

    setComponentID ("tuningPanel");
    setOpaque (false);
    setVisible (false);

    struct TuningKnob
    {
        float minimum;
        float value;
        float defaultValue;
        std::function<void (float)> store;
    };

    // The current values are read after the reset above, so the knobs open on what the processor
    // holds from then on.
    const TuningKnob biteSat { biteSatMinimum, processor.getBiteDriveFactor(), biteSatDefault, [this] (float v)
                               { processor.setBiteDriveFactor (juce::jlimit (biteSatMinimum, maximum, v)); } };
    const TuningKnob driveSat { driveSatMinimum, processor.getDriveCurveTop(), driveSatDefault, [this] (float v)
                                { processor.setDriveCurveTop (juce::jlimit (driveSatMinimum, maximum, v)); } };

    const auto table = rows();
    tagRows (table);

    for (const auto& row : table)
    {
        // The style alone decides the unchecked casts below: a knob row must hold an
        // InteractiveSlider, a caption row a juce::Label.
        if (row.style == Style::knob)
        {
            auto& knob = static_cast<InteractiveSlider&> (row.component);
            // Told apart by address: a knob other than biteSatKnob gets the drive settings, so a
            // third knob would need its own case.
            const auto& k = &knob == &biteSatKnob ? biteSat : driveSat;

            setUpKnob (knob, "white", 14.0f);
            // The range must be set before the value, since a slider limits a new value to the
            // range it has at that moment.
            knob.setRange (k.minimum, maximum, 0.01);
            knob.setValue (shown (k.value, k.minimum, k.defaultValue), juce::dontSendNotification);
            knob.setDoubleClickReturnValue (true, k.defaultValue, juce::ModifierKeys::altModifier);
            knob.valueTextForced = true;
            knob.textFromValueFunction = tuningValueText;
            // The closure keeps its own copy of store, because the TuningKnob structs end with the
            // constructor; the knob is a member and can be held by reference.
            knob.onValueChange = [&knob, store = k.store]
            {
                const auto v = (float) knob.getValue();
                if (std::isfinite (v))
                    store (v);
            };
            knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xff000000));
        }
        else
        {
            auto& label = static_cast<juce::Label&> (row.component);
            styleCaption (label, &label == &biteSatLabel ? "bite sat" : "drive sat", makeMontserratFont (16.0f));
        }

        addAndMakeVisible (row.component);
    }
}

void TuningPanel::showProcessorValues()
{
    // Without a notification the knobs write nothing back.
    biteSatKnob.setValue (shown (processor.getBiteDriveFactor(), biteSatMinimum, biteSatDefault), juce::dontSendNotification);
    driveSatKnob.setValue (shown (processor.getDriveCurveTop(), driveSatMinimum, driveSatDefault), juce::dontSendNotification);
}

void TuningPanel::resized() { placeRows (rows()); }
} // namespace korva::editor
