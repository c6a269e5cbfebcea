// Stack Blur against a plain reading of its definition: every output channel is the
// triangle-weighted sum of the 2r + 1 pixels around it, edges repeated, scaled by the
// published fixed-point tables; rows first, then columns.

#include <gtest/gtest.h>

#include "ui/toolkit/StackBlur.h"

#include <random>
#include <vector>

namespace
{
/** The channel bytes of an image, row by row, as a plain array. */
struct Pixels
{
    int width, height, channels;
    std::vector<int> values;

    int& at (int x, int y, int c) { return values[(size_t) (((y * width) + x) * channels + c)]; }
};

Pixels readPixels (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    Pixels pixels { data.width, data.height, data.pixelStride, {} };
    pixels.values.resize ((size_t) (data.width * data.height * data.pixelStride));
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            for (int c = 0; c < data.pixelStride; ++c)
                pixels.at (x, y, c) = data.getPixelPointer (x, y)[c];
    return pixels;
}

/** One pass of the definition along x (alongX) or y, from `in` to a new array. */
Pixels referencePass (Pixels in, int radius, bool alongX)
{
    Pixels out = in;
    const auto mul = (std::uint64_t) stackblur::multiplier (radius);
    const auto shr = stackblur::shift (radius);
    const int length = alongX ? in.width : in.height;

    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            for (int c = 0; c < in.channels; ++c)
            {
                std::uint64_t sum = 0;
                for (int d = -radius; d <= radius; ++d)
                {
                    const int position = juce::jlimit (0, length - 1, (alongX ? x : y) + d);
                    const int value = alongX ? in.at (position, y, c) : in.at (x, position, c);
                    sum += (std::uint64_t) value * (std::uint64_t) (radius + 1 - std::abs (d));
                }
                out.at (x, y, c) = (int) ((sum * mul) >> shr);
            }

    return out;
}

Pixels referenceBlur (const juce::Image& image, int radius)
{
    return referencePass (referencePass (readPixels (image), radius, true), radius, false);
}

juce::Image randomImage (std::mt19937& random, juce::Image::PixelFormat format, int width, int height)
{
    juce::Image image (format, width, height, false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    std::uniform_int_distribution<int> byte (0, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < data.pixelStride; ++c)
                data.getPixelPointer (x, y)[c] = (juce::uint8) byte (random);
    return image;
}
} // namespace

TEST (StackBlur, MatchesItsDefinitionBitForBitOnRandomImagesAndRadii)
{
    std::mt19937 random (20261217);
    std::uniform_int_distribution<int> size (1, 48);
    std::uniform_int_distribution<int> radius (1, stackblur::maxRadius);

    for (int round = 0; round < 60; ++round)
    {
        const auto format = round % 6 == 5 ? juce::Image::SingleChannel : juce::Image::ARGB;
        const int w = size (random), h = size (random);
        // Small radii are what the editor uses; large ones test the edge repetition.
        const int r = round % 2 == 0 ? juce::jmin (radius (random), 12) : radius (random);
        SCOPED_TRACE (juce::String (w) + " x " + juce::String (h) + ", radius " + juce::String (r)
                      + (format == juce::Image::ARGB ? " ARGB" : " single channel"));

        auto image = randomImage (random, format, w, h);
        const auto expected = referenceBlur (image, r);
        stackblur::blur (image, r);

        ASSERT_EQ (readPixels (image).values, expected.values);
    }
}

TEST (StackBlur, RadiusZeroLeavesTheImageAndLargeRadiiAreLimited)
{
    std::mt19937 random (7);
    auto image = randomImage (random, juce::Image::ARGB, 9, 5);
    const auto before = readPixels (image).values;

    stackblur::blur (image, 0);
    EXPECT_EQ (readPixels (image).values, before);

    auto limited = image.createCopy();
    stackblur::blur (image, 1000);
    stackblur::blur (limited, 254);
    EXPECT_EQ (readPixels (image).values, readPixels (limited).values);
}

TEST (StackBlur, TablesAreThePublishedFixedPointReciprocals)
{
    // Spot values of the published tables.
    const struct
    {
        int radius, mul, shr;
    } published[] {
        { 0, 512, 9 },
        { 1, 512, 11 },
        { 2, 456, 12 },
        { 4, 328, 13 },
        { 22, 496, 18 },
        { 180, 257, 23 },
        { 181, 507, 24 },
        { 254, 259, 24 },
    };
    for (auto p : published)
    {
        EXPECT_EQ (stackblur::multiplier (p.radius), p.mul) << p.radius;
        EXPECT_EQ (stackblur::shift (p.radius), p.shr) << p.radius;
    }

    // Every entry: 2^shift / (r + 1)² lies in (256, 512] and the multiplier rounds it up.
    for (int r = 0; r <= stackblur::maxRadius; ++r)
    {
        const auto divisor = (std::uint64_t) ((r + 1) * (r + 1));
        const auto scale = std::uint64_t (1) << stackblur::shift (r);
        EXPECT_GT (scale, 256 * divisor) << r;
        EXPECT_LE (scale, 512 * divisor) << r;
        EXPECT_EQ (stackblur::multiplier (r), (scale + divisor - 1) / divisor) << r;
    }
}
