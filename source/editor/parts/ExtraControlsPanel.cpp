/*
 * Lays out and wires a panel of buttons, small knobs, a delay control and captions from one table
 * of rows. The constructor tags, styles, binds and shows the controls row by row, then connects
 * the delay control to its parameter and the knobs to their captions. After that, drags move a
 * caption through its overlay states, and the editor's regular tick passes the time to the
 * captions and the delay control. The destructor undoes the knob callbacks before the members go.
 */
#include "editor/parts/ExtraControlsPanel.h"

#include "editor/parts/ControlStyles.h"
#include "params/ParameterTable.h"
#include "processor/PluginProcessor.h"
#include "ui/toolkit/LookAndFeels.h"
#include "ui/toolkit/Typefaces.h"

#include <algorithm>

namespace ids = korva::params;

namespace korva::editor
{
namespace
{
// Upper limit for what the delay control may write, in plain milliseconds.
constexpr float maximumDelayMs = 6.0f;
} // namespace

// Rows refer to the member controls, so a fresh table can be built whenever one is needed. Bounds
// are x, y, width, height: the polarity button (56 to 116) and the delay control (124 to 184)
// leave a gap of 8 and together span the 128 of the buttons above. Rows without a parameter have a
// null id and must use B::none.
std::array<ExtraControlsPanel::Row, 12> ExtraControlsPanel::rows()
{
    using B = Binding;
    return { {
        { channelModeButton, "channelModeButton", ids::channelMode, B::attachment, { 56, 24, 128, 32 }, Style::channelMode },
        { limiterModeButton, "limiterModeButton", ids::limiterButton, B::tagOnly, { 56, 64, 128, 32 }, Style::filled },
        { polarityButton, "polarityButton", ids::wetPolarity, B::attachment, { 56, 104, 60, 32 }, Style::filledToggle },
        { phaseDelayControl, "phaseDelayControl", ids::msDelayForPhase, B::tagOnly, { 124, 104, 60, 32 }, Style::delay },
        { filterPlacementButton, "filterPlacementButton", ids::filterButton, B::attachment, { 56, 144, 128, 32 }, Style::filledToggle },
        { hpfKnob, "hpfKnob", ids::hpfHz, B::attachment, { 16, 200, 64, 64 }, Style::smallKnob },
        { mixKnob, "mixKnob", ids::globalMix, B::attachment, { 88, 200, 64, 64 }, Style::smallKnob },
        { lpfKnob, "lpfKnob", ids::lpfHz, B::attachment, { 160, 200, 64, 64 }, Style::smallKnob },
        { hpfValuePopup, "hpfValuePopup", nullptr, B::none, { 16, 272, 64, 16 }, Style::caption },
        { mixValuePopup, "mixValuePopup", nullptr, B::none, { 88, 272, 64, 16 }, Style::caption },
        { lpfValuePopup, "lpfValuePopup", nullptr, B::none, { 160, 272, 64, 16 }, Style::caption },
        { versionLabel, "versionLabel", nullptr, B::none, { 16, 304, 208, 16 }, Style::version },
    } };
}

// Pairs each small knob with its caption. A knob given Style::smallKnob in rows() needs an entry
// here too, or it gets no suffix and no drag caption.
std::array<ExtraControlsPanel::SmallKnob, 3> ExtraControlsPanel::smallKnobs()
{
    return { {
        { hpfKnob, hpfValuePopup, "hpf", "Hz", false },
        { mixKnob, mixValuePopup, "mix", "%", true },
        { lpfKnob, lpfValuePopup, "lpf", "Hz", false },
    } };
}

ExtraControlsPanel::ExtraControlsPanel (juce::AudioProcessorValueTreeState& state, const zovrin::ui::MillisecondClock& editorClock)
    : channelModeButton ("STEREO", makeMontserratFont (15.0f)),
      limiterModeButton ("SAFE", makeMontserratFont (15.0f)),
      polarityButton ("PH 0", makeMontserratFont (15.0f)),
      filterPlacementButton ("FILTERS: POST", makeMontserratFont (15.0f)),
      clock (editorClock),
      bindings (state)
{
    setComponentID ("extraControlsPanel");
    setOpaque (false);
    setVisible (false);

    const auto table = rows();
    tagRows (table);

    for (const auto& row : table)
    {
        style (row);
        // The row is styled before it is bound, and the double-click default comes last, so its
        // fallback for a missing parameter is the slider's value after binding.
        bindings.bind (row.component, row.parameterId, row.binding);

        if (row.style == Style::smallKnob)
            setDoubleClickToDefault (state, static_cast<juce::Slider&> (row.component), row.parameterId);

        addAndMakeVisible (row.component);
    }

    // The delay row is B::tagOnly, so its link to the parameter is made here by hand.
    bindDelayControl (state);

    for (const auto& small : smallKnobs())
    {
        auto& caption = small.caption;
        caption.setName (small.name);
        caption.knobName = small.name;
        caption.percentMode = small.percentMode;
        // Points at the member knob itself, not into the temporary table, so it stays valid after
        // the loop.
        caption.attachedKnob = &small.knob;
        caption.repaint();
        followDrags (small.knob, caption);
    }
}

void ExtraControlsPanel::sendClicksTo (juce::Button::Listener& listener) { sendButtonClicks (rows(), listening, listener); }

// The casts are unchecked: a row's style must suit its control's real type, BarButton for the
// filled styles and InteractiveSlider for smallKnob.
void ExtraControlsPanel::style (const Row& row)
{
    switch (row.style)
    {
        // Works on the member directly and ignores the row's component, so this style serves that
        // one button; the version style does the same with its label.
        case Style::channelMode:
            channelModeButton.setClickingTogglesState (true);
            channelModeButton.drawOutline = false;
            channelModeButton.lightText = false;
            channelModeButton.filledStyle = true;
            channelModeButton.textJustification = juce::Justification::centred;
            channelModeButton.cornerRadius = 12.0f;
            channelModeButton.roundTopLeft = channelModeButton.roundTopRight = true;
            channelModeButton.roundBottomLeft = channelModeButton.roundBottomRight = true;
            channelModeButton.hoverRing = false;
            channelModeButton.repaint();
            break;

        case Style::filledToggle:
            static_cast<BarButton&> (row.component).setClickingTogglesState (true);
            styleFilledButton (static_cast<BarButton&> (row.component));
            break;

        case Style::filled:
            styleFilledButton (static_cast<BarButton&> (row.component));
            break;

        case Style::smallKnob:
        {
            auto& knob = static_cast<InteractiveSlider&> (row.component);
            setUpKnob (knob, "white", 16.0f);
            smallKnobLooks.add (knob, getWhiteSmallKnobLookAndFeel());

            const auto knobs = smallKnobs();
            // Matches by address, since the row carries the control but not its suffix.
            const auto small = std::find_if (knobs.begin(), knobs.end(), [&knob] (const SmallKnob& k)
                                             { return &k.knob == &knob; });
            jassert (small != knobs.end()); // a small knob row without its caption
            // The assertion vanishes in release builds, so this test still keeps the end iterator
            // from being dereferenced.
            if (small != knobs.end())
                knob.setTextValueSuffix (small->suffix);

            knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xff000000));
            break;
        }

        case Style::version:
            styleCaption (versionLabel, juce::String ("KORVA v") + korvaPluginVersion, makeMontserratBoldFont (16.0f));
            break;

        // Nothing to do here: the delay control is set up in bindDelayControl and the captions at
        // the end of the constructor.
        case Style::delay:
        case Style::caption:
            break;
    }
}

void ExtraControlsPanel::bindDelayControl (juce::AudioProcessorValueTreeState& state)
{
    // Looks the parameter up on every call, so a missing one reads as 0 ms and ignores writes. The
    // lambdas keep a reference to the state, which must outlive the delay control's use of them.
    const auto delayParameter = [&state]
    { return state.getParameter (ids::msDelayForPhase); };

    phaseDelayControl.getValueMs = [delayParameter]
    {
        auto* parameter = delayParameter();
        return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : 0.0f;
    };
    phaseDelayControl.setValueMs = [delayParameter] (float ms)
    {
        if (auto* parameter = delayParameter())
        {
            // Limits in milliseconds first: 7.5 becomes 6 and -1 becomes 0. The second limit holds
            // the normalised result within the 0 to 1 a host expects.
            const auto plain = juce::jlimit (0.0f, maximumDelayMs, ms);
            parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, parameter->convertTo0to1 (plain)));
        }
    };
    // Begin and end must come in pairs around the writes, so that the host records one drag as one
    // gesture.
    phaseDelayControl.beginGesture = [delayParameter]
    {
        if (auto* parameter = delayParameter())
            parameter->beginChangeGesture();
    };
    phaseDelayControl.endGesture = [delayParameter]
    {
        if (auto* parameter = delayParameter())
            parameter->endChangeGesture();
    };

    // Shows the parameter at once: the control's first tick reads it (quantised) without
    // writing anything back.
    phaseDelayControl.tick (clock());
    phaseDelayControl.repaint();
}

// The callbacks hold a bare pointer to the caption, and the last one also this panel, which is why
// the destructor clears them.
void ExtraControlsPanel::followDrags (InteractiveSlider& knob, SmallKnobTextOverlay& caption)
{
    auto* popup = &caption;

    knob.onDragStart = [popup]
    {
        popup->overlayState = SmallKnobTextOverlay::touched;
        popup->overlayMix = 1.0f;
        popup->overrideText = popup->getValueText();
        popup->repaint();
    };
    knob.onValueChange = [popup]
    {
        // Values can also change without a drag, for instance from host automation; those must not
        // bring up the caption.
        if (popup->overlayState != SmallKnobTextOverlay::touched)
            return;
        popup->overrideText = popup->getValueText();
        popup->repaint();
    };
    knob.onDragEnd = [this, popup]
    {
        if (popup->overlayState != SmallKnobTextOverlay::touched)
            return;
        // The caption stays fully shown and notes when the hold began; later ticks work from that
        // time.
        popup->overlayState = SmallKnobTextOverlay::holding;
        popup->holdStartTime = clock();
        popup->overrideText = popup->getValueText();
        popup->overlayMix = 1.0f;
        popup->repaint();
    };
}

ExtraControlsPanel::~ExtraControlsPanel()
{
    // Callbacks go first, so nothing the knobs do during the teardown below can reach a caption or
    // the clock.
    for (auto* knob : { &hpfKnob, &mixKnob, &lpfKnob })
    {
        knob->onDragStart = nullptr;
        knob->onDragEnd = nullptr;
        knob->onValueChange = nullptr;
    }

    // A value being typed into a knob is dropped, not committed, and the captions rest.
    if (isMessageThread())
    {
        for (auto* knob : { &hpfKnob, &mixKnob, &lpfKnob })
            knob->dismissOverlay();

        for (auto* popup : { &hpfValuePopup, &mixValuePopup, &lpfValuePopup })
        {
            popup->overlayState = SmallKnobTextOverlay::idle;
            popup->overlayMix = 0.0f;
            popup->repaint();
        }
    }
}

void ExtraControlsPanel::resized() { placeRows (rows()); }

// Takes the time from the caller; it should run on the same clock as the panel's own, because
// holdStartTime is stamped from that one.
void ExtraControlsPanel::tick (juce::uint32 now)
{
    for (auto* popup : { &hpfValuePopup, &mixValuePopup, &lpfValuePopup })
        popup->tick (now);

    phaseDelayControl.tick (now);
}
} // namespace korva::editor
