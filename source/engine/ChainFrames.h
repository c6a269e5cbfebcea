#pragma once

// Included only by EngineChain.cpp: the chain's frame of two channels and its SIMD
// helpers, in an unnamed namespace so that each of the chain's builds inlines its own.

#include "engine/ProcessorFamily.h"

#include <cstdint>
#include <cstring>

#if KORVA_X86_CHAIN_BUILDS
 #include <immintrin.h>
#endif

namespace korva::engine
{
namespace
{
//==============================================================================
// The two channels of a sample travel together in one SIMD register, lanes 0 (left) and
// 1 (right), so every filter's two independent recurrences run side by side; lanes 2 and
// 3 carry zeros. Vector arithmetic rounds each lane exactly as the scalar float
// operation would, and every expression below keeps the operand order of the scalar
// chain it replaces, so the result is the same to the bit.
using Frame = float __attribute__ ((vector_size (16)));
using FrameMask = std::int32_t __attribute__ ((vector_size (16)));

inline Frame broadcast (float value) noexcept { return Frame { value, value, value, value }; }
inline Frame pack (float left, float right) noexcept { return Frame { left, right, 0.0f, 0.0f }; }

inline Frame select (FrameMask mask, Frame ifTrue, Frame ifFalse) noexcept
{
    return (Frame) (((FrameMask) ifTrue & mask) | ((FrameMask) ifFalse & ~mask));
}

#if KORVA_X86_CHAIN_BUILDS
/** max (a, b) lane by lane as the processor's MAXPS: a where a > b, else b (so b where
    either is NaN). */
inline Frame maxFrame (Frame a, Frame b) noexcept { return (Frame) _mm_max_ps ((__m128) a, (__m128) b); }

/** min (a, b) lane by lane as MINPS: a where a < b, else b. */
inline Frame minFrame (Frame a, Frame b) noexcept { return (Frame) _mm_min_ps ((__m128) a, (__m128) b); }
#else
/** The same selections as x86's MAXPS and MINPS, written out: a where a > b (a < b),
    else b, so b where either is NaN. Other processors' own max and min instructions
    treat NaN and signed zeros otherwise, so they are not asked for. */
inline Frame maxFrame (Frame a, Frame b) noexcept { return select (a > b, a, b); }

inline Frame minFrame (Frame a, Frame b) noexcept { return select (a < b, a, b); }
#endif

/** std::clamp lane by lane, NaN and signed zeros included: v < lo ? lo : v, then
    hi < v ? hi : v. */
inline Frame clampFrame (Frame v, Frame lo, Frame hi) noexcept { return minFrame (hi, maxFrame (lo, v)); }

/** Eight lanes: the two channels of four frames, or of four filters side by side. */
using Wide = float __attribute__ ((vector_size (32)));
using WideMask = std::int32_t __attribute__ ((vector_size (32)));

__attribute__ ((always_inline)) inline Wide broadcastWide (float value) noexcept { return Wide {} + value; }

/** Frames i and i + 1 of a buffer as one eight-lane vector, and back. */
__attribute__ ((always_inline)) inline Wide loadPairOfFrames (const Frame* frames) noexcept
{
    Wide pair;
    std::memcpy (&pair, frames, sizeof pair);
    return pair;
}

__attribute__ ((always_inline)) inline void storePairOfFrames (Frame* frames, Wide pair) noexcept { std::memcpy (frames, &pair, sizeof pair); }

/** Lanes 0 and 1 of a frame to and from a ring position (on x86 MOVQ; the load zeroes
    lanes 2 and 3). */
#if KORVA_X86_CHAIN_BUILDS
inline void storePair (float* destination, Frame frame) noexcept
{
    _mm_storel_epi64 (reinterpret_cast<__m128i*> (destination), (__m128i) frame);
}

inline Frame loadPair (const float* source) noexcept
{
    return (Frame) _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (source));
}
#else
inline void storePair (float* destination, Frame frame) noexcept
{
    std::memcpy (destination, &frame, 2 * sizeof (float));
}

inline Frame loadPair (const float* source) noexcept
{
    Frame frame {};
    std::memcpy (&frame, source, 2 * sizeof (float));
    return frame;
}
#endif
} // namespace
} // namespace korva::engine
