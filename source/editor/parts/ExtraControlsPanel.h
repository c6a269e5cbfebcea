#pragma once

#include "editor/parts/PartTable.h"
#include "editor/parts/Registrations.h"
#include "ui/toolkit/BarButton.h"
#include "ui/toolkit/Clock.h"
#include "ui/toolkit/DelayControl.h"
#include "ui/toolkit/Knobs.h"
#include "ui/toolkit/Overlays.h"

#include <array>

/** The panel opened by "+": channel mode, limiter, polarity with its delay, the filters'
    placement, the three small knobs with their value captions, and the version. It starts
    hidden. */
namespace korva::editor
{
class ExtraControlsPanel : public InfoPanel
{
public:
    /** The captions' holds and the delay control's first reading are stamped on the
        editor's clock. */
    ExtraControlsPanel (juce::AudioProcessorValueTreeState& state, const zovrin::ui::MillisecondClock& clock);
    /** Lets go of the small knobs' callbacks first: they reach the captions. */
    ~ExtraControlsPanel() override;

    /** Sends every button's clicks to the listener; once, when the editor it reaches is
        whole. */
    void sendClicksTo (juce::Button::Listener& listener);

    void resized() override;

    /** The captions' fades and the delay control's hover, every frame. */
    void tick (juce::uint32 now);

    BarButton channelModeButton, limiterModeButton, polarityButton;
    MsDelayForPhaseControl phaseDelayControl;
    BarButton filterPlacementButton;
    InteractiveSlider hpfKnob, mixKnob, lpfKnob;
    SmallKnobTextOverlay hpfValuePopup, mixValuePopup, lpfValuePopup;
    juce::Label versionLabel;

private:
    enum class Style
    {
        channelMode,
        filled,       // a filled button that steps its parameter on a click
        filledToggle, // a filled button that toggles its parameter
        delay,
        smallKnob,
        caption,
        version
    };

    using Row = ControlRow<Style>;
    std::array<Row, 12> rows();

    /** A small knob's caption: the value text below it, and how the value reads. */
    struct SmallKnob
    {
        InteractiveSlider& knob;
        SmallKnobTextOverlay& caption;
        const char* name;
        const char* suffix;
        bool percentMode;
    };

    /** Every small knob row's caption. */
    std::array<SmallKnob, 3> smallKnobs();

    void style (const Row&);
    void bindDelayControl (juce::AudioProcessorValueTreeState&);
    void followDrags (InteractiveSlider& knob, SmallKnobTextOverlay& caption);

    const zovrin::ui::MillisecondClock& clock;
    ParameterBindings bindings;
    RegistrationList<ScopedLookAndFeel> smallKnobLooks;
    ButtonListeners listening;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExtraControlsPanel)
};
} // namespace korva::editor
