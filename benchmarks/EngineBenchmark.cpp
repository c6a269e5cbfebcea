// Speed of the engine alone (no processor around it) at 48 kHz stereo in 512-sample
// blocks, steady and with a parameter moving every block. Changing the parameter is a
// store into the block's values, so the ramping case needs no paused timing. The counter
// "realtime" is seconds of audio processed per second of CPU time on one core.

#include <benchmark/benchmark.h>

#include "engine/Engine.h"

#include <random>

namespace
{
using korva::engine::BlockParameters;
using korva::params::Param;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct EngineRig
{
    explicit EngineRig (const BlockParameters& startValues) : values (startValues)
    {
        engine.prepare (sampleRate, blockSize, values);

        std::mt19937 random (1234);
        std::uniform_real_distribution<float> noise (-0.25f, 0.25f);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                input[(size_t) ch][(size_t) i] = noise (random);
    }

    void processOneBlock()
    {
        buffer = input;
        engine.process (buffer[0].data(), buffer[1].data(), blockSize, sampleRate, values);
        benchmark::DoNotOptimize (buffer);
    }

    korva::engine::Engine engine;
    BlockParameters values;
    std::array<std::array<float, blockSize>, 2> input {}, buffer {};
};

void reportRealtime (benchmark::State& state)
{
    const double audioSeconds = (double) state.iterations() * blockSize / sampleRate;
    state.counters["realtime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}

BlockParameters everythingEngaged()
{
    auto values = BlockParameters::defaults();
    values[Param::hpfHz] = 120.0f;
    values[Param::lpfHz] = 8000.0f;
    values[Param::filterButton] = 1.0f;
    values[Param::limiterButton] = 2.0f;
    values[Param::channelMode] = 1.0f;
    values[Param::msDelayForPhase] = 3.0f;
    values[Param::korvaBite] = 10.0f;
    values[Param::korvaDrive] = 10.0f;
    return values;
}

void BM_EngineDefaultsSteady (benchmark::State& state)
{
    EngineRig rig (BlockParameters::defaults());
    for (auto _ : state)
        rig.processOneBlock();
    reportRealtime (state);
}

void BM_EngineEverythingEngaged (benchmark::State& state)
{
    EngineRig rig (everythingEngaged());
    for (auto _ : state)
        rig.processOneBlock();
    reportRealtime (state);
}

/** Level moves every block, as under automation, so every block takes the ramping path. */
void BM_EngineRampingEveryBlock (benchmark::State& state)
{
    EngineRig rig (BlockParameters::defaults());
    bool up = false;
    for (auto _ : state)
    {
        up = ! up;
        rig.values[Param::korvaLevel] = up ? 3.0f : -3.0f;
        rig.processOneBlock();
    }
    reportRealtime (state);
}

BENCHMARK (BM_EngineDefaultsSteady);
BENCHMARK (BM_EngineEverythingEngaged);
BENCHMARK (BM_EngineRampingEveryBlock);
} // namespace
