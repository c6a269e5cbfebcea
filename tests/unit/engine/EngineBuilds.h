#pragma once

// What the engine's digest tests share: a seeded generator that gives the same numbers on
// every compiler and processor, a digest over exact bit patterns, and the choice of the
// chain's build. It needs nothing but the engine, so the engine-alone project (built for
// other processors) compiles it too.

#include "engine/Engine.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace korva::test::engine
{

/** SplitMix64: the same numbers from every compiler and standard library. */
struct Random
{
    std::uint64_t state;

    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    float unit() { return (float) (next() >> 40) * 0x1p-24f; } // [0, 1)
    int below (int n) { return (int) (next() % (std::uint64_t) n); }
    bool chance (float p) { return unit() < p; }

    template <typename T, std::size_t N>
    T pick (const T (&choices)[N])
    {
        return choices[below ((int) N)];
    }
};

/** FNV-1a over the exact bit patterns. */
struct Digest
{
    std::uint64_t value = 0xcbf29ce484222325ull;

    void add (std::uint32_t word)
    {
        for (int byte = 0; byte < 4; ++byte)
        {
            value ^= (word >> (8 * byte)) & 0xffu;
            value *= 0x100000001b3ull;
        }
    }

    void add (float sample)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &sample, sizeof bits);
        add (bits);
    }
};

/** The chain's builds: the portable baseline, AVX2, and AVX2 with AVX-512's registers. */
enum class Build
{
    baseline,
    avx2,
    widest
};

inline void choose (korva::engine::Engine& engine, Build build)
{
    engine.setWideVectorsAllowed (build != Build::baseline);
    engine.setWidestVectorsAllowed (build == Build::widest);
}

} // namespace korva::test::engine
