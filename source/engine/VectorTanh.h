#pragma once

#include "engine/ChainMath.h"
#include "engine/ProcessorFamily.h"

#include <cstdint>
#include <cstring>

// The wide instantiations live in functions compiled for AVX; GCC's note that 32-byte
// vectors pass differently without AVX concerns only calls that never leave those.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

/** preciseTanh for the two channels of a frame at once, to the bit.

    preciseTanh rounds a double-precision tanh (from libm's exp) to float. Here the double
    value is worked out with an exp of our own, vectorised and almost as accurate, and the
    result is kept only where it provably rounds to the same float as preciseTanh's: when
    the whole interval of the two computations' possible difference rounds to one float.
    Where it does not (about one value in a few thousand, more for tiny values) and for
    NaN, the lane falls back to preciseTanh itself. */
namespace korva::chain
{

using Float2 = float __attribute__ ((vector_size (8)));
using Double2 = double __attribute__ ((vector_size (16)));
using Int32x2 = std::int32_t __attribute__ ((vector_size (8)));
using Int64x2 = std::int64_t __attribute__ ((vector_size (16)));

namespace detail
{
/** exp(y) for 0 <= y <= 40 with a relative error below 1e-15: y = k ln2 + r with
    |r| <= ln2 / 2 (ln2 split in two so k ln2 is exact), a degree-12 Taylor polynomial of
    r (truncation error below 4e-16) and 2^k put together from its bits. */
template <typename Doubles, typename Int64s>
__attribute__ ((always_inline)) inline Doubles expOfSmallRange (Doubles y) noexcept
{
    constexpr double invLn2 = 0x1.71547652b82fep0;
    constexpr double ln2High = 0x1.62e42feep-1;      // 6.93147180369123816490e-01, trailing zeros
    constexpr double ln2Low = 0x1.a39ef35793c76p-33; // 1.90821492927058770002e-10
    constexpr double shifter = 0x1.8p52;             // rounds to a whole number in the low bits

    const Doubles shifted = y * invLn2 + shifter;
    const Int64s k = (Int64s) shifted - (Int64s) (Doubles {} + shifter);
    const Doubles kd = shifted - shifter;
    const Doubles r = (y - kd * ln2High) - kd * ln2Low;

    // Estrin's scheme: the same polynomial as Horner's, with a quarter of the latency.
    const Doubles r2 = r * r;
    const Doubles r4 = r2 * r2;
    const Doubles r8 = r4 * r4;
    const Doubles p01 = r + 1.0;
    const Doubles p23 = r * (1.0 / 6.0) + 0.5;
    const Doubles p45 = r * (1.0 / 120.0) + (1.0 / 24.0);
    const Doubles p67 = r * (1.0 / 5040.0) + (1.0 / 720.0);
    const Doubles p89 = r * (1.0 / 362880.0) + (1.0 / 40320.0);
    const Doubles p1011 = r * (1.0 / 39916800.0) + (1.0 / 3628800.0);
    const Doubles p03 = p23 * r2 + p01;
    const Doubles p47 = p67 * r2 + p45;
    const Doubles p811 = p1011 * r2 + p89;
    const Doubles p07 = p47 * r4 + p03;
    const Doubles p812 = (1.0 / 479001600.0) * r4 + p811;
    const Doubles p = p812 * r8 + p07;

    const Doubles twoToK = (Doubles) ((k + 1023) << 52);
    return p * twoToK;
}

/** How far the double-precision tanh here may be from preciseTanh's: the two exps' errors
    (below 1e-15 and 0.52 ulp) shrink through 1 - 2 / (e + 1), and each of the three
    operations may round differently by an ulp of a value below 2. Generous by a factor of
    ten. */
inline constexpr double tanhDifferenceBound = 2.0e-14;

/** Whether any bit of an integer vector is set. */
template <typename Ints>
__attribute__ ((always_inline)) inline bool anyBitSet (Ints v) noexcept
{
    constexpr size_t numWords = sizeof (Ints) / sizeof (std::uint64_t);
    std::uint64_t words[numWords];
    std::memcpy (words, &v, sizeof v);
    std::uint64_t any = 0;
    for (size_t i = 0; i < numWords; ++i)
        any |= words[i];
    return any != 0;
}
} // namespace detail

/** preciseTanh of every lane of x whose bit is set in lanesInUse; the other lanes come
    back unspecified. Floats holds N floats, Doubles N doubles, Int32s and Int64s N
    integers of those widths. */
template <typename Floats, typename Doubles, typename Int32s, typename Int64s>
__attribute__ ((always_inline)) inline Floats preciseTanhLanes (Floats x, unsigned lanesInUse) noexcept
{
    constexpr int numLanes = (int) (sizeof (Floats) / sizeof (float));
    const Int32s signBit = Int32s {} + INT32_MIN;
    const Floats magnitude = (Floats) ((Int32s) x & ~signBit);

    // Below 2^-13 tanh rounds to x itself; from 20 up (and for infinity) it rounds to 1.
    const Int32s tiny = magnitude < 0x1p-13f;
    const Int32s saturated = magnitude >= 20.0f;

    Doubles m = __builtin_convertvector(magnitude, Doubles);
    m = m < 20.0 ? m : Doubles {} + 20.0; // also turns NaN into 20
    const Doubles e = detail::expOfSmallRange<Doubles, Int64s> (m * 2.0);
    const Doubles t = 1.0 - 2.0 / (e + 1.0);

    // t itself lies between the two ends, so where they round alike it rounds to them too.
    const Floats low = __builtin_convertvector(t - detail::tanhDifferenceBound, Floats);
    const Floats high = __builtin_convertvector(t + detail::tanhDifferenceBound, Floats);

    // NaN compares unequal to everything, so a NaN lane is never certain.
    const Int32s certain = ((low == high) | saturated | tiny) & (magnitude == magnitude);

    Floats result = saturated ? Floats {} + 1.0f : high;
    result = (Floats) ((Int32s) result | ((Int32s) x & signBit));
    result = tiny ? x : result;

    // One test for all lanes, which almost always finds them all certain.
    Int32s inUse {};
    for (int lane = 0; lane < numLanes; ++lane)
        inUse[lane] = ((lanesInUse >> lane) & 1u) != 0 ? -1 : 0;

    if (__builtin_expect (detail::anyBitSet (inUse & ~certain), 0)) // [[unlikely]] is C++20
        for (int lane = 0; lane < numLanes; ++lane)
            if ((lanesInUse >> lane) & 1u)
                if (! certain[lane])
                    result[lane] = preciseTanh (x[lane]);

    return result;
}

/** preciseTanhLanes in place, for callers compiled for wider vectors than these functions:
    a vector wider than 16 bytes may not cross into them by value (clang refuses, as the
    calling conventions differ). */
template <typename Floats, typename Doubles, typename Int32s, typename Int64s>
__attribute__ ((always_inline)) inline void preciseTanhLanesInPlace (Floats& x, unsigned lanesInUse) noexcept
{
    x = preciseTanhLanes<Floats, Doubles, Int32s, Int64s> (x, lanesInUse);
}

/** preciseTanh of lane 0 and, when stereo, lane 1 (lane 1 is left unspecified in mono). */
template <bool stereo>
inline Float2 preciseTanh2 (Float2 x) noexcept
{
    return preciseTanhLanes<Float2, Double2, Int32x2, Int64x2> (x, stereo ? 3u : 1u);
}

/** Whether this processor has AVX2 and FMA, for shapeFramesWide. Not for the audio
    thread's first call (it asks the processor). Never true where the x86 builds are left
    out. */
bool processorHasWideVectors() noexcept;

/** Whether this processor has AVX-512 (F, VL and DQ) besides AVX2 and FMA. Not for the
    audio thread's first call either. */
bool processorHasWidestVectors() noexcept;

#if KORVA_X86_CHAIN_BUILDS
/** preciseTanh of lanes 0 and (stereo) 1 of each of n frames of four floats, in place,
    four values at a time with AVX2 and FMA. Only where processorHasWideVectors(). */
void shapeFramesWide (float* frames, int numFrames, bool stereo) noexcept;
#endif

} // namespace korva::chain

#pragma GCC diagnostic pop
