/*
 * Draws the rotary knobs and the shade behind buttons, chooses typefaces, and hands out looks that
 * several editors share. Both knob styles turn a position from 0 to 1 into an angle between the
 * given start and end; one rotates a picture by it, the other places a dot on a disc. The shared
 * looks differ in lifetime: the small knob look is one static object, while the callout look
 * exists only as long as somebody holds it.
 */
#include "ui/toolkit/LookAndFeels.h"

#include "ui/toolkit/Overlays.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
// Made by static initialisation when the plug-in is loaded, so that every editor's small
// knobs share it; the framework only keeps weak references to a component's look.
ZovrinWhiteSmallKnobVectorLNF whiteSmallKnobLookAndFeel;

// Guards the scaling as well as the drawing, since the picture's width and height are used as
// divisors.
bool isDrawable (const juce::Image& image)
{
    return image.isValid() && image.getWidth() > 0 && image.getHeight() > 0;
}
} // namespace

//==============================================================================
BraxLookAndFeel::BraxLookAndFeel()
{
    preloadEmbeddedTypefaces();
    // ImageCache keeps decoded pictures for reuse, so another look made while they are cached need
    // not decode them again.
    odKnobImage = juce::ImageCache::getFromMemory (BinaryData::TBV_PEDALS_OD_KNOB_png,
                                                   BinaryData::TBV_PEDALS_OD_KNOB_pngSize);
    whiteKnobImage = juce::ImageCache::getFromMemory (BinaryData::PEDALS_WHITE_KNOB_png,
                                                      BinaryData::PEDALS_WHITE_KNOB_pngSize);
}

// Tries the embedded faces first and falls back to Montserrat Medium, so a font with an unknown
// name does not reach the base class and its system fonts.
juce::Typeface::Ptr BraxLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    preloadEmbeddedTypefaces();

    if (auto typeface = resolveEmbeddedTypeface (font))
        return typeface;

    return getMontserratMediumTypeface();
}

void BraxLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                        juce::Slider& slider)
{
    // Nothing in the editor sets "knob_image" today; the white picture stays reachable.
    const auto wantsWhite = slider.getProperties()["knob_image"].toString() == "pedals_white";
    // A request for the white picture falls back to the other one if the white one did not load.
    // If the chosen picture cannot be drawn either, the stock JUCE knob is drawn below.
    const auto& image = (wantsWhite && whiteKnobImage.isValid()) ? whiteKnobImage : odKnobImage;

    if (! isDrawable (image))
    {
        juce::LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPos,
                                                rotaryStartAngle, rotaryEndAngle, slider);
        return;
    }

    const auto imageWidth = (float) image.getWidth();
    const auto imageHeight = (float) image.getHeight();
    // Position 0 gives the start angle, 1 the end angle and 0.5 the middle between them. Angles
    // are in radians, and at 0 the picture is not turned.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    // The smaller ratio fits the whole picture without distorting it: 100 x 100 px in an area of
    // 60 x 40 gives 0.4, so it is drawn 40 px wide with 10 px free on the left and right.
    const auto scale = juce::jmin ((float) width / imageWidth, (float) height / imageHeight);

    // Turn the picture about its own centre, then fit it centred into the knob's area, so
    // the pointer mark circles the knob's centre.
    const auto transform = juce::AffineTransform::rotation (angle, imageWidth / 2.0f, imageHeight / 2.0f)
                               .scaled (scale)
                               .translated ((float) x + ((float) width - imageWidth * scale) / 2.0f,
                                            (float) y + ((float) height - imageHeight * scale) / 2.0f);

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (image, transform, false);
}

//==============================================================================
void ZovrinWhiteSmallKnobVectorLNF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                      float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                                      juce::Slider&)
{
    static const juce::Colour discColour (0xFFE6E7E8);
    static const juce::Colour dotColour (0xFF2D2D2D);

    // The shorter side sets the disc's size, so it stays round and centred in an area that is not
    // square.
    const auto diameter = (float) juce::jmin (width, height);
    const auto radius = diameter / 2.0f;
    const juce::Point<float> centre ((float) x + (float) width / 2.0f, (float) y + (float) height / 2.0f);

    g.setColour (discColour);
    g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));

    // Measured from the middle of the sweep, so mid-range points straight up whatever the
    // start and end angles are.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle)
                       - (rotaryStartAngle + rotaryEndAngle) / 2.0f - 1.5707964f;
    // At mid-range the angle is a quarter turn below zero, so the cosine is 0 and the sine -1,
    // which is up because y grows downwards. For a radius of 20 the dot sits 12.5 px from the
    // centre with a radius of 2.5, well inside the disc.
    const auto dotCentre = centre + juce::Point<float> (std::cos (angle), std::sin (angle)) * (0.625f * radius);
    const auto dotRadius = 0.125f * radius;

    g.setColour (dotColour);
    g.fillEllipse (juce::Rectangle<float> (2.0f * dotRadius, 2.0f * dotRadius).withCentre (dotCentre));
}

// Hands out a reference to the single static object; callers share it and must not delete it.
ZovrinWhiteSmallKnobVectorLNF& getWhiteSmallKnobLookAndFeel()
{
    return whiteSmallKnobLookAndFeel;
}

//==============================================================================
std::optional<float> ZovrinHitboxLNF::shadeStrength (const juce::Button& button, bool highlighted, bool down)
{
    // The hit area fades its shade itself; its hover and press flags do not matter here.
    if (auto* hitbox = dynamic_cast<const ZovrinPanelToggleHitboxButton*> (&button))
    {
        const auto amount = hitbox->hoverAmount;
        // A fade that has all but ended counts as no shade, so the background is then not drawn at
        // all.
        if (amount > 0.001f)
            return amount;
        return std::nullopt;
    }

    // Other buttons have no fade of their own: they get the full shade while hovered or pressed
    // and none otherwise.
    if (highlighted || down)
        return 1.0f;

    return std::nullopt;
}

void ZovrinHitboxLNF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    static const juce::Colour shadeColour (0xFF1C1C1C);

    const auto strength = shadeStrength (button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    if (! strength.has_value())
        return;

    // Full strength gives an alpha of 0.8, and a hover fade at one half gives 0.4.
    g.setColour (shadeColour.withAlpha (0.8f * *strength));
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 12.0f);
}

//==============================================================================
std::shared_ptr<TransparentCalloutLookAndFeel> getSharedCalloutLookAndFeel()
{
    static juce::SpinLock lock;
    // The weak pointer does not keep the look alive: it goes when its last holder lets go, and the
    // next call makes a new one. Callers must keep the returned pointer for as long as a component
    // uses the look.
    static std::weak_ptr<TransparentCalloutLookAndFeel> shared;

    // Held over both the check and the creation, so two callers at once cannot each make a look.
    const juce::SpinLock::ScopedLockType scope (lock);

    // Taking a strong pointer before the test keeps the object from disappearing between the test
    // and the return.
    auto look = shared.lock();
    if (look == nullptr)
    {
        look = std::make_shared<TransparentCalloutLookAndFeel>();
        shared = look;
    }
    return look;
}
