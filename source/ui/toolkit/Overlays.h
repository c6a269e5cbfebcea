#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/Clock.h"

/*  Small components that the editor lays over its picture, animated by the editor's
    timer through tick (now), now being the millisecond counter.
*/

/** A translucent shape that fades in and out by itself: a flash over a clicked
    control, the dimming layer of the bypassed pedal, the flash after a preset load.
    Its strength is the component's alpha. The owner starts an animation by writing the
    members (start does it): the mode, the two lengths, peakAlpha and (for pulses)
    pulsesLeft; then startAlpha = 0, fadingOut = 0, phaseStartMs = now, alpha 0, visible
    and in front. A hold ends when the owner writes fadingOut = 1, startAlpha = the
    current alpha and phaseStartMs = now, with mode fadeOutAndHide when the overlay is to
    go (fadeOutAndHideNow). */
class EphemeralOverlay : public juce::Component
{
public:
    enum FadeMode
    {
        pulse = 0,         // fade in, fade out, pulsesLeft times, then hide
        hold = 1,          // fade in and stay at the peak
        fadeOutAndHide = 2 // fade in and wait; hide after the owner's fade out
    };

    struct Corners
    {
        bool topLeft = true, topRight = true, bottomRight = true, bottomLeft = true;

        bool any() const { return topLeft || topRight || bottomRight || bottomLeft; }
        bool all() const { return topLeft && topRight && bottomRight && bottomLeft; }
    };

    EphemeralOverlay();

    int fadeMode = pulse;
    int fadeInMs = 50;
    int fadeOutMs = 300;
    float peakAlpha = 0.2f;
    float startAlpha = 0.0f; // alpha at the start of the current phase
    int fadingOut = 0;       // the current phase: 0 fading in, 1 fading out
    int pulsesLeft = 0;      // the current pulse included
    juce::uint32 phaseStartMs = 0;
    Corners roundedCorners;
    float cornerRadius = 12.0f;
    bool useGlassPanel = false;
    juce::Colour fillColour { 0x33ffffff };

    /** Starts an animation from nothing, as described above: a fade in from alpha 0 to
        peak over inMs, then on as the mode says (outMs being a pulse's fade out). The
        overlay shows at once; bringing it in front is the owner's. */
    void start (FadeMode mode, int inMs, int outMs, float peak, int pulses, juce::uint32 nowMs);

    /** Ends what shows: a fade out from the current alpha over outMs, then hidden. The
        peak drops to 0, so nothing shows again before the next start. */
    void fadeOutAndHideNow (int outMs, juce::uint32 nowMs);

    void tick (juce::uint32 nowMs);
    void paint (juce::Graphics&) override;

private:
    void finishFadeOut (juce::uint32 nowMs);
    void finishFadeIn (juce::uint32 nowMs);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EphemeralOverlay)
};

/** The glass background behind the information, extra-controls and tuning panels. */
class InfoPanel : public juce::Component
{
public:
    InfoPanel() = default;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoPanel)
};

/** The invisible button over the logo that opens and closes the information panel.
    While the mouse is over it a soft shade fades in; its look-and-feel draws the shade
    from hoverAmount and no text. */
class ZovrinPanelToggleHitboxButton : public juce::TextButton
{
public:
    ZovrinPanelToggleHitboxButton();

    float hoverAmount = 0.0f;
    float fadeFrom = 0.0f;
    float fadeTarget = 0.0f;
    juce::uint32 fadeStartMs = 0;
    bool fading = false;

    /** The clock that stamps the start of a fade; tests replace it. */
    zovrin::ui::MillisecondClock clock;

    static constexpr float fadeMs = 250.0f;

    void tick (juce::uint32 nowMs);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void startFade (float target);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZovrinPanelToggleHitboxButton)
};
