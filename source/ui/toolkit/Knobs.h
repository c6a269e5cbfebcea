#pragma once

#include "ui/toolkit/DragAnchor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The rotary knob of the editor (the main knobs and the small knobs). Shift gives a fine
    drag; the value text over the knob is drawn only where the owner forces it (the tuning
    knobs). The look-and-feel and the component property "knob_type" choose the looks. */
class InteractiveSlider : public juce::Slider,
                          private juce::AsyncUpdater
{
public:
    InteractiveSlider();
    ~InteractiveSlider() override;

    /** Releases a text-entry label over the knob, if one is attached, discarding its edit,
        and shows the value text again if it was hidden. The label itself is deleted on
        the next async update, since this may run from one of its own callbacks. */
    void dismissOverlay();

    /** A label attached over the knob as a child; nothing in the editor attaches one. */
    std::unique_ptr<juce::Label> textEntryLabel;

    float valueTextVisibility = 0.0f;
    bool valueTextForced = false; // drawn at full opacity whatever the visibility
    bool valueTextHidden = false;
    int dragPixelsNormal = 500;
    int dragPixelsFine = 4000;
    float valueTextHeight = 18.0f;

    bool isDismissalPending() const noexcept { return dismissalPending; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void handleAsyncUpdate() override;
    void showValueTextAgain();
    void paintValueText (juce::Graphics&);

    std::unique_ptr<juce::Label> retiredLabel;
    bool dismissalPending = false;
    SliderDragAnchor dragAnchor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InteractiveSlider)
};

/** The caption under a small knob: the knob's name when idle, its value while touched,
    and the value held for 1.5 s after a touch before it fades back to the name. The
    editor sets the state when a touch starts and ends; tick() runs the hold and fade. */
class SmallKnobTextOverlay : public juce::Component
{
public:
    SmallKnobTextOverlay();

    /** The text for the attached knob's value: "OFF", a frequency ending in "hz", or a
        percentage in percent mode. */
    juce::String getValueText() const;

    void tick (juce::uint32 now);

    void paint (juce::Graphics&) override;

    enum OverlayState
    {
        idle = 0,
        touched = 1,
        holding = 2,
        fadingBack = 3
    };

    juce::Slider* attachedKnob = nullptr; // not owned
    juce::String knobName;
    juce::String overrideText; // shown instead of the live value when set
    bool percentMode = false;
    int overlayState = idle;
    float overlayMix = 0.0f; // 0 shows the name, 1 the value
    juce::uint32 holdStartTime = 0;

private:
    static constexpr juce::uint32 holdMs = 1500;
    static constexpr float fadeMs = 250.0f;

    juce::uint32 fadeStartTime = 0;
    float fadeStartMix = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmallKnobTextOverlay)
};
