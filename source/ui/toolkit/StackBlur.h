#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

/*  Stack Blur: a fast approximation of a Gaussian blur with a triangular kernel. Each
    output channel is the weighted sum of the 2r + 1 pixels around it, the pixel at
    distance d weighing r + 1 - |d| (so the weights add up to (r + 1)²), with the first
    and last pixel of a row or column repeated beyond its ends. The sum is divided by
    (r + 1)² in fixed point: (sum * multiplier (r)) >> shift (r), with the published
    tables of the algorithm.
*/
namespace stackblur
{
constexpr int maxRadius = 254;

std::uint16_t multiplier (int radius);
std::uint8_t shift (int radius);

/** Blurs every row, then every column, of the image in place, on all four 8-bit
    channels of each pixel independently. The radius is limited to 0..254; 0 leaves
    the image as it is. */
void blur (juce::Image& image, int radius);
} // namespace stackblur
