#pragma once

#include "ui/toolkit/Typefaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

/*  The editor's own looks. Each one overrides only the few drawing and metric calls it
    needs; everything else is the framework's V4 look. The fader's look lives with the
    fader (IOVerticalSlider::IoInteractionLnf, Faders.h).
*/

/** The editor-wide look: main knobs turn a pointer picture about the knob's centre (the
    knob body is part of the background picture), and fonts map to the embedded faces. */
class BraxLookAndFeel : public juce::LookAndFeel_V4
{
public:
    BraxLookAndFeel();

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider& slider) override;

    /** The knob pictures; a picture that failed to decode is null and the knob falls back
        to the framework's own drawing. */
    juce::Image odKnobImage;
    juce::Image whiteKnobImage;
};

/** The small white knobs, drawn as a disc with a dark dot. One process-wide instance,
    made when the plug-in is loaded: see getWhiteSmallKnobLookAndFeel. */
class ZovrinWhiteSmallKnobVectorLNF : public juce::LookAndFeel_V4
{
public:
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider& slider) override;
};

/** The one white small-knob look shared by every editor in the process. */
ZovrinWhiteSmallKnobVectorLNF& getWhiteSmallKnobLookAndFeel();

/** The invisible hit area over the logo: a rounded dark shade while hovered, no text. */
class ZovrinHitboxLNF : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

    /** The shade's strength for a button: the panel toggle hit area's own fade, else 1
        while hovered or pressed; nothing when no shade is to be drawn. */
    static std::optional<float> shadeStrength (const juce::Button& button, bool highlighted, bool down);
};

/** Call-out boxes that draw no frame, arrow or border: their content paints itself. */
class TransparentCalloutLookAndFeel : public ZovGlobalLNF
{
public:
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override {}
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override { return 0; }
};

/** The call-out look shared by all open editors: made by the first editor that asks,
    gone with the last one that holds it. */
std::shared_ptr<TransparentCalloutLookAndFeel> getSharedCalloutLookAndFeel();
