/*
 * Paints a toggle button from one of two pictures, with an optional caption on top. The toggle
 * state picks the picture, which falls back to the other one unless that is turned off; with no
 * picture at all, the button paints nothing.
 */
#include "ui/toolkit/ToggleImageButton.h"

#include "ui/toolkit/Typefaces.h"

ToggleImageButton::ToggleImageButton (const juce::String& name)
    : juce::Button (name)
{
    // A click flips the toggle state by itself, and painting reads both picture and caption from
    // that state.
    setClickingTogglesState (true);
    setWantsKeyboardFocus (false);
}

const juce::Image* ToggleImageButton::pictureForState() const
{
    const auto on = getToggleState();
    const auto& own = on ? imageOn : imageOff;
    if (own.isValid())
        return &own;

    if (noImageFallback)
        return nullptr;

    const auto& other = on ? imageOff : imageOn;
    return other.isValid() ? &other : nullptr;
}

void ToggleImageButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    if (drawOnlyWhileDown && ! shouldDrawButtonAsDown)
        return;

    // Without a picture for the state there is nothing to draw, caption included.
    const auto* picture = pictureForState();
    if (picture == nullptr)
        return;

    {
        // Confines the opacity and resampling settings to the picture, so the caption is drawn
        // without them.
        juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (shouldDrawButtonAsDown ? 0.85f : 1.0f);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

        const auto imageWidth = (float) picture->getWidth();
        const auto imageHeight = (float) picture->getHeight();
        juce::AffineTransform transform;

        if (imageWidth > 0.0f && imageHeight > 0.0f)
        {
            // Cover the whole button, centred, cropping what overflows.
            const auto scale = juce::jmax ((float) getWidth() / imageWidth, (float) getHeight() / imageHeight);
            // A 200 x 200 picture on a 100 x 50 button is scaled by 0.5 to 100 x 100 and moved up
            // by 25, losing a quarter at the top and bottom.
            transform = juce::AffineTransform::scale (scale)
                            .translated (((float) getWidth() - imageWidth * scale) / 2.0f,
                                         ((float) getHeight() - imageHeight * scale) / 2.0f);
        }

        g.drawImageTransformed (*picture, transform, false);
    }

    const auto& caption = getToggleState() ? textOn : textOff;
    if (caption.isNotEmpty())
    {
        g.setOpacity (1.0f);
        g.setColour (juce::Colours::white);
        g.setFont (makeMontserratFont (12.0f));
        g.drawText (caption, getLocalBounds(), juce::Justification::centred, false);
    }
}
