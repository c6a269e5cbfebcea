// The six images as the editor uses them, the four typefaces made from the embedded
// fonts, the rule that maps fonts onto them and the font factories.

#include <gtest/gtest.h>
#include <BinaryData.h>

#include "support/TestHelpers.h"
#include "ui/toolkit/Typefaces.h"

#include <vector>

namespace
{
using korva::test::countDifferentPixels;

// The data pointer refers to bytes embedded in the program and is not owned; size is their number.
// Width and height are in pixels.
struct ExpectedImage
{
    const char* name;
    const char* data;
    int size;
    int width, height;
};

// The order matters: the overlay test below picks the toggle and the switch by their positions 3
// and 4, so new entries belong at the end.
const std::vector<ExpectedImage> expectedImages {
    { "PEDALS_BG_png", BinaryData::PEDALS_BG_png, BinaryData::PEDALS_BG_pngSize, 1024, 1056 },
    { "TBV_PEDALS_OD_KNOB_png", BinaryData::TBV_PEDALS_OD_KNOB_png, BinaryData::TBV_PEDALS_OD_KNOB_pngSize, 121, 121 },
    { "PEDALS_WHITE_KNOB_png", BinaryData::PEDALS_WHITE_KNOB_png, BinaryData::PEDALS_WHITE_KNOB_pngSize, 128, 128 },
    { "TBV_PEDALS_OD_TOGGLE_png", BinaryData::TBV_PEDALS_OD_TOGGLE_png, BinaryData::TBV_PEDALS_OD_TOGGLE_pngSize, 96, 96 },
    { "TBV_PEDALS_OD_SWITCH_png", BinaryData::TBV_PEDALS_OD_SWITCH_png, BinaryData::TBV_PEDALS_OD_SWITCH_pngSize, 72, 72 },
    { "ZBT_PEDALS_OD_LED_png", BinaryData::ZBT_PEDALS_OD_LED_png, BinaryData::ZBT_PEDALS_OD_LED_pngSize, 96, 72 },
};

// PNG stores its integers with the highest byte first. Four bytes are read from the pointer on, so
// the caller has to make sure they exist.
juce::uint32 bigEndian32 (const char* p)
{
    return juce::ByteOrder::bigEndianInt (p);
}

juce::Image renderText (const juce::Font& font, const juce::String& text)
{
    // The last argument clears the image to transparent, so two renderings differ only where their
    // glyphs do. The size is fixed because the results are compared pixel by pixel.
    juce::Image image (juce::Image::ARGB, 420, 80, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    // The final false turns off the ellipsis, so a font with wide glyphs does not get its text
    // shortened with dots.
    g.drawText (text, image.getBounds(), juce::Justification::centredLeft, false);
    return image;
}
} // namespace

TEST (Artwork, ImagesAreEightBitRgbaPngsOfTheirSize)
{
    for (auto& expected : expectedImages)
    {
        SCOPED_TRACE (expected.name);
        // 33 bytes are the 8 of the signature plus the 25 of the IHDR chunk: length 4, type 4,
        // data 13, checksum 4. Stopping here on failure keeps the fixed offsets below, up to 25,
        // inside the data.
        ASSERT_GT (expected.size, 33);

        // The PNG signature, then IHDR: width, height, bit depth 8, colour type 6 (RGBA).
        EXPECT_EQ (std::memcmp (expected.data, "\x89PNG\r\n\x1a\n", 8), 0);
        // The chunk type starts at 12, after the signature and the four bytes of the chunk's
        // length. Its data follow at 16.
        EXPECT_EQ (std::memcmp (expected.data + 12, "IHDR", 4), 0);
        EXPECT_EQ ((int) bigEndian32 (expected.data + 16), expected.width);
        EXPECT_EQ ((int) bigEndian32 (expected.data + 20), expected.height);
        EXPECT_EQ (expected.data[24], 8);
        EXPECT_EQ (expected.data[25], 6);

        // A correct header says nothing about the pixel data, so the image is decoded as well and
        // its size compared again.
        const auto image = juce::ImageFileFormat::loadFrom (expected.data, (size_t) expected.size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), expected.width);
        EXPECT_EQ (image.getHeight(), expected.height);
        EXPECT_TRUE (image.hasAlphaChannel());
    }
}

// Checks that everything outside the box is fully transparent and that the middle of the box has
// the expected colour. The outline of the mark within the box is not tested.
TEST (Artwork, KnobPointerIsASmallCyanMarkOnTransparency)
{
    const auto image = juce::ImageFileFormat::loadFrom (BinaryData::TBV_PEDALS_OD_KNOB_png,
                                                        (size_t) BinaryData::TBV_PEDALS_OD_KNOB_pngSize);
    ASSERT_TRUE (image.isValid());

    // Everything the knob image paints lies in the mark's box near the top centre.
    const auto markArea = juce::Rectangle<int> (54, 18, 13, 14);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // The box covers x from 54 to 66 and y from 18 to 31, since a Rectangle's right and
            // bottom edges are exclusive. In an image 121 pixels wide that is centred on x = 60.
            if (! markArea.contains (x, y))
            {
                // An assertion rather than an expectation, so a wrong image reports its first
                // painted pixel and not thousands of them.
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
            }
        }

    // The middle of the box: 54 + 13 / 2 = 60 and 18 + 14 / 2 = 25 in whole numbers.
    const auto centre = image.getPixelAt (60, 25);
    // Alpha comes first, so the leading ff means fully opaque, followed by red 47, green eb and
    // blue f7.
    EXPECT_EQ (centre.getARGB(), 0xff47ebf7u);
}

TEST (Artwork, OverlaysCoverWhatTheBackgroundShowsBeneathThem)
{
    // The "Modern" lever image hides the "Vintage" lever drawn in the background, and the
    // pressed switch image hides the resting cap: both are opaque across their centre.
    for (auto* overlay : { &expectedImages[3], &expectedImages[4] })
    {
        SCOPED_TRACE (overlay->name);
        const auto image = juce::ImageFileFormat::loadFrom (overlay->data, (size_t) overlay->size);
        const auto c = image.getBounds().getCentre();
        // Three tenths of the width, rounded down: 28 for the 96 pixel toggle and 21 for the 72
        // pixel switch. The circle thus stays well inside the image, and the pixel reads need no
        // bounds check.
        const int r = image.getWidth() * 3 / 10;

        for (int y = c.y - r; y <= c.y + r; ++y)
            for (int x = c.x - r; x <= c.x + r; ++x)
            {
                // Squared distances pick the disc out of the square that the loops walk through;
                // its corners are not required to be opaque.
                if ((x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= r * r)
                {
                    ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 255) << x << "," << y;
                }
            }
    }
}

//==============================================================================
TEST (Typefaces, AreMadeFromTheEmbeddedFonts)
{
    struct Case
    {
        juce::Typeface::Ptr typeface;
        const char* name;
        const char* style;
    };

    const std::vector<Case> cases {
        { getMontserratMediumTypeface(), "Montserrat", "Medium" },
        { getMontserratLightTypeface(), "Montserrat", "Light" },
        { getMontserratBoldTypeface(), "Montserrat", "Bold" },
        { getJostBlackTypeface(), "Jost", "Black" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name + juce::String (" ") + c.style);
        ASSERT_NE (c.typeface, nullptr);
        EXPECT_EQ (c.typeface->getName(), c.name);
        EXPECT_EQ (c.typeface->getStyle(), c.style);
    }

    // One typeface per font for the whole process.
    EXPECT_EQ (getMontserratMediumTypeface(), getMontserratMediumTypeface());
}

TEST (Typefaces, FactoryFontsRenderTheEmbeddedGlyphs)
{
    const juce::String text ("KORVA Drive 0.5 dB");
    const auto embedded = renderText (makeMontserratFont (40.0f), text);

    // JUCE 7 on Linux cannot find a memory font by its family name: a font that only
    // names it falls back to a system face, which draws different glyphs.
    const auto byNameOnly = renderText (juce::Font ("Montserrat", 40.0f, juce::Font::plain), text);
    // The Font constructor that takes a typeface has no height parameter, so the height is set
    // afterwards to match the 40 of the others.
    const auto viaTypeface = renderText (juce::Font (getMontserratMediumTypeface()).withHeight (40.0f), text);

    // 200 out of 420 * 80 = 33600 pixels is a margin that a few stray edge pixels do not reach.
    // The comparison below needs no such margin: the same typeface at the same height must give
    // identical pixels.
    EXPECT_GT (countDifferentPixels (embedded, byNameOnly), 200);
    EXPECT_EQ (countDifferentPixels (embedded, viaTypeface), 0);

    // The four faces are told apart by their glyphs too.
    EXPECT_GT (countDifferentPixels (embedded, renderText (makeJostFont (40.0f), text)), 200);
    EXPECT_GT (countDifferentPixels (embedded, renderText (makeMontserratBoldFont (40.0f), text)), 200);
}

TEST (Typefaces, FactoriesCarryTheirTypefaceAndHeight)
{
    struct Case
    {
        const char* factory;
        juce::Font font;
        juce::Typeface::Ptr typeface;
        float height;
        bool bold;
    };

    // The factories with a number in their name take no argument, and their height is checked
    // against that number. Only the Montserrat Bold fonts report bold; Jost Black does not, in
    // spite of its heavy face.
    const std::vector<Case> cases {
        { "makeMontserratFont", makeMontserratFont (13.0f), getMontserratMediumTypeface(), 13.0f, false },
        { "makeMontserratBoldFont", makeMontserratBoldFont (21.0f), getMontserratBoldTypeface(), 21.0f, true },
        { "makeJostFont", makeJostFont (30.0f), getJostBlackTypeface(), 30.0f, false },
        { "makeMontserratFont17", makeMontserratFont17(), getMontserratMediumTypeface(), 17.0f, false },
        { "makeMontserratLightFont16", makeMontserratLightFont16(), getMontserratLightTypeface(), 16.0f, false },
        { "makeMontserratBoldFont18", makeMontserratBoldFont18(), getMontserratBoldTypeface(), 18.0f, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.factory);
        // Pointer equality again: the font must carry the shared typeface itself, not another one
        // with the same name.
        EXPECT_EQ (c.font.getTypefacePtr(), c.typeface);
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height);
        EXPECT_EQ (c.font.isBold(), c.bold);
    }
}

// Runs each name and style through the rule twice, once directly and once through the
// look-and-feel, which is where JUCE asks for a font's typeface.
TEST (Typefaces, FontsResolveByNameBeforeStyle)
{
    struct Case
    {
        const char* name;
        const char* style;
        juce::Typeface::Ptr expected;
    };

    const auto medium = getMontserratMediumTypeface(), light = getMontserratLightTypeface();
    const auto bold = getMontserratBoldTypeface(), jost = getJostBlackTypeface();

    // Rows that fix the order of the tests: "Jost Light" gives Jost, so that name is checked
    // before "light". The style counts last and only for Montserrat, as "DejaVu Sans" in Bold
    // falls back to Medium like the other unknown names and the empty one.
    const std::vector<Case> cases {
        { "Montserrat", "Regular", medium },
        { "MONTSERRAT", "Light Italic", medium }, // only the name is tested for "light"
        { "Montserrat", "SemiBold", medium },     // Bold is not a whole word there
        { "Montserrat", "Bold Italic", bold },
        { "Montserrat Light", "Bold", light }, // the name wins over the style
        { "Jost Light", "Regular", jost },
        { "Jost", "Bold", jost },
        { "DejaVu Sans", "Bold", medium },
        { "", "Regular", medium },
        { "<Sans-Serif>", "Regular", medium },
    };

    ZovGlobalLNF lookAndFeel;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name + juce::String (" / ") + c.style);
        const juce::Font font (c.name, c.style, 14.0f);
        EXPECT_EQ (resolveEmbeddedTypeface (font), c.expected);
        EXPECT_EQ (lookAndFeel.getTypefaceForFont (font), c.expected);
    }
}
