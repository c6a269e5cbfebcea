#pragma once

// Included only by EngineChain.cpp: the controls a chunk of samples sees (held for the
// whole chunk, stepped sample by sample, or only the gains stepped) and how the stages
// read them.

#include "engine/ChainFrames.h"
#include "engine/ChainKernels.h"
#include "engine/Engine.h"

#include <array>

namespace korva::engine
{
namespace
{
using namespace korva::chain;

/** The smoothed values and cut-filter coefficients one sample of the chain sees. */
struct SampleControls
{
    RampValues values;
    CutCoefficients highPass, lowPass;
    int delayWhole;
    float delayFraction;
};

/** Samples per pass of the staged loop: each stage runs over a chunk before the next
    starts, so the stages' long latencies (the tanh above all) overlap across samples.
    64 spreads each pass's start and end (the tone wavefront's fill and drain, the tanh's
    pipeline) over enough samples; the buffers of a block stay under 20 kB of stack. */
constexpr int chunkLength = 64;
using ChunkControls = std::array<SampleControls, chunkLength>;

/** Steady path: one set of values for every sample. The stages take it by value, so the
    compiler sees a private copy and keeps it in registers across the sample loop. */
struct SteadyControls
{
    SampleControls values;
    const SampleControls& operator[] (int) const noexcept { return values; }

    /** Whether a ramp's value is the same for every sample of the chunk. */
    static constexpr bool holds (Ramp) noexcept { return true; }
};

/** Ramping path: each sample's own values. */
struct RampingControls
{
    const ChunkControls* chunk;
    const SampleControls& operator[] (int i) const noexcept { return (*chunk)[(size_t) i]; }

    static constexpr bool holds (Ramp) noexcept { return false; }
};

/** The ramps that only scale the signal: while nothing else moves, a block ramps on the
    steady path's code with just these values taken sample by sample. */
constexpr std::array<Ramp, 8> gainRamps { Ramp::inputGain, Ramp::outputGain, Ramp::levelGain, Ramp::driveGain,
                                          Ramp::driveCompensation, Ramp::mix, Ramp::bypassFade, Ramp::polarity };

/** A ramp's row in gainRamps, or -1. */
constexpr int gainSlotOf (Ramp r) noexcept
{
    for (std::size_t i = 0; i < gainRamps.size(); ++i)
        if (gainRamps[i] == r)
            return (int) i;
    return -1;
}

using ChunkGains = std::array<std::array<float, chunkLength>, gainRamps.size()>;

/** Ramping path while only gains move: the chunk's values, with each gain's own value per
    sample. c[i] is a view of sample i that reads like a SampleControls. */
struct GainRampControls
{
    SampleControls held;
    const ChunkGains* gains;

    struct Values
    {
        const RampValues& held;
        const ChunkGains& gains;
        int i;

        float operator[] (Ramp r) const noexcept
        {
            const int slot = gainSlotOf (r);
            return slot >= 0 ? gains[(size_t) slot][(size_t) i] : held[r];
        }
    };

    struct Sample
    {
        Values values;
        const CutCoefficients &highPass, &lowPass;
        int delayWhole;
        float delayFraction;
    };

    Sample operator[] (int i) const noexcept
    {
        return { { held.values, *gains, i }, held.highPass, held.lowPass, held.delayWhole, held.delayFraction };
    }

    static constexpr bool holds (Ramp r) noexcept { return gainSlotOf (r) < 0; }
};

/** A control as a frame for each sample of a loop: where this kind of chunk holds it
    still, fetched once before the loop and kept in a register. */
template <Ramp r, typename Controls>
struct ControlFrame
{
    Frame first;

    explicit ControlFrame (const Controls& c) noexcept : first (broadcast (c[0].values[r])) {}

    Frame at (const Controls& c, int i) const noexcept
    {
        if constexpr (Controls::holds (r))
            return first;
        else
            return broadcast (c[i].values[r]);
    }

    /** Samples i and i + 1 side by side, as the frames of loadPairOfFrames. */
    __attribute__ ((always_inline)) Wide atPair (const Controls& c, int i) const noexcept
    {
        if constexpr (Controls::holds (r))
            return __builtin_shufflevector (first, first, 0, 1, 2, 3, 4, 5, 6, 7);
        else
            return __builtin_shufflevector (broadcast (c[i].values[r]), broadcast (c[i + 1].values[r]), 0, 1, 2, 3, 4,
                                            5, 6, 7);
    }
};

/** Whether the chunk's cut filters, their placement, the Bite shape and the delay hold
    still, so the decisions and coefficients of the first sample hold for all. */
template <typename Controls>
constexpr bool filtersHold = Controls::holds (Ramp::postWeight) && Controls::holds (Ramp::highPassOn)
                             && Controls::holds (Ramp::lowPassOn) && Controls::holds (Ramp::highPassCutoff)
                             && Controls::holds (Ramp::lowPassCutoff) && Controls::holds (Ramp::biteAmount)
                             && Controls::holds (Ramp::clipGain) && Controls::holds (Ramp::clipMakeup)
                             && Controls::holds (Ramp::clipBlend) && Controls::holds (Ramp::phaseDelay);
} // namespace
} // namespace korva::engine
