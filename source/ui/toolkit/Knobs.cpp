/*
 * Runs a rotary knob's drag, its centred value text and the release of a label laid over it, and
 * separately a caption that crossfades between a name and a value. The knob passes mouse events
 * through a drag anchor before the base slider sees them. Releasing the label moves it to a second
 * owner and leaves the deletion to an async update. The caption keeps no timer: its owner sets the
 * state and start time, tick() moves it from holding through the fade to idle, and paint() reads
 * the resulting mix.
 */
#include "ui/toolkit/Knobs.h"

#include "ui/toolkit/Typefaces.h"
#include "ui/toolkit/ValueText.h"

//==============================================================================
InteractiveSlider::InteractiveSlider()
{
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

InteractiveSlider::~InteractiveSlider()
{
    // Cancelled first, so no update is pending when the AsyncUpdater base is destroyed. The labels
    // are then detached while the knob is still a whole component.
    cancelPendingUpdate();

    for (auto* label : { textEntryLabel.get(), retiredLabel.get() })
        if (label != nullptr)
            removeChildComponent (label);

    textEntryLabel.reset();
    retiredLabel.reset();
}

void InteractiveSlider::mouseDown (const juce::MouseEvent& e)
{
    dragAnchor.press (*this, e);
    juce::Slider::mouseDown (e);
}

// The sensitivity is the number of pixels for the full range, so a larger number is finer: 4000
// against 500 makes the same movement count for an eighth.
void InteractiveSlider::mouseDrag (const juce::MouseEvent& e)
{
    // Chosen on every event, so Shift pressed or released mid-drag changes the rate from
    // there on; the anchor keeps the value moving on from where it is when it does.
    setMouseDragSensitivity (e.mods.isShiftDown() ? dragPixelsFine : dragPixelsNormal);

    if (isEnabled())
        juce::Slider::mouseDrag (dragAnchor.drag (*this, e));
}

void InteractiveSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Runs for a disabled knob as well; just the slider's own double-click handling depends on the
    // enabled state.
    dismissOverlay();

    if (isEnabled())
        juce::Slider::mouseDoubleClick (e);
}

void InteractiveSlider::showValueTextAgain()
{
    valueTextHidden = false;
    valueTextVisibility = 1.0f;
    repaint();
}

void InteractiveSlider::dismissOverlay()
{
    // The label has already moved to retiredLabel and waits for its deletion, so a repeated call
    // just restores the text.
    if (dismissalPending)
    {
        showValueTextAgain();
        return;
    }

    if (textEntryLabel != nullptr)
    {
        // The callback is cleared before the editor closes, so closing it cannot report a text
        // change to the owner. Passing true discards what was typed.
        textEntryLabel->onTextChange = nullptr;
        textEntryLabel->hideEditor (true);
        textEntryLabel->setEditable (false, false, false);
        showValueTextAgain();

        // The label may be the one calling us: it goes on the next async update.
        dismissalPending = true;
        if (retiredLabel != nullptr)
            removeChildComponent (retiredLabel.get());
        // Ownership moves but the label stays a child of the knob, alive until handleAsyncUpdate()
        // removes it.
        retiredLabel = std::move (textEntryLabel);
        triggerAsyncUpdate();
        return;
    }

    if (valueTextHidden)
        showValueTextAgain();
}

void InteractiveSlider::handleAsyncUpdate()
{
    dismissalPending = false;

    if (retiredLabel != nullptr)
    {
        removeChildComponent (retiredLabel.get());
        retiredLabel.reset();
    }
}

void InteractiveSlider::paint (juce::Graphics& g)
{
    juce::Slider::paint (g);
    paintValueText (g);
}

void InteractiveSlider::paintValueText (juce::Graphics& g)
{
    // Forcing overrides the visibility, but valueTextHidden overrides both.
    const auto opacity = valueTextForced ? 1.0f : valueTextVisibility;
    if (valueTextHidden || opacity <= 0.0f)
        return;

    const auto colour = findColour (juce::Slider::textBoxTextColourId);
    // The opacity scales the colour's own alpha: 200 at half opacity gives 100. The cap matters
    // because the visibility is a public field that may exceed 1.
    const auto alpha = juce::jmin (255, juce::roundToInt ((float) colour.getAlpha() * opacity));

    const auto knobType = getProperties()["knob_type"].toString();
    const auto font = (knobType == "black" || knobType == "white") ? makeMontserratFont (valueTextHeight)
                                                                   : makeJostFont (valueTextHeight);

    juce::GlyphArrangement glyphs;
    // The huge line width keeps the text from being shortened. It is laid out at the origin and
    // moved into place when drawn.
    glyphs.addCurtailedLineOfText (font, stripNegativeZero (getTextFromValue (getValue())), 0.0f, 0.0f, 1.0e10f, false);

    const auto box = glyphs.getBoundingBox (0, -1, true);
    if (box.getWidth() <= 0.0f || box.getHeight() <= 0.0f)
        return;

    // Centre the text's own box on the knob, not its baseline.
    g.setColour (colour.withAlpha ((juce::uint8) alpha));
    glyphs.draw (g, juce::AffineTransform::translation ((float) getWidth() / 2.0f - box.getCentreX(),
                                                        (float) getHeight() / 2.0f - box.getCentreY()));
}

//==============================================================================
SmallKnobTextOverlay::SmallKnobTextOverlay()
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
}

// Percent mode is tested first, so 79.6 reads "80%" there even if the knob has a text function.
// Otherwise the function's "off" becomes "OFF", "120 Hz" stays as it is and "120" becomes "120hz".
// Without a function, 79.6 reads "80hz".
juce::String SmallKnobTextOverlay::getValueText() const
{
    if (attachedKnob == nullptr)
        return {};

    const auto value = attachedKnob->getValue();
    const auto rounded = juce::roundToInt (value);

    if (percentMode)
        return juce::String (rounded) + "%";

    if (attachedKnob->textFromValueFunction != nullptr)
    {
        const auto text = attachedKnob->textFromValueFunction (value).trim();

        if (text.equalsIgnoreCase ("off"))
            return "OFF";
        if (text.endsWithIgnoreCase ("hz"))
            return text;
        return text + "hz";
    }

    return juce::String (rounded) + "hz";
}

// Acts only while holding or fading back; the idle and touched states stay until the owner changes
// them. Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps.
void SmallKnobTextOverlay::tick (juce::uint32 now)
{
    if (overlayState == holding)
    {
        if (now - holdStartTime >= holdMs)
        {
            overlayState = fadingBack;
            fadeStartTime = now;
            // The fade starts from the present mix, so a caption caught at 0.6 does not jump to 1
            // first; halfway through, at 125 ms, it stands at 0.3.
            fadeStartMix = overlayMix;
        }
    }
    else if (overlayState == fadingBack)
    {
        const auto t = juce::jmin (1.0f, (float) (now - fadeStartTime) / fadeMs);
        overlayMix = fadeStartMix * (1.0f - t);

        if (t >= 1.0f)
        {
            overlayState = idle;
            overlayMix = 0.0f;
        }
        repaint();
    }
}

void SmallKnobTextOverlay::paint (juce::Graphics& g)
{
    preloadEmbeddedTypefaces();
    g.setColour (juce::Colours::white);
    g.setFont (makeMontserratFont (16.0f));

    const auto drawWithOpacity = [&] (const juce::String& text, float opacity)
    {
        if (opacity <= 0.001f)
            return;

        juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (opacity);
        g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
    };

    // The two opacities add up to 1: a mix of 0.3 draws the name at 0.7 and the value at 0.3.
    drawWithOpacity (knobName, juce::jlimit (0.0f, 1.0f, 1.0f - overlayMix));
    drawWithOpacity (overrideText.isNotEmpty() ? overrideText : getValueText(),
                     juce::jlimit (0.0f, 1.0f, overlayMix));
}
