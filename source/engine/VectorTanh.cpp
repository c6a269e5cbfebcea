#include "engine/VectorTanh.h"

#include <cstring>

#if __has_include(<valgrind/valgrind.h>)
 #include <valgrind/valgrind.h>
#endif

// See VectorTanh.h: the 32-byte vectors never cross a call compiled without AVX.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace korva::chain
{
#if ! KORVA_X86_CHAIN_BUILDS
// The wide paths are x86 code; every other processor shapes with preciseTanh2.
bool processorHasWideVectors() noexcept { return false; }
bool processorHasWidestVectors() noexcept { return false; }
#else
namespace
{
/** Valgrind cannot decode every AVX form the compiler writes (a register-to-register
    VMOVQ stops it with SIGILL), so a run under it, such as the plug-ins' leak check,
    takes the portable path; the output is the same to the bit either way. */
bool runningUnderValgrind() noexcept
{
 #ifdef RUNNING_ON_VALGRIND
    return RUNNING_ON_VALGRIND != 0;
 #else
    return false;
 #endif
}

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

using Float8 = float __attribute__ ((vector_size (32)));
using Double8 = double __attribute__ ((vector_size (64)));
using Int32x8 = std::int32_t __attribute__ ((vector_size (32)));
using Int64x8 = std::int64_t __attribute__ ((vector_size (64)));

// With AVX-512 four frames go at once; what is left over takes the AVX2 path.
template <bool stereo>
__attribute__ ((target ("avx512f,avx512vl,avx512dq,avx2,fma"))) void shapeFramesWidestImpl (float* frames,
                                                                                            int numFrames) noexcept
{
    int i = 0;
    for (; i + 3 < numFrames; i += 4)
    {
        float* f = frames + 4 * i;
        if constexpr (stereo)
        {
            // Whole frames in, their first two lanes packed together by shuffles, and each
            // frame's pair written back with one 8-byte store.
            Float4 frame0, frame1, frame2, frame3;
            std::memcpy (&frame0, f, sizeof frame0);
            std::memcpy (&frame1, f + 4, sizeof frame1);
            std::memcpy (&frame2, f + 8, sizeof frame2);
            std::memcpy (&frame3, f + 12, sizeof frame3);
            Float8 y = __builtin_shufflevector (__builtin_shufflevector (frame0, frame1, 0, 1, 4, 5),
                                                __builtin_shufflevector (frame2, frame3, 0, 1, 4, 5), 0, 1, 2, 3, 4,
                                                5, 6, 7);
            preciseTanhLanesInPlace<Float8, Double8, Int32x8, Int64x8> (y, 0xffu);
            const Float4 low = __builtin_shufflevector (y, y, 0, 1, 2, 3);
            const Float4 high = __builtin_shufflevector (y, y, 4, 5, 6, 7);
            std::memcpy (f, &low, 2 * sizeof (float));
            std::memcpy (f + 4, reinterpret_cast<const float*> (&low) + 2, 2 * sizeof (float));
            std::memcpy (f + 8, &high, 2 * sizeof (float));
            std::memcpy (f + 12, reinterpret_cast<const float*> (&high) + 2, 2 * sizeof (float));
        }
        else
        {
            Float8 y { f[0], f[1], f[4], f[5], f[8], f[9], f[12], f[13] };
            preciseTanhLanesInPlace<Float8, Double8, Int32x8, Int64x8> (y, 0x55u);
            for (int frame = 0; frame < 4; ++frame)
                f[4 * frame] = y[2 * frame];
        }
    }

    if (i < numFrames)
        shapeFramesWideImpl<stereo> (frames + 4 * i, numFrames - i);
}

} // namespace

bool processorHasWidestVectors() noexcept
{
    __builtin_cpu_init();
    return ! runningUnderValgrind() && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl")
           && __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}

namespace
{
// Asked once when the library loads, so no audio thread ever waits on a first-use guard.
const bool widestVectors = processorHasWidestVectors();
} // namespace

bool processorHasWideVectors() noexcept
{
    // Normally done by a library constructor; asked here too in case an instance is made
    // from another constructor before that one ran.
    __builtin_cpu_init();
    return ! runningUnderValgrind() && __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}

void shapeFramesWide (float* frames, int numFrames, bool stereo) noexcept
{
    if (widestVectors)
    {
        if (stereo)
            shapeFramesWidestImpl<true> (frames, numFrames);
        else
            shapeFramesWidestImpl<false> (frames, numFrames);
    }
    else if (stereo)
    {
        shapeFramesWideImpl<true> (frames, numFrames);
    }
    else
    {
        shapeFramesWideImpl<false> (frames, numFrames);
    }
}

#endif

} // namespace korva::chain
