/*
 * Draws a vertical fader over a track that belongs to the background picture, and animates its
 * thumb and the text below. Layout, hit testing and painting all work from one Geometry. The mouse
 * handlers set targets and states, and tick moves them on: the hover amount widens the thumb,
 * while the text passes through touched, holding, fadingOut, fadingIn and idle. The value itself
 * is dragged by juce::Slider, on positions that dragAnchor adjusts. Without regular calls to tick
 * the fades stand still.
 */
#include "ui/toolkit/Faders.h"

#include "ui/toolkit/Typefaces.h"
#include "ui/toolkit/ValueText.h"

namespace
{
// The caption area under the track: 60 px, of which a fader shorter than that keeps what
// it has.
constexpr int captionReserve = 60;

float smoothstep (float t)
{
    return t * t * (3.0f - 2.0f * t);
}

// now must not lie before start: the unsigned difference would become huge and the fade would
// count as finished. A wrap of the counter itself between the two does no harm.
float fadeProgress (juce::uint32 now, juce::uint32 start, float lengthMs)
{
    return juce::jmin (1.0f, (float) (now - start) / lengthMs);
}
} // namespace

//==============================================================================
juce::Rectangle<int> IOVerticalSlider::Geometry::hitBand() const
{
    const auto bandTop = top - thumbRadius();
    const auto bandHeight = juce::jmax (0, trackHeight + 2 * thumbInset + 4);
    return { columnX, bandTop, columnWidth, bandHeight };
}

// Takes each part out of what is left, so a small height gives a track of 0 and not a negative
// one. For height 300 and thumbSize 20 the inset is 15, the caption leaves 240, the top is 33 and
// the track is 207 - 36 = 171 high, ending at 204. At height 50 the caption takes everything, and
// top and track are both 0.
IOVerticalSlider::Geometry IOVerticalSlider::computeGeometry (int width, int height, int thumbSize)
{
    Geometry geometry;
    geometry.thumbInset = juce::jmax (0, juce::roundToInt (0.75 * thumbSize));

    const auto d = geometry.thumbInset;
    const auto available = height - juce::jmin (height, captionReserve);
    geometry.top = juce::jmin (d + 18, available);

    const auto rest = available - geometry.top;
    geometry.trackHeight = rest - juce::jmin (rest, juce::jmax (thumbSize, d + 2) + 16);

    // Integer division toward zero, as the layout has always placed the column.
    geometry.columnX = (width - Geometry::columnWidth) / 2;
    return geometry;
}

//==============================================================================
int IOVerticalSlider::IoInteractionLnf::getSliderThumbRadius (juce::Slider& slider)
{
    if (auto* fader = dynamic_cast<IOVerticalSlider*> (&slider))
        return fader->getGeometry().thumbRadius();

    return juce::LookAndFeel_V4::getSliderThumbRadius (slider);
}

juce::Slider::SliderLayout IOVerticalSlider::IoInteractionLnf::getSliderLayout (juce::Slider& slider)
{
    juce::Slider::SliderLayout layout;

    // Gives juce::Slider the fader's own track instead of its full bounds, caption included. The
    // text box bounds stay empty, since the fader has no text box.
    if (auto* fader = dynamic_cast<IOVerticalSlider*> (&slider))
        layout.sliderBounds = fader->getGeometry().trackBounds();
    else
        layout.sliderBounds = slider.getLocalBounds();

    return layout;
}

//==============================================================================
IOVerticalSlider::IOVerticalSlider (const juce::String& name)
    : caption (name)
{
    setLookAndFeel (&interactionLookAndFeel);
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setMouseDragSensitivity (dragPixelsNormal);
    // A drag moves the value from where it was, not to where the mouse is.
    setSliderSnapsToMousePosition (false);
    onValueChange = [this]
    { repaint(); };
}

IOVerticalSlider::~IOVerticalSlider()
{
    // Detached here because JUCE requires that no component still uses a look and feel when that
    // is destroyed.
    setLookAndFeel (nullptr);
}

//==============================================================================
void IOVerticalSlider::advanceHoverFade (juce::uint32 now)
{
    const auto t = fadeProgress (now, fadeStartTime, hoverFadeMs);
    hoverAmount = fadeStartValue + (fadeTarget - fadeStartValue) * smoothstep (t);
    fading = t < 1.0f;
}

void IOVerticalSlider::retargetHover (float target)
{
    // A press on a fader already hovered asks for the same target again; returning lets a running
    // fade go on instead of restarting it.
    if (target == fadeTarget)
        return;

    const auto now = clock();

    // A fade that changes direction starts from where the running one has got to.
    if (fading)
    {
        advanceHoverFade (now);
        repaint();
    }

    fadeStartValue = hoverAmount;
    fadeTarget = target;
    fadeStartTime = now;
    fading = true;
}

void IOVerticalSlider::useDragSensitivityFor (const juce::MouseEvent& e)
{
    setMouseDragSensitivity (e.mods.isShiftDown() ? dragPixelsFine : dragPixelsNormal);
}

void IOVerticalSlider::showValue()
{
    // One alpha serves both the value and the caption, so a touch during a caption fade must also
    // bring it back to 1.
    showValueText = true;
    valueTextAlpha = 1.0f;
    valueDisplayState = touched;
}

void IOVerticalSlider::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    retargetHover (isEnabled() ? 1.0f : 0.0f);
}

void IOVerticalSlider::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    // During a press the thumb stays enlarged when the mouse leaves; mouseUp then checks where the
    // mouse is.
    if (! pressed)
        retargetHover (0.0f);
}

void IOVerticalSlider::mouseDown (const juce::MouseEvent& e)
{
    pressed = true;
    retargetHover (isEnabled() ? 1.0f : 0.0f);
    // The order matters: dragAnchor.press records the sensitivity and the value, so the rate must
    // be set before it, and juce::Slider must not have handled the press yet.
    useDragSensitivityFor (e);
    dragAnchor.press (*this, e);
    juce::Slider::mouseDown (e);
    showValue();
    repaint();
}

void IOVerticalSlider::mouseDrag (const juce::MouseEvent& e)
{
    // Shift pressed or released mid-drag changes the rate from there on, without a jump.
    useDragSensitivityFor (e);
    if (isEnabled())
        juce::Slider::mouseDrag (dragAnchor.drag (*this, e));
    showValue();
    repaint();
}

void IOVerticalSlider::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);
    pressed = false;
    retargetHover (isMouseOver (true) && isEnabled() ? 1.0f : 0.0f);
    // The hold counts from the release; until then the state is touched, which tick leaves alone.
    valueDisplayState = holding;
    stateTime = clock();
}

void IOVerticalSlider::enablementChanged()
{
    juce::Slider::enablementChanged();
    if (! isEnabled())
    {
        pressed = false;
        retargetHover (0.0f);
    }
}

bool IOVerticalSlider::hitTest (int x, int y)
{
    // Only the track and a thumb radius around it: the caption does not react.
    return getGeometry().hitBand().contains (x, y);
}

//==============================================================================
void IOVerticalSlider::tick (juce::uint32 now)
{
    if (fading)
    {
        advanceHoverFade (now);
        repaint();
    }

    // Each timed stage starts at the tick that ended the one before, so late ticks lengthen the
    // sequence but skip no stage. A press at any point returns it to touched.
    switch (valueDisplayState)
    {
        case holding:
            if (now - stateTime > valueHoldMs)
            {
                valueDisplayState = fadingOut;
                stateTime = now;
            }
            break;

        case fadingOut:
        {
            const auto t = fadeProgress (now, stateTime, captionFadeMs);
            valueTextAlpha = 1.0f - t;
            if (t >= 1.0f)
            {
                // The text is swapped at alpha 0, so the change cannot be seen.
                showValueText = false;
                valueDisplayState = fadingIn;
                stateTime = now;
            }
            repaint();
            break;
        }

        case fadingIn:
        {
            const auto t = fadeProgress (now, stateTime, captionFadeMs);
            valueTextAlpha = t;
            repaint();
            if (t >= 1.0f)
                valueDisplayState = idle;
            break;
        }

        default:
            break;
    }
}

//==============================================================================
void IOVerticalSlider::paint (juce::Graphics& g)
{
    // The track itself is part of the background picture.
    const auto width = getWidth();
    const auto height = getHeight();
    const auto geometry = getGeometry();

    const auto minimum = getMinimum();
    const auto maximum = getMaximum();
    // An empty range puts the thumb at the bottom and avoids a division by zero.
    const auto proportion = maximum > minimum
                                ? (float) juce::jlimit (0.0, 1.0, (getValue() - minimum) / (maximum - minimum))
                                : 0.0f;

    const auto thumbDiameter = 1.5f * (float) thumbSize + 8.0f * hoverAmount;
    const auto centreX = (float) geometry.columnX + 30.0f;
    const auto trackBottom = (float) (geometry.top + geometry.trackHeight);
    // The centre does not depend on the hover, so the thumb grows evenly around it: with thumbSize
    // 20 and a track from 33 to 204, half way up is 118.5, and the thumb's top goes from 103.5 to
    // 99.5 at full hover.
    const auto thumbTop = trackBottom - proportion * (float) geometry.trackHeight - thumbDiameter / 2.0f;
    const auto centreY = juce::roundToInt (thumbTop + thumbDiameter / 2.0f);
    const auto shadowHeight = 0.45f * thumbDiameter;
    const auto shadowWidth = 1.35f * thumbDiameter;
    const auto shadowX = centreX - 0.675f * thumbDiameter;

    {
        // A faint glow above the thumb.
        juce::Graphics::ScopedSaveState state (g);
        // The clips at the thumb's centre keep the glow in the upper half and the shadow in the
        // lower; the thumb is painted after both and covers their inner parts.
        g.reduceClipRegion (0, 0, width, centreY);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x0D000000), centreX, thumbTop + 0.2f * shadowHeight,
                                                 juce::Colours::transparentBlack, centreX, thumbTop - 0.8f * shadowHeight,
                                                 false));
        g.fillEllipse (shadowX, thumbTop - 0.8f * shadowHeight, shadowWidth, shadowHeight);
    }

    {
        // The shadow below it.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (0, centreY, width, height - centreY);
        const auto shadowTop = thumbTop + thumbDiameter - 0.2f * shadowHeight;
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x66000000), centreX, shadowTop,
                                                 juce::Colours::transparentBlack, centreX, shadowTop + shadowHeight,
                                                 false));
        g.fillEllipse (shadowX, shadowTop, shadowWidth, shadowHeight);
    }

    g.setColour (juce::Colours::white);
    g.fillEllipse (centreX - thumbDiameter / 2.0f, thumbTop, thumbDiameter, thumbDiameter);

    const auto text = showValueText ? stripNegativeZero (getTextFromValue (getValue())) : caption;
    const auto reserve = juce::jmin (height, captionReserve);
    // Placed from the bottom edge: with height 300 and thumbSize 20 it starts at 300 - 80 - 16 =
    // 204, where the track ends, and the text is centred at 234.
    const juce::Rectangle<int> captionArea ((width - 80) / 2,
                                            height - ((captionReserve - reserve) / 2 + reserve + thumbSize) - 16,
                                            80, 60);

    g.setFont (makeMontserratFont (18.0f));
    g.setColour (juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, valueTextAlpha)));
    g.drawText (text, captionArea, juce::Justification::centred, false);
}
