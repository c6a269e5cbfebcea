/*
 * Runs the button's hover fade, mouse handling and drawing. Mouse events hand a target of 0 or 1
 * to setHoverTarget, which records where the fade starts and when; timerCallback then moves
 * hoverAmount along that line and repaints, and paintButton turns the amount into a blended fill
 * or a ring. The style fields are public and read afresh at each repaint, so a change shows only
 * once something repaints the button. A context click in mouseDown leaves a flag for the mouse-up
 * that follows it.
 */
#include "ui/toolkit/BarButton.h"

namespace
{
namespace palette
{
const juce::Colour greyLightText { 0xfff2f0e9 };
const juce::Colour greyDarkText { 0xff1c1c1c };
const juce::Colour greyBackground { 0xff4c4c4c };
const juce::Colour greyRestBackground { 0xff383838 };
const juce::Colour filledDefault { 0xff2d2d2d };
const juce::Colour white { 0xffffffff };
const juce::Colour black { 0xff000000 };
const juce::Colour accent { 0xffd368ac };
const juce::Colour accentHover { 0xffdc91c2 };
} // namespace palette

// Picks black or white contrast text and the filled style's hover colour. White scores 1.0;
// palette::filledDefault, with each channel at 45/255, scores about 0.18 and counts as dark.
bool isBright (juce::Colour colour)
{
    // sqrt (0.241 r² + 0.691 g² + 0.068 b²), the channels taken as 0..1
    return colour.getPerceivedBrightness() > 0.65f;
}

struct ButtonColours
{
    juce::Colour fill, text;
};
} // namespace

BarButton::BarButton (const juce::String& buttonText, const juce::Font& fontToUse)
    : juce::Button (buttonText), font (fontToUse)
{
}

BarButton::~BarButton()
{
    // Timer is a base class, so its own destructor runs after the clock and the other members are
    // gone; stopping here ends the callbacks first.
    stopTimer();
}

bool BarButton::isMenuHoverLocked() const
{
    // A property that was never set reads as false, so a button is unlocked by default.
    return static_cast<bool> (getProperties()["menuHoverLock"]);
}

bool BarButton::hasShortcutRole() const
{
    return getProperties()["role"].toString().equalsIgnoreCase ("shortcut");
}

//==============================================================================
void BarButton::setHoverTarget (float target)
{
    if (isMenuHoverLocked())
        target = 1.0f;

    // Starting from the present amount keeps a reversal smooth: a fade turned round at 0.4 runs
    // from 0.4 to 0, and takes the full 250 ms for it.
    hoverFrom = hoverAmount;
    hoverTo = juce::jlimit (0.0f, 1.0f, target);
    hoverStartMs = clock();
    hoverAnimating = true;
    startTimer (hoverTimerIntervalMs);
}

void BarButton::timerCallback()
{
    // A hidden button cannot show the fade; it keeps the amount it has reached.
    if (! isShowing())
    {
        stopTimer();
        hoverAnimating = false;
        return;
    }

    // The unsigned subtraction stays right when the millisecond counter wraps. After 125 ms
    // progress is 0.5, so a fade from 0.4 to 0 stands at 0.2.
    const auto elapsed = (float) (clock() - hoverStartMs);
    const auto progress = juce::jmin (1.0f, elapsed / hoverFadeMs);
    hoverAmount = hoverFrom + (hoverTo - hoverFrom) * progress;

    if (progress >= 1.0f)
    {
        // Lands on the target itself rather than on a rounded sum close to it.
        hoverAmount = hoverTo;
        hoverAnimating = false;
        stopTimer();
    }

    repaint();
}

//==============================================================================
void BarButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    setHoverTarget (1.0f);
}

void BarButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);

    // Under the lock, setHoverTarget would only aim at 1 again and restart the timer.
    if (! isMenuHoverLocked())
        setHoverTarget (0.0f);
}

void BarButton::mouseDown (const juce::MouseEvent& e)
{
    setHoverTarget (1.0f);

    // A popup-menu click is the owner's: no press state, and its mouse-up must not click.
    if (e.mods.isPopupMenu())
    {
        // Set before the owner's callback, so that no member is touched after it returns.
        swallowNextMouseUp = true;

        if (onContextMenu)
            onContextMenu (e);

        return;
    }

    // Clears a flag left by a context click whose mouse-up never arrived; it would otherwise
    // swallow this click.
    swallowNextMouseUp = false;
    juce::Button::mouseDown (e);
}

void BarButton::mouseUp (const juce::MouseEvent& e)
{
    if (swallowNextMouseUp)
    {
        swallowNextMouseUp = false;
        return;
    }

    juce::Button::mouseUp (e);
}

bool BarButton::keyPressed (const juce::KeyPress&)
{
    // Keys belong to the parents (a dialog's host handles Return and Escape itself).
    return false;
}

//==============================================================================
juce::Path BarButton::makeShape (juce::Rectangle<float> area, float radius) const
{
    juce::Path shape;
    const auto anyCornerRounded = roundTopLeft || roundTopRight || roundBottomRight || roundBottomLeft;

    // The member decides, not the radius argument, which the strokes pass in reduced. Note that
    // addRoundedRectangle takes the bottom-left flag before the bottom-right one, unlike the order
    // of the members.
    if (cornerRadius <= 0.0f || ! anyCornerRounded)
        shape.addRectangle (area);
    else
        shape.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                   radius, radius,
                                   roundTopLeft, roundTopRight, roundBottomLeft, roundBottomRight);
    return shape;
}

void BarButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto hover = juce::jlimit (0.0f, 1.0f, hoverAmount);

    ButtonColours colours;

    if (! filledStyle)
    {
        const auto enabled = isEnabled();
        const auto effectiveHover = enabled ? hover : 0.0f;

        // Each channel goes from 56 to 76, so a hover of 0.5 gives about 66. Without blending the
        // fill stays constant and the hover shows as the ring drawn last.
        colours.fill = hoverBlendsBackground
                           ? palette::greyRestBackground.interpolatedWith (palette::greyBackground, effectiveHover)
                           : palette::greyBackground;

        if (! enabled)
            colours.text = palette::greyDarkText;
        else if (lightText || getToggleState() || showAsOn)
            colours.text = palette::greyLightText;
        else
            colours.text = palette::greyDarkText;
    }
    else
    {
        const auto restFill = useCustomColours ? customFillColour : palette::filledDefault;
        const auto baseText = useCustomColours ? customTextColour : palette::white;
        // A fill that already is the accent would show no change when fading towards the accent,
        // so the shortcut toggle fades to the lighter accentHover instead.
        const auto shortcutAccent = accentHover && hasShortcutRole() && restFill == palette::accent;

        juce::Colour hoverColour;
        if (shortcutAccent)
            hoverColour = palette::accentHover;
        else if (accentHover)
            hoverColour = palette::accent;
        else
            hoverColour = isBright (restFill) ? palette::white : palette::greyBackground;

        colours.fill = restFill.interpolatedWith (hoverColour, hover);

        // accentHover scores about 0.67, just above the limit in isBright, so contrast text would
        // flip to black during the shortcut toggle's fade; that case keeps baseText.
        if (lightText)
            colours.text = palette::white;
        else if (contrastText && ! shortcutAccent)
            colours.text = isBright (colours.fill) ? palette::black : palette::white;
        else
            colours.text = baseText;
    }

    g.setColour (colours.fill);
    g.fillPath (makeShape ({ 0.0f, 0.0f, w, h }, cornerRadius));

    const auto inset = (float) textInset;
    // The inset is taken from both sides: 100 wide with an inset of 10 leaves 80. At 15 wide
    // nothing is left and the text is skipped.
    const auto textWidth = juce::jmax (0.0f, juce::jmax (0.0f, w - inset) - inset);
    if (textWidth > 0.0f)
    {
        g.setColour (colours.text);
        g.setFont (font);
        g.drawText (getButtonText(), juce::Rectangle<float> (inset, 0.0f, textWidth, h), textJustification, true);
    }

    if (drawOutline)
    {
        g.setColour (palette::greyDarkText);
        // A stroke is centred on its path, so a 2 px line needs a path 1 px inside the edge to
        // stay within the button. The radius shrinks by the same 1 px to follow the fill's corner.
        g.strokePath (makeShape ({ 1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f) },
                                 juce::jmax (0.0f, cornerRadius - 1.0f)),
                      juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    if (! filledStyle && ! hoverBlendsBackground && hoverAmount > 0.001f && hoverRing)
    {
        auto ring = palette::white;
        if (contrastText && isBright (colours.fill))
            ring = palette::black;

        // This reads the unclamped amount, so anything from 1 up is pinned to 255 before the cast
        // to 8 bits could wrap it; 0.2 gives 51.
        const auto alpha = hoverAmount >= 1.0f ? 255 : juce::roundToInt (hoverAmount * 255.0f);
        g.setColour (ring.withAlpha ((juce::uint8) alpha));
        g.strokePath (makeShape ({ 0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f) },
                                 juce::jmax (0.0f, cornerRadius - 0.5f)),
                      juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}
