/*
 * Draws and animates the layers laid over the editor's picture: fading overlays, the glass panel
 * background and the hover shade of the logo button. Starting an animation records its start time
 * and starting strength; the strength then moves only when tick is called with the current
 * millisecond count, so the owner has to keep ticking. An overlay's tick interpolates the alpha
 * and, once a phase is complete, hands over to a finish method that picks what comes next. The
 * logo button eases hoverAmount in a similar way and leaves the drawing to its look-and-feel.
 */
#include "ui/toolkit/Overlays.h"

#include "ui/toolkit/GlassPanel.h"

namespace
{
/** Progress through a phase of the given length: 0..1, and 1 at once for a length of 0. */
float phaseProgress (juce::uint32 nowMs, juce::uint32 startMs, int lengthMs)
{
    if (lengthMs <= 0)
        return 1.0f;
    // Unsigned subtraction stays right when the counter wraps past its maximum. With start 1000,
    // length 300 and now 1150 the result is 0.5.
    return juce::jmin (1.0f, (float) (nowMs - startMs) / (float) lengthMs);
}
} // namespace

//==============================================================================
EphemeralOverlay::EphemeralOverlay()
{
    setInterceptsMouseClicks (false, false);
    setVisible (false);
    setAlpha (0.0f);
}

void EphemeralOverlay::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    // The glass style is given one radius for the whole shape, so a mix of round and square
    // corners goes to the path below. fillColour plays no part in this branch.
    if (useGlassPanel && cornerRadius > 0.0f && roundedCorners.all())
    {
        auto style = GlassPanelStyle::standard();
        style.cornerRadius = cornerRadius;
        paintGlassPanel (g, style, bounds);
        return;
    }

    g.setColour (fillColour);

    if (cornerRadius > 0.0f && roundedCorners.any())
    {
        juce::Path shape;
        shape.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                                   cornerRadius, cornerRadius,
                                   roundedCorners.topLeft, roundedCorners.topRight,
                                   roundedCorners.bottomLeft, roundedCorners.bottomRight);
        g.fillPath (shape);
    }
    else
    {
        g.fillRect (bounds);
    }
}

void EphemeralOverlay::start (FadeMode mode, int inMs, int outMs, float peak, int pulses, juce::uint32 nowMs)
{
    fadeMode = mode;
    fadeInMs = inMs;
    fadeOutMs = outMs;
    peakAlpha = peak;
    fadingOut = 0;
    pulsesLeft = pulses;
    phaseStartMs = nowMs;
    startAlpha = 0.0f;
    setAlpha (0.0f);
    setVisible (true);
    repaint();
}

void EphemeralOverlay::fadeOutAndHideNow (int outMs, juce::uint32 nowMs)
{
    fadeMode = fadeOutAndHide;
    fadeInMs = 1;
    fadeOutMs = outMs;
    peakAlpha = 0.0f;
    fadingOut = 1;
    pulsesLeft = 1;
    phaseStartMs = nowMs;
    // Reading the live alpha lets an interrupted animation go on from what shows: from 0.12 over
    // 300 ms it is at about 0.08 after 100 ms.
    startAlpha = getAlpha();
    setVisible (true);
    repaint();
}

void EphemeralOverlay::tick (juce::uint32 nowMs)
{
    // A hidden overlay that still shows some alpha is ticked down to nothing.
    if (! isVisible() && getAlpha() <= 0.001f)
        return;

    if (fadingOut == 1)
    {
        const auto t = phaseProgress (nowMs, phaseStartMs, fadeOutMs);
        setAlpha ((1.0f - t) * startAlpha);

        if (t >= 1.0f)
            finishFadeOut (nowMs);
    }
    else
    {
        const auto t = phaseProgress (nowMs, phaseStartMs, fadeInMs);
        setAlpha (startAlpha + (peakAlpha - startAlpha) * t);

        if (t >= 1.0f)
            finishFadeIn (nowMs);
    }

    repaint();
}

void EphemeralOverlay::finishFadeOut (juce::uint32 nowMs)
{
    if (fadeMode == fadeOutAndHide)
    {
        setAlpha (0.0f);
        setVisible (false);
    }
    else if (fadeMode == pulse)
    {
        // The count includes the pulse that has just ended, so 2 means one more run and 1 means
        // hide. A start with 0 pulses still flashes once.
        const auto pulsesBefore = pulsesLeft--;
        setAlpha (0.0f);

        if (pulsesBefore >= 2)
        {
            // The next pulse is timed from this tick, so a late tick delays it instead of cutting
            // its fade in short.
            phaseStartMs = nowMs;
            startAlpha = 0.0f;
            fadingOut = 0;
            setVisible (true);
        }
        else
        {
            setVisible (false);
        }
    }
}

void EphemeralOverlay::finishFadeIn (juce::uint32 nowMs)
{
    if (fadeMode == hold)
    {
        setAlpha (peakAlpha);
    }
    else if (fadeMode == pulse)
    {
        fadingOut = 1;
        phaseStartMs = nowMs;
        startAlpha = peakAlpha;
    }
    // fadeOutAndHide stays at its peak until the owner starts the fade out.
}

//==============================================================================
void InfoPanel::paint (juce::Graphics& g)
{
    paintGlassPanel (g, GlassPanelStyle::standard(), getLocalBounds().toFloat());
}

//==============================================================================
ZovrinPanelToggleHitboxButton::ZovrinPanelToggleHitboxButton()
{
    setName ("zovrinPanelToggleHitbox");
}

void ZovrinPanelToggleHitboxButton::startFade (float target)
{
    // Always restarted from where the shade is now, so quick in-and-out never jumps.
    fadeFrom = hoverAmount;
    fadeTarget = target;
    // The stamp has to come from the same counter as the time given to tick, since the two are
    // subtracted there.
    fadeStartMs = clock();
    fading = true;
}

void ZovrinPanelToggleHitboxButton::tick (juce::uint32 nowMs)
{
    if (! fading)
        return;

    const auto t = juce::jmin (1.0f, (float) (nowMs - fadeStartMs) / fadeMs);
    // Smoothstep easing, t²(3 - 2t), starts and ends gently: going from 0 to 1, the shade is at
    // 0.104 after 50 ms and at 0.5 after 125 ms.
    hoverAmount = fadeFrom + (fadeTarget - fadeFrom) * t * t * (3.0f - 2.0f * t);

    if (t >= 1.0f)
    {
        hoverAmount = fadeTarget;
        fading = false;
    }

    repaint();
}

void ZovrinPanelToggleHitboxButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e); // the button's state: over, not down
    startFade (1.0f);
}

void ZovrinPanelToggleHitboxButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e); // the button's state: neither over nor down
    startFade (0.0f);
}

void ZovrinPanelToggleHitboxButton::mouseDown (const juce::MouseEvent& e)
{
    juce::Button::mouseDown (e);
    startFade (1.0f);
}

void ZovrinPanelToggleHitboxButton::mouseUp (const juce::MouseEvent& e)
{
    juce::Button::mouseUp (e); // the shade keeps its target
}
