// The chain is compiled three times (the x86-64 baseline, AVX2, and AVX2 with AVX-512's
// registers) and picks one at run time. The recorded digests check the one this processor
// picks and the baseline; here the AVX2 build, which only processors without AVX-512 pick,
// must give the same bits as the others, block by block, steady and ramping, stereo and
// mono.

#include <gtest/gtest.h>

#include "EngineBuilds.h"
#include "engine/Engine.h"

#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using korva::engine::BlockParameters;
using korva::engine::Engine;
using korva::params::Param;
using korva::test::engine::Build;
using korva::test::engine::choose;

struct Case
{
    const char* name;
    bool stereo;
    int blockSize;
    /** Parameters that move, each block a new random value inside its range. */
    std::vector<Param> moving;
    /** Set once, before the first block. */
    std::vector<std::pair<Param, float>> fixed;
};

/** Every block's output of one build, bit patterns appended. */
std::vector<std::uint32_t> run (const Case& c, Build build)
{
    constexpr double rate = 48000.0;
    constexpr int numBlocks = 40;

    auto values = BlockParameters::defaults();
    for (const auto& [param, value] : c.fixed)
        values[param] = value;

    Engine engine;
    choose (engine, build);
    engine.prepare (rate, c.blockSize, values);

    std::mt19937 random (99);
    std::uniform_real_distribution<float> noise (-0.6f, 0.6f), unit (0.0f, 1.0f);
    std::vector<float> left ((size_t) c.blockSize), right ((size_t) c.blockSize);
    std::vector<std::uint32_t> bits;

    for (int block = 0; block < numBlocks; ++block)
    {
        for (const auto param : c.moving)
        {
            const auto& row = korva::params::rowOf (param);
            values[param] = row.start + unit (random) * (row.end - row.start);
        }

        for (int i = 0; i < c.blockSize; ++i)
        {
            left[(size_t) i] = noise (random);
            right[(size_t) i] = noise (random);
        }

        engine.process (left.data(), c.stereo ? right.data() : nullptr, c.blockSize, rate, values);

        for (int i = 0; i < c.blockSize; ++i)
            for (const auto* channel : { &left, &right })
            {
                std::uint32_t word;
                std::memcpy (&word, channel->data() + i, sizeof word);
                bits.push_back (word);
            }
    }
    return bits;
}

TEST (VectorBuilds, EveryBuildOfTheChainGivesTheSameBits)
{
    if (! korva::chain::processorHasWideVectors())
        GTEST_SKIP() << "no AVX2 with FMA here";

    const std::vector<std::pair<Param, float>> everythingEngaged {
        { Param::hpfHz, 120.0f },
        { Param::lpfHz, 8000.0f },
        { Param::filterButton, 1.0f },
        { Param::limiterButton, 2.0f },
        { Param::channelMode, 1.0f },
        { Param::msDelayForPhase, 3.0f },
        { Param::korvaBite, 10.0f },
        { Param::korvaDrive, 10.0f },
    };

    const Case cases[] {
        { "steady defaults", true, 512, {}, {} },
        { "steady, everything engaged", true, 512, {}, everythingEngaged },
        { "gains moving", true, 512, { Param::korvaLevel, Param::inputGain, Param::globalMix }, {} },
        { "gains moving, everything engaged", true, 437, { Param::outputGain, Param::korvaDrive }, everythingEngaged },
        { "filters, delay and Bite moving", true, 300, { Param::hpfHz, Param::lpfHz, Param::msDelayForPhase, Param::korvaBite, Param::korvaTone }, { { Param::limiterButton, 1.0f } } },
        { "mono, everything moving", false, 129, { Param::korvaLevel, Param::korvaBite, Param::hpfHz, Param::filterButton, Param::wetPolarity }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto baseline = run (c, Build::baseline);
        EXPECT_EQ (run (c, Build::avx2), baseline);
        EXPECT_EQ (run (c, Build::widest), baseline);
    }
}
} // namespace
