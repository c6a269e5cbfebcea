#pragma once

#include "ui/toolkit/Clock.h"
#include "ui/toolkit/DragAnchor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The input and output gain fader: a white thumb that grows while hovered, with a soft
    glow above and a shadow below, over a track that the background picture carries. The
    caption under it shows the name, or the value while the fader is touched and for 1.5 s
    after. The editor's timer drives the animations through tick(). */
class IOVerticalSlider : public juce::Slider
{
public:
    /** Gives the fader its thumb radius and track layout; set on the fader itself. */
    class IoInteractionLnf : public juce::LookAndFeel_V4
    {
    public:
        int getSliderThumbRadius (juce::Slider& slider) override;
        juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;
    };

    /** Where the fader's parts sit, for a fader of the given size and thumb size. The
        look-and-feel, the hit test and the painter all read it. */
    struct Geometry
    {
        int thumbInset = 0; // d: three quarters of the thumb size
        int top = 0;        // y of the track's top
        int trackHeight = 0;
        int columnX = 0; // left of the 60 px column the thumb runs in

        static constexpr int columnWidth = 60;

        int thumbRadius() const noexcept { return thumbInset + 2; }
        juce::Rectangle<int> trackBounds() const { return { columnX, top, columnWidth, trackHeight }; }
        /** The track extended by a thumb radius above and below: what reacts to the mouse. */
        juce::Rectangle<int> hitBand() const;
    };

    static Geometry computeGeometry (int width, int height, int thumbSize);

    explicit IOVerticalSlider (const juce::String& name);
    ~IOVerticalSlider() override;

    /** Advances the hover fade and the caption's hold and fades. */
    void tick (juce::uint32 now);

    Geometry getGeometry() const { return computeGeometry (getWidth(), getHeight(), thumbSize); }

    juce::String caption; // shown when idle ("IN", "OUT")
    int thumbSize = 16;
    int dragPixelsNormal = 500;
    int dragPixelsFine = 4000;

    float hoverAmount = 0.0f;
    bool showValueText = false;
    float valueTextAlpha = 1.0f;

    enum ValueDisplayState
    {
        idle = 0,
        touched = 1,
        holding = 2,
        fadingOut = 3,
        fadingIn = 4
    };
    int valueDisplayState = idle;

    zovrin::ui::MillisecondClock clock;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void enablementChanged() override;
    void paint (juce::Graphics&) override;

private:
    static constexpr float hoverFadeMs = 250.0f;
    static constexpr juce::uint32 valueHoldMs = 1499;
    static constexpr float captionFadeMs = 250.0f;

    void retargetHover (float target);
    void advanceHoverFade (juce::uint32 now);
    void useDragSensitivityFor (const juce::MouseEvent&);
    void showValue();

    float fadeStartValue = 0.0f;
    float fadeTarget = 0.0f;
    juce::uint32 fadeStartTime = 0;
    bool fading = false;
    bool pressed = false;
    juce::uint32 stateTime = 0;

    SliderDragAnchor dragAnchor;
    IoInteractionLnf interactionLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IOVerticalSlider)
};
