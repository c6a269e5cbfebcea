/*
 * Blurs an image in place with two passes of the same one-dimensional filter, first along the rows
 * and then along the columns of that result. Each pass slides a window over a line and updates
 * running sums, so the work per pixel does not grow with the radius. A circular buffer keeps the
 * original values of the pixels in the window, which is what allows the output to overwrite the
 * input. One buffer serves all lines, because each line refills it completely before reading from
 * it.
 */
#include "ui/toolkit/StackBlur.h"

#include <array>
#include <vector>

namespace stackblur
{
namespace
{
// The published tables: multiplierTable[r] / 2^shiftTable[r] is 1 / (r + 1)² in fixed point.
constexpr std::array<std::uint16_t, maxRadius + 1> multiplierTable {
    512, 512, 456, 512, 328, 456, 335, 512, 405, 328, 271, 456, 388, 335, 292, 512,
    454, 405, 364, 328, 298, 271, 496, 456, 420, 388, 360, 335, 312, 292, 273, 512,
    482, 454, 428, 405, 383, 364, 345, 328, 312, 298, 284, 271, 259, 496, 475, 456,
    437, 420, 404, 388, 374, 360, 347, 335, 323, 312, 302, 292, 282, 273, 265, 512,
    497, 482, 468, 454, 441, 428, 417, 405, 394, 383, 373, 364, 354, 345, 337, 328,
    320, 312, 305, 298, 291, 284, 278, 271, 265, 259, 507, 496, 485, 475, 465, 456,
    446, 437, 428, 420, 412, 404, 396, 388, 381, 374, 367, 360, 354, 347, 341, 335,
    329, 323, 318, 312, 307, 302, 297, 292, 287, 282, 278, 273, 269, 265, 261, 512,
    505, 497, 489, 482, 475, 468, 461, 454, 447, 441, 435, 428, 422, 417, 411, 405,
    399, 394, 389, 383, 378, 373, 368, 364, 359, 354, 350, 345, 341, 337, 332, 328,
    324, 320, 316, 312, 309, 305, 301, 298, 294, 291, 287, 284, 281, 278, 274, 271,
    268, 265, 262, 259, 257, 507, 501, 496, 491, 485, 480, 475, 470, 465, 460, 456,
    451, 446, 442, 437, 433, 428, 424, 420, 416, 412, 408, 404, 400, 396, 392, 388,
    385, 381, 377, 374, 370, 367, 363, 360, 357, 354, 350, 347, 344, 341, 338, 335,
    332, 329, 326, 323, 320, 318, 315, 312, 310, 307, 304, 302, 299, 297, 294, 292,
    289, 287, 285, 282, 280, 278, 275, 273, 271, 269, 267, 265, 263, 261, 259
};

// Must stay paired index by index with the multipliers. For radius 1 the pair is 512 and 11, and
// 512 / 2048 is exactly 1/4.
constexpr std::array<std::uint8_t, maxRadius + 1> shiftTable {
    9, 11, 12, 13, 13, 14, 14, 15, 15, 15, 15, 16, 16, 16, 16, 17,
    17, 17, 17, 17, 17, 17, 18, 18, 18, 18, 18, 18, 18, 18, 18, 19,
    19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 20, 20, 20,
    20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 21,
    21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21,
    21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 22, 22, 22, 22, 22, 22,
    22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22,
    22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 23,
    23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23,
    23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23,
    23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23,
    23, 23, 23, 23, 23, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24,
    24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24,
    24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24,
    24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24,
    24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24
};

constexpr int maxChannels = 4;

/** One row or column: `length` pixels of `channels` bytes, `step` bytes apart. */
struct Line
{
    // For a row the step is the pixel stride, for a column the line stride; the filter itself does
    // not know which one it is walking.
    juce::uint8* first;
    int length, step, channels;

    juce::uint8* pixel (int index) const { return first + (size_t) index * (size_t) step; }
};

/** The running sums of the published algorithm, one per channel. The product of a
    sum and a multiplier can reach 2^32, so the sums are 64-bit. */
struct Sums
{
    // weighted is the full triangular sum for the current pixel. outgoing is the plain sum of the
    // window's left half with the centre, incoming that of the right half without it.
    std::array<std::uint64_t, maxChannels> weighted {}, incoming {}, outgoing {};
};

// Needs a line of at least one pixel, a radius within the tables and a stack of (2 * radius + 1) *
// channels bytes. Example with radius 1 and pixels 10, 20, 30: the first sum is 10 + 2 * 10 + 20 =
// 50, which gives 12 after the shift drops the fraction.
void blurLine (const Line& line, int radius, std::vector<juce::uint8>& stack)
{
    const int windowSize = 2 * radius + 1;
    const int last = line.length - 1;
    const int channels = line.channels;
    const auto mul = (std::uint64_t) multiplierTable[(size_t) radius];
    const auto shr = shiftTable[(size_t) radius];

    auto stackEntry = [&] (int index)
    { return stack.data() + index * channels; };
    auto store = [&] (int index, const juce::uint8* source)
    {
        std::copy (source, source + channels, stackEntry (index));
    };

    Sums sums;

    // The left half of the window (and its centre) is the first pixel repeated.
    for (int i = 0; i <= radius; ++i)
    {
        store (i, line.pixel (0));
        for (int c = 0; c < channels; ++c)
        {
            sums.weighted[(size_t) c] += (std::uint64_t) line.pixel (0)[c] * (std::uint64_t) (i + 1);
            sums.outgoing[(size_t) c] += line.pixel (0)[c];
        }
    }

    for (int i = 1; i <= radius; ++i)
    {
        // On lines shorter than the radius the index stops at the last pixel, which repeats it
        // beyond the end.
        const auto* source = line.pixel (juce::jmin (i, last));
        store (i + radius, source);
        for (int c = 0; c < channels; ++c)
        {
            sums.weighted[(size_t) c] += (std::uint64_t) source[c] * (std::uint64_t) (radius + 1 - i);
            sums.incoming[(size_t) c] += source[c];
        }
    }

    // The centre of the window sits at this entry; it moves round the buffer while the stored
    // pixels stay put.
    int stackPointer = radius;

    for (int x = 0; x < line.length; ++x)
    {
        // Written in place: the pixels the window still needs to its left are in the stack.
        auto* target = line.pixel (x);
        for (int c = 0; c < channels; ++c)
            target[c] = (juce::uint8) ((sums.weighted[(size_t) c] * mul) >> shr);

        // The oldest entry lies radius places behind the centre, counted round the buffer. With
        // radius 1 and the centre at 1, 1 + 3 - 1 = 3 wraps to 0.
        int stackStart = stackPointer + windowSize - radius;
        if (stackStart >= windowSize)
            stackStart -= windowSize;

        auto* leaving = stackEntry (stackStart);
        // This reads ahead of the writing. The last pixel is itself overwritten only in the final
        // turn, after which no output follows, so the repeated value is still the original
        // wherever it counts.
        const auto* entering = line.pixel (juce::jmin (x + radius + 1, last));

        for (int c = 0; c < channels; ++c)
        {
            // The order matters: the left half loses one weight each while the leaving pixel is
            // still counted, and the entering pixel joins incoming before that is added, so it
            // starts with weight 1. In the example 50 - 20 + (20 + 30) = 80, which is 10 + 2 * 20
            // + 30.
            sums.weighted[(size_t) c] -= sums.outgoing[(size_t) c];
            sums.outgoing[(size_t) c] -= leaving[c];
            leaving[c] = entering[c];
            sums.incoming[(size_t) c] += entering[c];
            sums.weighted[(size_t) c] += sums.incoming[(size_t) c];
        }

        if (++stackPointer >= windowSize)
            stackPointer = 0;

        const auto* centre = stackEntry (stackPointer);
        for (int c = 0; c < channels; ++c)
        {
            // The new centre changes halves: from the next step on its weight falls instead of
            // rising.
            sums.outgoing[(size_t) c] += centre[c];
            sums.incoming[(size_t) c] -= centre[c];
        }
    }
}
} // namespace

std::uint16_t multiplier (int radius)
{
    // A radius outside the table is limited to its ends, so -5 reads entry 0 and 300 reads entry
    // 254.
    return multiplierTable[(size_t) juce::jlimit (0, maxRadius, radius)];
}

std::uint8_t shift (int radius)
{
    return shiftTable[(size_t) juce::jlimit (0, maxRadius, radius)];
}

void blur (juce::Image& image, int radius)
{
    radius = juce::jlimit (0, maxRadius, radius);
    if (radius == 0 || ! image.isValid())
        return;

    // This maps the image's own pixels, so other Image objects that share them see the blur too.
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const int channels = juce::jmin (maxChannels, data.pixelStride);
    std::vector<juce::uint8> stack ((size_t) ((2 * radius + 1) * channels));

    for (int y = 0; y < data.height; ++y)
        blurLine ({ data.getLinePointer (y), data.width, data.pixelStride, channels }, radius, stack);

    for (int x = 0; x < data.width; ++x)
        blurLine ({ data.getPixelPointer (x, 0), data.height, data.lineStride, channels }, radius, stack);
}
} // namespace stackblur
