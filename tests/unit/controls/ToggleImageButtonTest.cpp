// The picture toggles: the foot switch shown only while held, the mode lever drawn in one
// position only, cover scaling and the caption.

#include "ControlsTestSupport.h"

#include "ui/toolkit/ToggleImageButton.h"
#include "ui/toolkit/Typefaces.h"

#include <BinaryData.h>

using namespace korva::test;

namespace
{
// The image cache keeps the decoded picture, so asking again is cheap. It returns a null image
// when decoding fails, which is why the tests check isValid first.
juce::Image footSwitchPicture()
{
    return juce::ImageCache::getFromMemory (BinaryData::TBV_PEDALS_OD_TOGGLE_png, BinaryData::TBV_PEDALS_OD_TOGGLE_pngSize);
}

juce::Image leverPicture()
{
    return juce::ImageCache::getFromMemory (BinaryData::TBV_PEDALS_OD_SWITCH_png, BinaryData::TBV_PEDALS_OD_SWITCH_pngSize);
}

/** A picture in two colours split at its middle, across or down. */
juce::Image twoTonePicture (int width, int height, bool splitAcross, juce::Colour first, juce::Colour second)
{
    // With an odd size the second colour gets the extra row or column: a height of 5 splits into 2
    // and 3.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.setColour (first);
    g.fillAll();
    g.setColour (second);
    if (splitAcross)
        g.fillRect (0, height / 2, width, height - height / 2);
    else
        g.fillRect (width / 2, 0, width - width / 2, height);
    return image;
}

// Calls the drawing method directly with the pressed flag as an argument, so no mouse event or
// button state is needed. The toggle state still comes from the button and has to be set before.
juce::Image paintButton (ToggleImageButton& button, bool down)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    button.paintButton (g, false, down);
    return image;
}

// The strongest alpha in a picture measures the opacity it was drawn with, whatever its shape or
// size.
int maxAlpha (const juce::Image& image)
{
    int result = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            result = juce::jmax (result, (int) image.getPixelAt (x, y).getAlpha());
    return result;
}

bool anyPixel (juce::Colour c)
{
    return c.getAlpha() != 0;
}
} // namespace

TEST (ImageToggle, ClickingTogglesAndTakesNoFocus)
{
    ToggleImageButton button ("bypassOn");
    EXPECT_EQ (button.getName(), "bypassOn");
    EXPECT_TRUE (button.getClickingTogglesState());
    EXPECT_FALSE (button.getWantsKeyboardFocus());
}

TEST (ImageToggle, FootSwitchShowsItsPictureOnlyWhileDownAt85Percent)
{
    ToggleImageButton bypass ("bypassOn");
    bypass.setSize (48, 48);
    // Only the on picture is given, so the pass with the toggle off shows that it is borrowed for
    // that state.
    bypass.imageOn = footSwitchPicture();
    ASSERT_TRUE (bypass.imageOn.isValid());
    bypass.drawOnlyWhileDown = true;

    for (auto on : { false, true })
    {
        SCOPED_TRACE (on);
        bypass.setToggleState (on, juce::dontSendNotification);

        EXPECT_EQ (countPixels (paintButton (bypass, false), anyPixel), 0);

        // The on picture serves both states; held down it shows at 85 %.
        const auto down = paintButton (bypass, true);
        // More than a quarter of the area, 576 of 2304 pixels, has to show, or the alpha check
        // below could pass on a stray pixel.
        EXPECT_GT (countPixels (down, anyPixel), 48 * 48 / 4);
        // A fully opaque picture would give 0.85 * 255, rounded to 217.
        EXPECT_NEAR (maxAlpha (down), juce::roundToInt (0.85 * maxAlpha (footSwitchPicture())), 2);
    }
}

TEST (ImageToggle, ModeLeverIsDrawnOnlyWhileTheModeIsOff)
{
    ToggleImageButton mode ("korvaMode");
    mode.setSize (48, 48);
    mode.imageOff = leverPicture();
    ASSERT_TRUE (mode.imageOff.isValid());
    // With this flag a state without its own picture stays blank and does not borrow the other
    // one.
    mode.noImageFallback = true;

    mode.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (countPixels (paintButton (mode, false), anyPixel), 0);
    // Holding the button down must not bring the lever back either.
    EXPECT_EQ (countPixels (paintButton (mode, true), anyPixel), 0);

    mode.setToggleState (false, juce::dontSendNotification);
    const auto up = paintButton (mode, false);
    EXPECT_GT (countPixels (up, anyPixel), 0);
    // Not pressed, so the picture keeps its full opacity and its strongest alpha survives the
    // scaling.
    EXPECT_EQ (maxAlpha (up), maxAlpha (leverPicture()));

    // Without the no-fallback flag the lever would stand in for the missing on picture.
    mode.noImageFallback = false;
    mode.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (countDifferentPixels (paintButton (mode, false), up), 0);
}

TEST (ImageToggle, NoPicturesDrawNothing)
{
    ToggleImageButton button ("empty");
    button.setSize (48, 48);
    // The caption is set and the button is on and held down, yet without a picture the text is not
    // drawn either.
    button.textOn = "ON";
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (countPixels (paintButton (button, true), anyPixel), 0);
}

TEST (ImageToggle, PictureCoversTheButtonCentredAndCropped)
{
    const auto red = juce::Colours::red, blue = juce::Colours::blue;

    struct Case
    {
        int width, height;
        bool splitAcross;
        juce::Point<int> firstColourAt, secondColourAt;
    };
    // The larger of the two scale factors is used, so the picture fills both sides. In the first
    // case its split at row 36 lands at 36 * 4 / 3 - 24 = 24, the middle of a 48 px high button.
    const Case cases[] = {
        // 72 x 72 into 96 x 48: scaled by 4/3, 24 px cropped at top and bottom.
        { 96, 48, true, { 48, 10 }, { 48, 40 } },
        // 72 x 72 into 48 x 96: cropped at the sides.
        { 48, 96, false, { 10, 48 }, { 40, 48 } },
        // Square: scaled down by 2/3, nothing cropped.
        { 48, 48, true, { 24, 5 }, { 24, 43 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        ToggleImageButton button ("cover");
        button.setSize (c.width, c.height);
        button.imageOn = twoTonePicture (72, 72, c.splitAcross, red, blue);

        button.setToggleState (true, juce::dontSendNotification);
        const auto image = paintButton (button, false);

        // Every pixel is covered (the outermost ones may be filtered against the picture's
        // edge), and the split sits at the button's middle.
        const auto interior = image.getClippedImage (image.getBounds().reduced (1));
        EXPECT_EQ (countPixels (interior, [] (juce::Colour p)
                                { return p.getAlpha() != 255; }),
                   0);
        EXPECT_TRUE (nearlySameColour (image.getPixelAt (c.firstColourAt.x, c.firstColourAt.y), red));
        EXPECT_TRUE (nearlySameColour (image.getPixelAt (c.secondColourAt.x, c.secondColourAt.y), blue));

        // Two pixels before the middle must still show the first colour, so a crop that is off
        // centre by more than that is noticed. The larger tolerance allows for filtering near the
        // split.
        const auto middle = c.splitAcross ? image.getPixelAt (c.width / 2, c.height / 2 - 2)
                                          : image.getPixelAt (c.width / 2 - 2, c.height / 2);
        EXPECT_TRUE (nearlySameColour (middle, red, 8));
    }
}

TEST (ImageToggle, CaptionIsWhiteMontserratAtFullOpacity)
{
    ToggleImageButton button ("captioned");
    button.setSize (80, 30);
    // The picture has the button's exact size, so it is drawn unscaled and the reference can place
    // it with drawImageAt. Black in both halves lets the white caption stand out.
    button.imageOn = twoTonePicture (80, 30, true, juce::Colours::black, juce::Colours::black);
    button.textOn = "ON";
    button.textOff = "OFF";

    // Builds the reference by hand: the picture at the given opacity, then the caption over it.
    const auto expected = [&] (const juce::String& text, float pictureOpacity, const juce::Font& font)
    {
        juce::Image image (juce::Image::ARGB, 80, 30, true);
        juce::Graphics g (image);
        g.setOpacity (pictureOpacity);
        g.drawImageAt (button.imageOn, 0, 0);
        // Set back to full before the text, since the caption must not be dimmed along with a
        // pressed picture.
        g.setOpacity (1.0f);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawText (text, 0, 0, 80, 30, juce::Justification::centred, false);
        return image;
    };

    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (countDifferentPixels (paintButton (button, true), expected ("ON", 0.85f, makeMontserratFont (12.0f))), 0);
    // The same drawing in the default font has to differ, or the exact match above would not prove
    // which font is used.
    EXPECT_GT (countDifferentPixels (paintButton (button, true), expected ("ON", 0.85f, juce::Font (12.0f))), 0);

    button.setToggleState (false, juce::dontSendNotification);
    EXPECT_EQ (countDifferentPixels (paintButton (button, false), expected ("OFF", 1.0f, makeMontserratFont (12.0f))), 0);
}
