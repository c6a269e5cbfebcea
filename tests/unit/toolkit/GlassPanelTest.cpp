// The glass panel painter and its process-wide shadow cache, rendered into images.

#include <gtest/gtest.h>

#include "support/TestHelpers.h"
#include "ui/toolkit/GlassPanel.h"
#include "ui/toolkit/StackBlur.h"

namespace
{
/** A style that draws nothing; cases switch on the part they look at. */
GlassPanelStyle invisibleStyle()
{
    GlassPanelStyle style;
    // Only the geometry is set here. Colours and shadows keep their defaults, so a case that
    // samples or counts pixels sees just the part it switched on.
    style.cornerRadius = 12.0f;
    style.outlineThickness = 1.0f;
    return style;
}

// juce::Image is a shared handle, so taking it by value does not copy the pixels: the panel lands
// in the caller's image too. A caller that needs the original afterwards must pass createCopy().
juce::Image paintOnto (juce::Image image, const GlassPanelStyle& style, juce::Rectangle<float> bounds)
{
    juce::Graphics g (image);
    paintGlassPanel (g, style, bounds);
    return image;
}

juce::Image blankImage (int width, int height)
{
    // The last argument clears the pixels. Without it the alpha values would be undefined, and the
    // cases that expect 0 could fail at random.
    return juce::Image (juce::Image::ARGB, width, height, true);
}

juce::Image patternedImage (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, false);
    // Red and green wrap at 256 (x = 37 gives 259, stored as 3), so neighbouring pixels differ and
    // a small change shows up. Full alpha lets every colour come back from the premultiplied store
    // exactly as it was set.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 7), (juce::uint8) (y * 5), (juce::uint8) 0x80, (juce::uint8) 0xff));
    return image;
}

int countDrawnPixels (const juce::Image& image)
{
    int drawn = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            drawn += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    return drawn;
}
} // namespace

//==============================================================================
TEST (GlassPanelCache, RadiiThatAgreeToAHundredthShareAnImage)
{
    const auto colour = juce::Colours::black.withAlpha ((juce::uint8) 0x40);
    // The cache lives as long as the process and other cases fill it too, so the test compares
    // with the count found here and not with a fixed number.
    const auto before = getCachedShadowImageCount();

    // Radii are matched after rounding to hundredths: 12.001 and 12.004 both become 12.00, while
    // 12.006 becomes 12.01. Three requests therefore add two entries. The reference is held while
    // later requests add images, so entries must stay where they are as the cache grows.
    const auto& first = getCachedShadowImage (31, 17, colour, 10, 12.001f);
    const auto& second = getCachedShadowImage (31, 17, colour, 10, 12.004f);
    const auto& third = getCachedShadowImage (31, 17, colour, 10, 12.006f);

    EXPECT_EQ (&first, &second);
    EXPECT_NE (&first, &third);
    EXPECT_EQ (getCachedShadowImageCount(), before + 2);
}

TEST (GlassPanelCache, TwoRequestsReturnTheSameImage)
{
    const auto colour = juce::Colours::black.withAlpha ((juce::uint8) 0x7a);
    const auto& first = getCachedShadowImage (256, 304, colour, 52, 12.0f);
    const auto& second = getCachedShadowImage (256, 304, colour, 52, 12.0f);

    EXPECT_EQ (&first, &second);
    EXPECT_TRUE (first == second); // one pixel store, not a copy
    // Each side gets a margin of twice the blur plus 6 px: 2 * 52 + 6 = 110, so the width is 256 +
    // 220 = 476 and the height 304 + 220 = 524.
    EXPECT_EQ (first.getWidth(), 256 + 4 * 52 + 12);
    EXPECT_EQ (first.getHeight(), 304 + 4 * 52 + 12);
    EXPECT_EQ (first.getFormat(), juce::Image::ARGB);
}

TEST (GlassPanelCache, ImageIsTheRoundedRectangleBlurredInsideItsMargin)
{
    const auto colour = juce::Colours::black.withAlpha ((juce::uint8) 0x90);
    const int blur = 9, margin = 2 * blur + 6;
    const auto& image = getCachedShadowImage (40, 30, colour, blur, 6.0f);

    // The expected image is built by hand from the same steps: a clear 88 x 78 canvas (margin 24),
    // the filled shape, then one blur. Any difference in position, size or order shows up in the
    // pixel count.
    auto expected = blankImage (40 + 2 * margin, 30 + 2 * margin);
    {
        juce::Graphics g (expected);
        g.setColour (colour);
        g.fillRoundedRectangle ((float) margin, (float) margin, 40.0f, 30.0f, 6.0f);
    }
    stackblur::blur (expected, blur);
    EXPECT_EQ (korva::test::countDifferentPixels (image, expected), 0);

    // The blur reaches r px on each pass: the outer rows and columns stay clear.
    for (int i = 0; i < image.getWidth(); ++i)
    {
        ASSERT_EQ (image.getPixelAt (i, 0).getAlpha(), 0);
        ASSERT_EQ (image.getPixelAt (i, image.getHeight() - 1).getAlpha(), 0);
    }
    // The shape is 30 px high, so its centre lies 15 px from the nearest edge. That is beyond the
    // blur's reach of 9, and the full alpha survives.
    EXPECT_EQ (image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2).getAlpha(), 0x90);
}

TEST (GlassPanelCache, BlursBelowTwoCountAsTwo)
{
    const auto colour = juce::Colours::black.withAlpha ((juce::uint8) 0x33);
    const auto& two = getCachedShadowImage (23, 19, colour, 2, 4.0f);

    // The limit applies before the lookup, so 0, 1 and -5 find the entry made for 2 and do not add
    // their own. The margin follows the limited value as well: 23 + 8 + 12 = 43.
    EXPECT_EQ (&getCachedShadowImage (23, 19, colour, 0, 4.0f), &two);
    EXPECT_EQ (&getCachedShadowImage (23, 19, colour, 1, 4.0f), &two);
    EXPECT_EQ (&getCachedShadowImage (23, 19, colour, -5, 4.0f), &two);
    EXPECT_EQ (two.getWidth(), 23 + 4 * 2 + 12);
}

TEST (GlassPanelCache, SizesBelowTwoBecomeOne)
{
    const auto colour = juce::Colours::black.withAlpha ((juce::uint8) 0x34);
    const auto& one = getCachedShadowImage (1, 1, colour, 3, 4.0f);

    // Width and height are limited separately, zero and negative values included. A width of 2 is
    // kept as it is, which is why the last request gets another image.
    EXPECT_EQ (&getCachedShadowImage (0, -3, colour, 3, 4.0f), &one);
    EXPECT_EQ (one.getWidth(), 1 + 4 * 3 + 12);
    EXPECT_NE (&getCachedShadowImage (2, 1, colour, 3, 4.0f), &one);
}

TEST (GlassPanelCache, BlurAbove254WidensTheMarginButBlursAt254)
{
    const auto colour = juce::Colours::black.withAlpha ((juce::uint8) 0xff);
    // The margin uses the requested 300, giving 606 px a side and an image of 1220 x 1218,
    // although the pixels are blurred with radius 254 only.
    const int margin = 2 * 300 + 6;
    const auto& image = getCachedShadowImage (8, 6, colour, 300, 2.0f);

    ASSERT_EQ (image.getWidth(), 8 + 2 * margin);
    ASSERT_EQ (image.getHeight(), 6 + 2 * margin);

    auto expected = blankImage (image.getWidth(), image.getHeight());
    {
        juce::Graphics g (expected);
        g.setColour (colour);
        g.fillRoundedRectangle ((float) margin, (float) margin, 8.0f, 6.0f, 2.0f);
    }
    stackblur::blur (expected, 254);
    EXPECT_EQ (korva::test::countDifferentPixels (image, expected), 0);
}

//==============================================================================
TEST (GlassPanel, ShadowsOfAlphaZeroLeaveTheCacheAlone)
{
    auto style = GlassPanelStyle::standard();
    // This colour has alpha 0 but other channels set, so the painter has to test the alpha;
    // comparing with transparentBlack would miss it.
    style.shadow1.colour = juce::Colour (0x00123456);
    style.shadow2.colour = juce::Colours::transparentBlack;

    const auto before = getCachedShadowImageCount();
    // No other case here asks for a shadow of 97 x 61, so an unwanted request would add an entry
    // and raise the count.
    const auto image = paintOnto (blankImage (97, 61), style, { 0.0f, 0.0f, 97.0f, 61.0f });

    EXPECT_EQ (getCachedShadowImageCount(), before);
    EXPECT_GT (countDrawnPixels (image), 97 * 61 / 2); // the body is there
}

TEST (GlassPanel, NothingIsDrawnOutsideTheRoundedRectangle)
{
    const auto style = GlassPanelStyle::standard();
    // The panel leaves 30 px free left and right, 20 above and 92 below, which is where a shadow
    // without a clip would spill.
    const juce::Rectangle<float> bounds { 30.0f, 20.0f, 240.0f, 288.0f };

    const auto before = patternedImage (300, 400);
    // The copy is essential: paintOnto draws into shared pixels, and without it both images would
    // be the same one and never differ.
    const auto after = paintOnto (before.createCopy(), style, bounds);

    juce::Path panel;
    panel.addRoundedRectangle (bounds, style.cornerRadius);

    int changedInside = 0;
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
        {
            // The pixel is widened by half a pixel on each side, and both diagonals are tested
            // against the outline. Edge pixels that antialiasing may touch thus count as part of
            // the panel; the rest must match exactly.
            const auto pixelArea = juce::Rectangle<float> ((float) x, (float) y, 1.0f, 1.0f).expanded (0.5f);
            const auto touchesPanel = panel.intersectsLine ({ pixelArea.getTopLeft(), pixelArea.getBottomRight() })
                                      || panel.intersectsLine ({ pixelArea.getTopRight(), pixelArea.getBottomLeft() })
                                      || panel.contains (pixelArea.getCentre());
            if (! touchesPanel)
                ASSERT_EQ (after.getPixelAt (x, y), before.getPixelAt (x, y)) << x << "," << y;
            else if (after.getPixelAt (x, y) != before.getPixelAt (x, y))
                ++changedInside;
        }

    // At least nine tenths of the panel's area, 62208 of 69120 px, must have changed, so a painter
    // that draws nothing cannot pass.
    EXPECT_GT (changedInside, 240 * 288 * 9 / 10);
}

TEST (GlassPanel, ShadowsShowThroughTheBodyMovedDownByTheirOffset)
{
    auto style = invisibleStyle();
    style.shadow1 = { juce::Colours::black, 2, 0.0f, 40.0f };

    // Fully opaque shadow shape shifted 40 px down: the top of the panel is clear.
    const auto image = paintOnto (blankImage (100, 120), style, { 0.0f, 0.0f, 100.0f, 120.0f });
    // The shadow starts at y = 40 and its blur is only 2, so row 20 is out of reach and row 80 is
    // well inside the opaque part.
    EXPECT_EQ (image.getPixelAt (50, 20).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (50, 80).getARGB(), 0xff000000u);

    // The shadow's colour decides only how dark it is: the brush paints it.
    juce::Image tinted = blankImage (100, 120);
    {
        juce::Graphics g (tinted);
        // paintOnto sets no colour and a new Graphics starts with black, hence the black result
        // above. With red set first, the same black shadow comes out red.
        g.setColour (juce::Colours::red);
        paintGlassPanel (g, style, { 0.0f, 0.0f, 100.0f, 120.0f });
    }
    EXPECT_EQ (tinted.getPixelAt (50, 80).getARGB(), 0xffff0000u);
}

TEST (GlassPanel, PanelsUpTo3PxHighHaveNoGlossOrBand)
{
    auto style = invisibleStyle();
    style.glossColour = juce::Colours::red;
    style.bandColour = juce::Colours::blue;

    for (int height : { 1, 2, 3 })
        EXPECT_EQ (countDrawnPixels (paintOnto (blankImage (60, 8), style, { 0.0f, 0.0f, 60.0f, (float) height })), 0) << height;

    // The same style does draw at 8 px, so the zero counts above come from the height and not from
    // colours that have no effect.
    EXPECT_GT (countDrawnPixels (paintOnto (blankImage (60, 8), style, { 0.0f, 0.0f, 60.0f, 8.0f })), 0);
}

TEST (GlassPanel, BodyRunsFromTopToBottomColour)
{
    auto style = invisibleStyle();
    style.bodyTopColour = juce::Colours::red;
    style.bodyBottomColour = juce::Colours::blue;

    const auto image = paintOnto (blankImage (80, 200), style, { 0.0f, 0.0f, 80.0f, 200.0f });
    // Row 1 is already slightly into the gradient, so the test allows a little less than 255.
    EXPECT_GT (image.getPixelAt (40, 1).getRed(), 250);
    EXPECT_GT (image.getPixelAt (40, 198).getBlue(), 250);
    EXPECT_EQ (image.getPixelAt (5, 100).getARGB(), image.getPixelAt (75, 100).getARGB());
}

TEST (GlassPanel, LeavesTheGraphicsStateAsItFoundIt)
{
    auto image = blankImage (120, 90);
    juce::Graphics g (image);
    g.setColour (juce::Colours::green);
    paintGlassPanel (g, GlassPanelStyle::standard(), { 10.0f, 10.0f, 60.0f, 40.0f });
    // The panel covers x 10 to 70 and y 10 to 50. If its clip stayed active this square would not
    // appear, and if its brush stayed set the square would have another colour.
    g.fillRect (100, 70, 20, 20); // outside the panel's clip, in the colour set before

    EXPECT_EQ (image.getPixelAt (110, 80).getARGB(), juce::Colours::green.getARGB());
}
