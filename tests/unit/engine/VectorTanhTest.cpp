// The drive's vectorised tanh must give preciseTanh's bits for every input, on the narrow
// path and, where the processor has them, the wide one.

#include <gtest/gtest.h>

#include "engine/VectorTanh.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace korva::chain;

namespace
{
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }

/** Values over every binade the drive can reach, both signs, and the edges. */
std::vector<float> testValues()
{
    std::vector<float> values { 0.0f, -0.0f, 0x1p-13f, -0x1p-13f, std::nextafter (0x1p-13f, 0.0f), 1.0e-30f,
                                20.0f, -20.0f, std::nextafter (20.0f, 0.0f), 9.0f, 8.9f, 1.0e30f, -3.0e38f,
                                std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min() };

    std::mt19937 random (11);
    std::uniform_real_distribution<float> mantissa (1.0f, 2.0f);
    std::uniform_int_distribution<int> exponent (-20, 7);
    for (int i = 0; i < 400000; ++i)
        values.push_back ((random() & 1u ? -1.0f : 1.0f) * std::ldexp (mantissa (random), exponent (random)));
    return values;
}
} // namespace

TEST (VectorTanh, NarrowPathGivesPreciseTanhsBits)
{
    const auto values = testValues();
    int mismatches = 0;
    for (size_t i = 0; i + 1 < values.size(); i += 2)
    {
        const Float2 y = preciseTanh2<true> (Float2 { values[i], values[i + 1] });
        mismatches += ! sameBits (y[0], preciseTanh (values[i])) + ! sameBits (y[1], preciseTanh (values[i + 1]));

        const Float2 mono = preciseTanh2<false> (Float2 { values[i + 1], 0.0f });
        mismatches += ! sameBits (mono[0], preciseTanh (values[i + 1]));
    }
    EXPECT_EQ (mismatches, 0);
}

TEST (VectorTanh, WidePathGivesPreciseTanhsBits)
{
    if (! processorHasWideVectors())
        GTEST_SKIP() << "no AVX2 with FMA here";

    const auto values = testValues();
    for (const bool stereo : { true, false })
    {
        // Frames of four floats; lanes 2 and 3 are not the drive's and must stay as they were.
        std::vector<float> frames (values.size() * 2, 7.0f);
        const int numFrames = (int) values.size() / 2;
        for (int f = 0; f < numFrames; ++f)
        {
            frames[(size_t) (4 * f)] = values[(size_t) (2 * f)];
            frames[(size_t) (4 * f + 1)] = values[(size_t) (2 * f + 1)];
        }

        shapeFramesWide (frames.data(), numFrames - 1, stereo); // an odd count runs the tail too

        int mismatches = 0;
        for (int f = 0; f < numFrames - 1; ++f)
        {
            const auto* frame = frames.data() + 4 * f;
            mismatches += ! sameBits (frame[0], preciseTanh (values[(size_t) (2 * f)]));
            const float right = values[(size_t) (2 * f + 1)];
            mismatches += ! sameBits (frame[1], stereo ? preciseTanh (right) : right);
            mismatches += frame[2] != 7.0f || frame[3] != 7.0f;
        }
        EXPECT_EQ (mismatches, 0) << (stereo ? "stereo" : "mono");
    }
}
