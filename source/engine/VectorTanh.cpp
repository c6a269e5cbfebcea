#include "engine/VectorTanh.h"

// See VectorTanh.h: the 32-byte vectors never cross a call compiled without AVX.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace korva::chain
{
namespace
{
using Float4 = float __attribute__ ((vector_size (16)));
using Double4 = double __attribute__ ((vector_size (32)));
using Int32x4 = std::int32_t __attribute__ ((vector_size (16)));
using Int64x4 = std::int64_t __attribute__ ((vector_size (32)));

// The wide path is a function of its own compiled for AVX2 and FMA; the fused
// multiply-adds only change the exp's last bits, which the certainty check allows for.
template <bool stereo>
__attribute__ ((target ("avx2,fma"))) void shapeFramesWideImpl (float* frames, int numFrames) noexcept
{
    int i = 0;
    for (; i + 1 < numFrames; i += 2)
    {
        float* first = frames + 4 * i;
        float* second = first + 4;
        const Float4 x { first[0], first[1], second[0], second[1] };
        const Float4 y = preciseTanhLanes<Float4, Double4, Int32x4, Int64x4> (x, stereo ? 0xfu : 0x5u);
        first[0] = y[0];
        second[0] = y[2];
        if constexpr (stereo)
        {
            first[1] = y[1];
            second[1] = y[3];
        }
    }

    if (i < numFrames)
    {
        float* last = frames + 4 * i;
        const Float2 y = preciseTanh2<stereo> (Float2 { last[0], last[1] });
        last[0] = y[0];
        if constexpr (stereo)
            last[1] = y[1];
    }
}
} // namespace

bool processorHasWideVectors() noexcept
{
    // Normally done by a library constructor; asked here too in case an instance is made
    // from another constructor before that one ran.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}

void shapeFramesWide (float* frames, int numFrames, bool stereo) noexcept
{
    if (stereo)
        shapeFramesWideImpl<true> (frames, numFrames);
    else
        shapeFramesWideImpl<false> (frames, numFrames);
}

} // namespace korva::chain
