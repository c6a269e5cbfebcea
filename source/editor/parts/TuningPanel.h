#pragma once

#include "editor/parts/PartTable.h"
#include "editor/parts/Registrations.h"
#include "processor/PluginProcessor.h"
#include "ui/toolkit/Knobs.h"
#include "ui/toolkit/Overlays.h"

#include <array>

/** The tuning panel (key G): two knobs for the drive stage's saturation, written straight
    to the processor. It starts hidden and shares the extra-controls panel's place. */
namespace korva::editor
{
class TuningPanel : public InfoPanel
{
public:
    explicit TuningPanel (KorvaAudioProcessor& processor);

    void resized() override;

    /** Shows the processor's values without writing them back. */
    void showProcessorValues();

    InteractiveSlider biteSatKnob, driveSatKnob;
    juce::Label biteSatLabel, driveSatLabel;

private:
    enum class Style
    {
        knob,
        caption
    };

    using Row = ControlRow<Style>;
    std::array<Row, 4> rows();

    KorvaAudioProcessor& processor;
    ScopedLookAndFeel biteSatLook, driveSatLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TuningPanel)
};
} // namespace korva::editor
