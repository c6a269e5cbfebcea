// The engine's prepare and process: the per-block control and the drive chain, run stage
// by stage over short chunks of the block.

#include "engine/Engine.h"
#include "engine/VectorTanh.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#include <immintrin.h>

// The eight-lane vectors never cross a call compiled without AVX: every function that
// takes or returns one is inlined (GCC reports a call that is not even under this pragma).
#pragma GCC diagnostic ignored "-Wpsabi"

// Building with KORVA_PROFILE_STAGES keeps every stage of the sample loop a function of its
// own, so a sampling profiler can tell what each one costs.
// Otherwise every stage is inlined, so runChainWide compiles all of it for AVX2.
#ifdef KORVA_PROFILE_STAGES
 #define KORVA_STAGE __attribute__ ((noinline))
#else
 #define KORVA_STAGE __attribute__ ((always_inline)) inline
#endif

namespace korva::engine
{
namespace
{
using namespace korva::chain;

/** Which smoothers step with the samples: the limiter's two only while it runs, the
    channel mode only with a right channel, the cut-offs through their refresh logic. */
enum class Stepping
{
    always,
    whileLimiting,
    withRightChannel,
    cutoff
};

struct RampSpec
{
    Ramp ramp;
    double seconds;
    Stepping stepping;
};

/** Every smoother's ramp length and how it steps, at its Ramp's position. */
constexpr std::array<RampSpec, numRamps> rampSpecs { {
    { Ramp::inputGain, gainRampSeconds, Stepping::always },
    { Ramp::outputGain, gainRampSeconds, Stepping::always },
    { Ramp::levelGain, gainRampSeconds, Stepping::always },
    { Ramp::driveGain, gainRampSeconds, Stepping::always },
    { Ramp::driveCompensation, gainRampSeconds, Stepping::always },
    { Ramp::biteAmount, gainRampSeconds, Stepping::always },
    { Ramp::clipGain, gainRampSeconds, Stepping::always },
    { Ramp::clipMakeup, gainRampSeconds, Stepping::always },
    { Ramp::clipBlend, gainRampSeconds, Stepping::always },
    { Ramp::mix, gainRampSeconds, Stepping::always },
    { Ramp::bypassFade, gainRampSeconds, Stepping::always },
    { Ramp::postWeight, cutoffRampSeconds, Stepping::always },
    { Ramp::highPassCutoff, cutoffRampSeconds, Stepping::cutoff },
    { Ramp::lowPassCutoff, cutoffRampSeconds, Stepping::cutoff },
    { Ramp::highPassOn, highPassOnRampSeconds, Stepping::always },
    { Ramp::lowPassOn, cutoffRampSeconds, Stepping::always },
    { Ramp::polarity, polarityRampSeconds, Stepping::always },
    { Ramp::phaseDelay, slowRampSeconds, Stepping::always },
    { Ramp::limiterAmount, slowRampSeconds, Stepping::whileLimiting },
    { Ramp::limiterRelease, slowRampSeconds, Stepping::whileLimiting },
    { Ramp::channelMode, slowRampSeconds, Stepping::withRightChannel },
} };

constexpr bool rampSpecsInOrder() noexcept
{
    for (std::size_t i = 0; i < rampSpecs.size(); ++i)
        if ((std::size_t) rampSpecs[i].ramp != i)
            return false;
    return true;
}

static_assert (rampSpecsInOrder(), "every ramp's row sits at its Ramp's position");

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

/** max (a, b) lane by lane as the processor's MAXPS: a where a > b, else b (so b where
    either is NaN). */
inline Frame maxFrame (Frame a, Frame b) noexcept { return (Frame) _mm_max_ps ((__m128) a, (__m128) b); }

/** min (a, b) lane by lane as MINPS: a where a < b, else b. */
inline Frame minFrame (Frame a, Frame b) noexcept { return (Frame) _mm_min_ps ((__m128) a, (__m128) b); }

/** std::clamp lane by lane, NaN and signed zeros included: v < lo ? lo : v, then
    hi < v ? hi : v. */
inline Frame clampFrame (Frame v, Frame lo, Frame hi) noexcept { return minFrame (hi, maxFrame (lo, v)); }

/** One pedal biquad for both channels: transposed direct form II, in the order of
    juce::dsp::IIR::Filter. */
struct StereoBiquad
{
    Frame b0, b1, b2, a1, a2;
    Frame z0, z1;

    explicit StereoBiquad (const FilterPair& pair) noexcept
    {
        const auto* c = pair.coefficients->getRawCoefficients();
        b0 = broadcast (c[0]);
        b1 = broadcast (c[1]);
        b2 = broadcast (c[2]);
        a1 = broadcast (c[3]);
        a2 = broadcast (c[4]);
        z0 = pack (pair.state[0][0], pair.state[1][0]);
        z1 = pack (pair.state[0][1], pair.state[1][1]);
    }

    /** A mono block leaves the right channel's state as it was. */
    void storeTo (FilterPair& pair, bool stereo) const noexcept
    {
        pair.state[0] = { z0[0], z1[0] };
        if (stereo)
            pair.state[1] = { z0[1], z1[1] };
    }

    Frame process (Frame x) noexcept
    {
        const Frame y = b0 * x + z0;
        z0 = b1 * x - a1 * y + z1;
        z1 = b2 * x - a2 * y;
        return y;
    }
};

/** Eight lanes: the two channels of four frames, or of four filters side by side. */
using Wide = float __attribute__ ((vector_size (32)));
using WideMask = std::int32_t __attribute__ ((vector_size (32)));

__attribute__ ((always_inline)) inline Wide broadcastWide (float value) noexcept { return Wide {} + value; }

/** The pedal's four tone biquads (mid peak, fixed low-pass, tone low-pass, presence peak)
    as a wavefront over eight lanes: at step k, biquad j (lanes 2 j and 2 j + 1) takes
    sample k - j, whose input biquad j - 1 gave the step before. Each lane keeps exactly
    its own biquad's operations (transposed direct form II, as StereoBiquad), with a
    quarter of the vector work. A chunk fills the wavefront in three steps and drains it
    in three, so between chunks every biquad has seen the same samples. */
struct ToneWavefront
{
    Wide b0, b1, b2, a1, a2;
    Wide z0, z1;
    Wide output {}; // the last step's outputs

    ToneWavefront (const FilterPair& mid, const FilterPair& fixed, const FilterPair& tone,
                   const FilterPair& presence) noexcept
    {
        const std::array<const FilterPair*, 4> pairs { &mid, &fixed, &tone, &presence };
        for (size_t j = 0; j < 4; ++j)
        {
            const auto* c = pairs[j]->coefficients->getRawCoefficients();
            for (size_t channel = 0; channel < 2; ++channel)
            {
                const size_t lane = 2 * j + channel;
                b0[lane] = c[0];
                b1[lane] = c[1];
                b2[lane] = c[2];
                a1[lane] = c[3];
                a2[lane] = c[4];
                z0[lane] = pairs[j]->state[channel][0];
                z1[lane] = pairs[j]->state[channel][1];
            }
        }
    }

    /** A mono block leaves the right channel's states as they were. */
    void storeTo (FilterPair& mid, FilterPair& fixed, FilterPair& tone, FilterPair& presence,
                  bool stereo) const noexcept
    {
        const std::array<FilterPair*, 4> pairs { &mid, &fixed, &tone, &presence };
        for (size_t j = 0; j < 4; ++j)
            for (size_t channel = 0; channel < (stereo ? 2u : 1u); ++channel)
                pairs[j]->state[channel] = { z0[2 * j + channel], z1[2 * j + channel] };
    }

    /** One step with x, the frame of sample k, in: returns the tone frame of sample
        k - 3, the tone low-pass's output blended towards the presence peak's by bite.
        While the wavefront fills or drains, the lanes set in keep hold their state (no
        sample reached their biquad at this step). */
    template <bool fillingOrDraining>
    __attribute__ ((always_inline)) Frame step (Frame x, float bite, WideMask keep = WideMask {}) noexcept
    {
        // The new sample into lanes 0 and 1, each biquad's last output on to the next.
        const Wide xWide = __builtin_shufflevector (x, x, 0, 1, 2, 3, 0, 1, 2, 3);
        const Wide input = __builtin_shufflevector (xWide, output, 0, 1, 8, 9, 10, 11, 12, 13);

        const Wide y = b0 * input + z0;
        const Wide nextZ0 = b1 * input - a1 * y + z1;
        const Wide nextZ1 = b2 * input - a2 * y;
        if constexpr (fillingOrDraining)
        {
            z0 = (Wide) (((WideMask) z0 & keep) | ((WideMask) nextZ0 & ~keep));
            z1 = (Wide) (((WideMask) z1 & keep) | ((WideMask) nextZ1 & ~keep));
        }
        else
        {
            z0 = nextZ0;
            z1 = nextZ1;
        }
        output = y;

        // Lanes 6 and 7: the tone low-pass's output t (its input this step) and the
        // presence peak's p of the same sample; t + (p - t) bite.
        const Wide blended = input + (y - input) * broadcastWide (bite);
        const Frame upper = __builtin_shufflevector (blended, blended, 4, 5, 6, 7);
        return __builtin_shufflevector (upper, Frame {}, 2, 3, 4, 5);
    }
};

/** One cut filter's integrator states for both channels. */
struct StereoCutFilter
{
    Frame s1, s2;

    explicit StereoCutFilter (const StateVariableFilter& f) noexcept
        : s1 (pack (f.s1[0], f.s1[1])), s2 (pack (f.s2[0], f.s2[1]))
    {
    }

    void storeTo (StateVariableFilter& f, bool stereo) const noexcept
    {
        f.s1[0] = s1[0];
        f.s2[0] = s2[0];
        if (stereo)
        {
            f.s1[1] = s1[1];
            f.s2[1] = s2[1];
        }
    }
};

/** A cut filter's coefficients as the sample loop uses them; g + R2 is summed once
    here instead of once per sample (the same float addition either way). */
struct CutCoefficients
{
    float g, gPlusR2, h;

    static CutCoefficients of (const StateVariableFilter& f) noexcept
    {
        const auto& c = f.coefficients;
        return { c.g, c.g + c.R2, c.h };
    }
};

/** juce::dsp::StateVariableTPTFilter's step; `highPass` picks the output. */
template <bool highPass>
inline Frame cutFilterStep (StereoCutFilter& f, const CutCoefficients& c, Frame x) noexcept
{
    const Frame g = broadcast (c.g);
    const Frame yHP = broadcast (c.h) * (x - f.s1 * broadcast (c.gPlusR2) - f.s2);
    const Frame yBP = yHP * g + f.s1;
    f.s1 = yHP * g + yBP;
    const Frame yLP = yBP * g + f.s2;
    f.s2 = yBP * g + yLP;
    return highPass ? yHP : yLP;
}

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

/** The chain's filter, delay and limiter state, held in locals for the block. */
struct ChainRegisters
{
    StereoCutFilter preHighPass, preLowPass, postHighPass, postLowPass;
    StereoBiquad inputHighPass;
    ToneWavefront tone;
    LimiterGains limiterGains;
    std::array<int, 2> delayWrite, delayRead;

    ChainRegisters (const std::array<StateVariableFilter, 4>& cut, const std::array<FilterPair, 5>& pedal,
                    const LimiterGains& gains, const PhaseDelayLine& delay) noexcept
        : preHighPass (cut[0]), preLowPass (cut[1]), postHighPass (cut[2]), postLowPass (cut[3]),
          inputHighPass (pedal[0]), tone (pedal[1], pedal[2], pedal[3], pedal[4]), limiterGains (gains), delayWrite (delay.writePos), delayRead (delay.readPos)
    {
    }

    void storeTo (std::array<StateVariableFilter, 4>& cut, std::array<FilterPair, 5>& pedal, PhaseDelayLine& delay,
                  bool stereo) const noexcept
    {
        preHighPass.storeTo (cut[0], stereo);
        preLowPass.storeTo (cut[1], stereo);
        postHighPass.storeTo (cut[2], stereo);
        postLowPass.storeTo (cut[3], stereo);
        inputHighPass.storeTo (pedal[0], stereo);
        tone.storeTo (pedal[1], pedal[2], pedal[3], pedal[4], stereo);
        delay.writePos = delayWrite;
        delay.readPos = delayRead;
    }
};

static_assert ((std::size_t) CutStage::preHighPass == 0 && (std::size_t) CutStage::postLowPass == 3
                   && (std::size_t) PedalStage::inputHighPass == 0 && (std::size_t) PedalStage::presencePeak == 4,
               "ChainRegisters takes the stages in their enum order");

/** A high-pass then a low-pass, each faded in by its engagement, the whole faded in by
    the placement weight. */
template <typename Sample>
inline Frame cutStage (StereoCutFilter& highPass, StereoCutFilter& lowPass, const Sample& c, Frame x, float weight) noexcept
{
    const Frame h = x + (cutFilterStep<true> (highPass, c.highPass, x) - x) * broadcast (c.values[Ramp::highPassOn]);
    const Frame l = h + (cutFilterStep<false> (lowPass, c.lowPass, h) - h) * broadcast (c.values[Ramp::lowPassOn]);
    return x + (l - x) * broadcast (weight);
}

/** x (27 + x^2) / (27 + 9 x^2) on k x held to +-3, as rationalSoftClip. */
inline Frame softClip (Frame x, float clipGain) noexcept
{
    const Frame z = clampFrame (broadcast (clipGain) * x, broadcast (-softClipBound), broadcast (softClipBound));
    const Frame z2 = z * z;
    return z * (broadcast (27.0f) + z2) / (broadcast (27.0f) + broadcast (9.0f) * z2);
}

/** softClip on two frames at once. The clamp's selects compile to MAXPS and MINPS. */
__attribute__ ((always_inline)) inline Wide softClipPair (Wide x, Wide clipGain) noexcept
{
    Wide z = clipGain * x;
    z = z < -softClipBound ? broadcastWide (-softClipBound) : z;
    z = softClipBound < z ? broadcastWide (softClipBound) : z;
    const Wide z2 = z * z;
    return z * (broadcastWide (27.0f) + z2) / (broadcastWide (27.0f) + broadcastWide (9.0f) * z2);
}

/** Frames i and i + 1 of a buffer as one eight-lane vector, and back. */
__attribute__ ((always_inline)) inline Wide loadPairOfFrames (const Frame* frames) noexcept
{
    Wide pair;
    std::memcpy (&pair, frames, sizeof pair);
    return pair;
}

__attribute__ ((always_inline)) inline void storePairOfFrames (Frame* frames, Wide pair) noexcept { std::memcpy (frames, &pair, sizeof pair); }

inline float finiteOrZero (float x) { return std::isfinite (x) ? x : 0.0f; }

//==============================================================================
// The stages of one chunk, in chain order. Each keeps, per sample and lane, exactly the
// operations of the per-sample chain; only the loop nesting differs.
using FrameBuffer = std::array<Frame, chunkLength>;

/** The input read: non-finite samples become 0, in the dry signal as well as in the wet
    path; the wet input is gained and held to +-maxGainedInput. Both channels go as one
    frame (a mono block's right lane is 0, as it always was), and no sample waits for the
    one before, so this loop runs at the processor's full width. */
template <bool stereo, typename Controls>
KORVA_STAGE void readInputStage (const float* left, const float* right, Controls c, int n, FrameBuffer& dry,
                                 FrameBuffer& gained, float& blockInputPeak) noexcept
{
    const FrameMask exponentBits = FrameMask {} + 0x7f800000;
    const FrameMask magnitudeBits = FrameMask {} + 0x7fffffff;
    const Frame lowest = broadcast (-maxGainedInput), highest = broadcast (maxGainedInput);
    Frame peak = broadcast (blockInputPeak);

    for (int i = 0; i < n; ++i)
    {
        const Frame raw = pack (left[i], stereo ? right[i] : 0.0f);
        const Frame d = select (((FrameMask) raw & exponentBits) != exponentBits, raw, Frame {});
        const Frame x = clampFrame (d * broadcast (c[i].values[Ramp::inputGain]), lowest, highest);
        const Frame magnitude = (Frame) ((FrameMask) x & magnitudeBits);
        peak = maxFrame (magnitude, peak); // peak < magnitude ? magnitude : peak
        dry[(size_t) i] = d;
        gained[(size_t) i] = x;
    }

    // Every lane is a finite magnitude (lanes 2 and 3 hold 0), so their order does not matter.
    blockInputPeak = std::max (std::max (peak[0], peak[1]), std::max (peak[2], peak[3]));
}

/** One frame's input to the drive: the pre cut filters (below the skip threshold they do
    not run and keep their state), then the pedal's input high-pass and the drive gain. */
template <typename Sample>
inline Frame inputSample (ChainRegisters& r, const Sample& s, Frame x) noexcept
{
    const float preWeight = 1.0f - s.values[Ramp::postWeight];
    if (preWeight > stageSkipThreshold)
        x = cutStage (r.preHighPass, r.preLowPass, s, x, preWeight);

    return broadcast (s.values[Ramp::driveGain]) * r.inputHighPass.process (x);
}

/** Input to the drive, sample by sample: the pre cut filters (below the skip threshold
    they do not run and keep their state), then the pedal's input high-pass and the drive
    gain. One loop, so the filters' recurrences overlap. */
template <typename Controls>
KORVA_STAGE void inputStageSampleBySample (ChainRegisters& r, Controls c, int n, FrameBuffer& wet) noexcept
{
    for (int i = 0; i < n; ++i)
        wet[(size_t) i] = inputSample (r, c[i], wet[(size_t) i]);
}

/** juce::dsp::StateVariableTPTFilter's step on four lanes, each with its own coefficients,
    as cutFilterStep; both outputs. */
inline void cutFilterLanesStep (Frame& s1, Frame& s2, Frame g, Frame gPlusR2, Frame h, Frame x, Frame& yHP,
                                Frame& yLP) noexcept
{
    yHP = h * (x - s1 * gPlusR2 - s2);
    const Frame yBP = yHP * g + s1;
    s1 = yHP * g + yBP;
    yLP = yBP * g + s2;
    s2 = yBP * g + yLP;
}

/** inputStageSampleBySample for a chunk whose every sample runs the pre filters, in a
    wavefront: one step of four lanes advances the high-pass on sample k (lanes 0 and 1)
    and the low-pass on sample k - 1 (lanes 2 and 3), whose input the high-pass gave the
    step before. Each lane keeps exactly its own filter's operations, with half the
    vector work. */
template <typename Controls, typename Alongside>
KORVA_STAGE void inputStageWavefront (ChainRegisters& r, Controls c, int n, FrameBuffer& wet,
                                      Alongside&& alongside) noexcept
{
    const FrameMask lowPassLanes { 0, 0, -1, -1 };
    const Frame zero {};
    Frame s1 = __builtin_shufflevector (r.preHighPass.s1, r.preLowPass.s1, 0, 1, 4, 5);
    Frame s2 = __builtin_shufflevector (r.preHighPass.s2, r.preLowPass.s2, 0, 1, 4, 5);
    Frame highPassed {}; // lanes 0 and 1: the high-pass stage's result for the sample before

    // The high-pass's value in lanes 0 and 1, the low-pass's in 2 and 3; fetched once
    // where the chunk's filters hold still.
    const auto lanes = [](float highPass, float lowPass) __attribute__ ((always_inline))
    {
        return Frame { highPass, highPass, lowPass, lowPass };
    };
    const auto held = c[0];
    const Frame heldG = lanes (held.highPass.g, held.lowPass.g);
    const Frame heldGPlusR2 = lanes (held.highPass.gPlusR2, held.lowPass.gPlusR2);
    const Frame heldH = lanes (held.highPass.h, held.lowPass.h);
    const Frame heldOn = lanes (held.values[Ramp::highPassOn], held.values[Ramp::lowPassOn]);
    Frame xBefore {}; // the input of the sample before

    // The first step has no low-pass sample yet, the last no high-pass sample: those two
    // keep the idle filter's state as it was.
    const auto step = [&](int k, auto first, auto last) __attribute__ ((always_inline))
    {
        const auto& now = c[last ? n - 1 : k];
        const auto& before = c[first ? 0 : k - 1];

        const Frame x = last ? zero : wet[(size_t) k];
        const Frame in = __builtin_shufflevector (x, highPassed, 0, 1, 4, 5);
        const Frame g = filtersHold<Controls> ? heldG : lanes (now.highPass.g, before.lowPass.g);
        const Frame gPlusR2 = filtersHold<Controls> ? heldGPlusR2 : lanes (now.highPass.gPlusR2, before.lowPass.gPlusR2);
        const Frame h = filtersHold<Controls> ? heldH : lanes (now.highPass.h, before.lowPass.h);

        Frame nextS1 = s1, nextS2 = s2, yHP, yLP;
        cutFilterLanesStep (nextS1, nextS2, g, gPlusR2, h, in, yHP, yLP);
        if constexpr (first)
        {
            s1 = select (lowPassLanes, s1, nextS1);
            s2 = select (lowPassLanes, s2, nextS2);
        }
        else if constexpr (last)
        {
            s1 = select (lowPassLanes, nextS1, s1);
            s2 = select (lowPassLanes, nextS2, s2);
        }
        else
        {
            s1 = nextS1;
            s2 = nextS2;
        }

        // As cutStage: h = x + (HP - x) on in lanes 0 and 1, l = h + (LP - h) on in lanes 2 and 3.
        const Frame on = filtersHold<Controls> ? heldOn
                                               : lanes (now.values[Ramp::highPassOn], before.values[Ramp::lowPassOn]);
        // The high-pass result feeds the next step, so it does not wait for the low-pass's.
        highPassed = in + (yHP - in) * on;

        if constexpr (! first)
        {
            const Frame lowPassed = in + (yLP - in) * on;
            const Frame l = __builtin_shufflevector (lowPassed, zero, 2, 3, 4, 5);
            const float preWeight = 1.0f - before.values[Ramp::postWeight];
            const Frame pre = xBefore + (l - xBefore) * broadcast (preWeight);
            wet[(size_t) k - 1] = broadcast (before.values[Ramp::driveGain]) * r.inputHighPass.process (pre);
        }
        xBefore = x;
    };

    // `alongside` does independent work on sample k in the same loop.
    step (0, std::true_type {}, std::false_type {});
    alongside (0);
    for (int k = 1; k < n; ++k)
    {
        step (k, std::false_type {}, std::false_type {});
        alongside (k);
    }
    step (n, std::false_type {}, std::true_type {});

    r.preHighPass.s1 = __builtin_shufflevector (s1, zero, 0, 1, 4, 5);
    r.preHighPass.s2 = __builtin_shufflevector (s2, zero, 0, 1, 4, 5);
    r.preLowPass.s1 = __builtin_shufflevector (s1, zero, 2, 3, 4, 5);
    r.preLowPass.s2 = __builtin_shufflevector (s2, zero, 2, 3, 4, 5);
}

/** Input to the drive: the pre cut filters, the pedal's input high-pass and the drive gain. */
template <typename Controls>
KORVA_STAGE void inputStage (ChainRegisters& r, Controls c, int n, FrameBuffer& wet) noexcept
{
    bool preFiltersRunThroughout = true;
    for (int i = 0; i < (Controls::holds (Ramp::postWeight) ? std::min (n, 1) : n); ++i)
        preFiltersRunThroughout = preFiltersRunThroughout && 1.0f - c[i].values[Ramp::postWeight] > stageSkipThreshold;

    if (preFiltersRunThroughout)
        inputStageWavefront (r, c, n, wet, [] (int) {});
    else
        inputStageSampleBySample (r, c, n, wet);
}

/** tanh lane by lane, in a loop of its own: no sample waits for the last one, so the
    long latencies of neighbouring samples overlap. With wide vectors two frames go at
    once. */
template <bool stereo>
KORVA_STAGE void shapeStage (int n, FrameBuffer& wet, bool wide) noexcept
{
    if (wide)
    {
        shapeFramesWide (reinterpret_cast<float*> (wet.data()), n, stereo);
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        auto& frame = wet[(size_t) i];
        const Float2 shaped = preciseTanh2<stereo> (Float2 { frame[0], frame[1] });
        frame[0] = shaped[0];
        if constexpr (stereo)
            frame[1] = shaped[1];
    }
}

/** The rest of the pedal: mid peak, fixed low-pass, tone low-pass and the presence peak
    blended in by Bite, through the tone wavefront. step (k) for k from 0 to n + 2 takes
    sample k in and writes the tone of sample k - 3 over it. */
template <typename Controls>
struct ToneChunk
{
    ToneWavefront& tone;
    const Controls& c;
    int n;
    FrameBuffer& wet;
    float heldBite = std::clamp (c[0].values[Ramp::biteAmount], 0.0f, 1.0f);

    float biteAt (int i) const noexcept
    {
        if constexpr (Controls::holds (Ramp::biteAmount))
            return heldBite;
        else
            return std::clamp (c[i].values[Ramp::biteAmount], 0.0f, 1.0f);
    }

    __attribute__ ((always_inline)) void step (int k) noexcept
    {
        if (__builtin_expect (k >= 3 && k < n, 1)) // [[likely]] is C++20
            wet[(size_t) k - 3] = tone.step<false> (wet[(size_t) k], biteAt (k - 3));
        else
            fillOrDrain (k);
    }

    /** A step where some biquad has no sample: biquad j (lanes 2 j and 2 j + 1) works on
        sample k - j only where that lies in the chunk. */
    void fillOrDrain (int k) noexcept
    {
        const WideMask biquad { 0, 0, 1, 1, 2, 2, 3, 3 };
        const WideMask sample = (WideMask {} + k) - biquad;
        const WideMask keep = (sample < 0) | (sample >= n);
        const Frame x = k < n ? wet[(size_t) k] : Frame {};
        const Frame toned = tone.step<true> (x, k >= 3 ? biteAt (k - 3) : 0.0f, keep);
        if (k >= 3)
            wet[(size_t) k - 3] = toned;
    }

    static constexpr int numSteps (int n) noexcept { return n + 3; }
};

template <typename Controls>
KORVA_STAGE void toneStage (ChainRegisters& r, Controls c, int n, FrameBuffer& wet) noexcept
{
    ToneChunk<Controls> tone { r.tone, c, n, wet };
    for (int k = 0; k < ToneChunk<Controls>::numSteps (n); ++k)
        tone.step (k);
}

/** The input filters of one chunk and the tone filters of the chunk before, in one loop:
    two independent sets of recurrences, each filling the time the other waits. */
template <typename Controls>
KORVA_STAGE void inputAndToneStage (ChainRegisters& r, Controls c, int n, FrameBuffer& wet, Controls previousC,
                                    int previousN, FrameBuffer& previousWet) noexcept
{
    ToneChunk<Controls> tone { r.tone, previousC, previousN, previousWet };
    const int both = std::min (n, ToneChunk<Controls>::numSteps (previousN));
    const auto toneAt = [&](int k) __attribute__ ((always_inline)) { tone.step (k); };

    bool preFiltersRunThroughout = true;
    for (int i = 0; i < (Controls::holds (Ramp::postWeight) ? std::min (both, 1) : both); ++i)
        preFiltersRunThroughout = preFiltersRunThroughout && 1.0f - c[i].values[Ramp::postWeight] > stageSkipThreshold;

    if (preFiltersRunThroughout)
    {
        inputStageWavefront (r, c, both, wet, toneAt);
    }
    else
    {
        for (int i = 0; i < both; ++i)
        {
            wet[(size_t) i] = inputSample (r, c[i], wet[(size_t) i]);
            toneAt (i);
        }
    }

    for (int i = both; i < n; ++i)
        wet[(size_t) i] = inputSample (r, c[i], wet[(size_t) i]);
    for (int k = both; k < ToneChunk<Controls>::numSteps (previousN); ++k)
        toneAt (k);
}

/** The soft clip, Level and drive compensation with the trim, the post cut filters and
    the output gain. */
template <typename Controls>
KORVA_STAGE void finishWetStage (ChainRegisters& r, Controls c, int n, FrameBuffer& wet) noexcept
{
    if constexpr (filtersHold<Controls>)
    {
        // The clip and the post filters are the same for every sample: decided once, their
        // values broadcast once and held in registers (the stores into wet could otherwise
        // alias them and force a reload each sample).
        const auto first = c[0];
        const float blend = std::clamp (first.values[Ramp::clipBlend], 0.0f, 1.0f);
        const float postWeight = first.values[Ramp::postWeight];
        const float clipGain = first.values[Ramp::clipGain];
        const Frame makeup = broadcast (first.values[Ramp::clipMakeup]), blendFrame = broadcast (blend);
        const ControlFrame<Ramp::levelGain, Controls> level (c);
        const ControlFrame<Ramp::driveCompensation, Controls> compensation (c);
        const ControlFrame<Ramp::outputGain, Controls> output (c);

        const auto run = [&](auto clips, auto filters) __attribute__ ((always_inline))
        {
            // The clip and the gains two frames at a time; the post filters, a recurrence,
            // after them frame by frame. Each frame still sees the same operations in the
            // same order.
            const Wide clipGainPair = broadcastWide (clipGain), makeupPair = broadcastWide (makeup[0]);
            const Wide blendPair = broadcastWide (blend), trimPair = broadcastWide (pedalTrim);
            int i = 0;
            for (; i + 1 < n; i += 2)
            {
                Wide b = loadPairOfFrames (&wet[(size_t) i]);
                if constexpr (clips)
                    b = b + (softClipPair (b, clipGainPair) * makeupPair - b) * blendPair;
                b = b * level.atPair (c, i) * compensation.atPair (c, i) * trimPair;
                if constexpr (! filters)
                    b = b * output.atPair (c, i);
                storePairOfFrames (&wet[(size_t) i], b);
            }
            for (; i < n; ++i)
            {
                Frame b = wet[(size_t) i];
                if constexpr (clips)
                    b = b + (softClip (b, clipGain) * makeup - b) * blendFrame;
                b = b * level.at (c, i) * compensation.at (c, i) * broadcast (pedalTrim);
                if constexpr (! filters)
                    b = b * output.at (c, i);
                wet[(size_t) i] = b;
            }

            if constexpr (filters)
                for (i = 0; i < n; ++i)
                    wet[(size_t) i] = cutStage (r.postHighPass, r.postLowPass, first, wet[(size_t) i], postWeight)
                                      * output.at (c, i);
        };

        const bool clips = blend > stageSkipThreshold, filters = postWeight > stageSkipThreshold;
        if (clips)
            filters ? run (std::true_type {}, std::true_type {}) : run (std::true_type {}, std::false_type {});
        else
            filters ? run (std::false_type {}, std::true_type {}) : run (std::false_type {}, std::false_type {});
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const auto& s = c[i];
        const auto& v = s.values;
        Frame b = wet[(size_t) i];

        const float blend = std::clamp (v[Ramp::clipBlend], 0.0f, 1.0f);
        if (blend > stageSkipThreshold)
            b = b + (softClip (b, v[Ramp::clipGain]) * broadcast (v[Ramp::clipMakeup]) - b) * broadcast (blend);

        b = b * broadcast (v[Ramp::levelGain]) * broadcast (v[Ramp::driveCompensation]) * broadcast (pedalTrim);

        if (v[Ramp::postWeight] > stageSkipThreshold)
            b = cutStage (r.postHighPass, r.postLowPass, s, b, v[Ramp::postWeight]);

        wet[(size_t) i] = b * broadcast (v[Ramp::outputGain]);
    }
}

template <bool stereo, typename Controls>
KORVA_STAGE void limiterStage (ChainRegisters& r, Controls c, int n, FrameBuffer& wet) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const auto& v = c[i].values;
        auto& frame = wet[(size_t) i];
        float left = frame[0];

        if constexpr (stereo)
        {
            float right = frame[1];
            applyOutputLimiter (r.limiterGains, left, right, v[Ramp::limiterRelease],
                                std::clamp (v[Ramp::channelMode], 0.0f, 1.0f), v[Ramp::limiterAmount]);
            frame[1] = right;
        }
        else
        {
            applyOutputLimiter (r.limiterGains, left, v[Ramp::limiterRelease], v[Ramp::limiterAmount]);
        }

        frame[0] = left;
    }
}

/** Phase delay, polarity and the dry/wet mix of the channels in `channels`, written to
    the output, one channel at a time. The channels keep their own delay positions, which
    differ once a mono block has moved the left one alone. */
template <int numChannels, typename Controls>
KORVA_STAGE void outputStageByChannel (ChainRegisters& r, PhaseDelayLine& line, Controls c, int n,
                                       const FrameBuffer& dry, const FrameBuffer& wet, std::array<float*, 2> out,
                                       BlockPeaks& peaks, bool& wetWasBroken) noexcept
{
    std::array<float, 2> peak { peaks.left, peaks.right };
    bool broken = false;
    float* const ring = line.frames();
    std::array<int, 2> write = r.delayWrite, read = r.delayRead;

    for (int i = 0; i < n; ++i)
    {
        const auto& s = c[i];
        for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
        {
            ring[2 * write[ch] + (int) ch] = wet[(size_t) i][ch];
            write[ch] = line.stepBack (write[ch]);
            float w = line.interpolate (ring + ch, read[ch], s.delayWhole, s.delayFraction) * s.values[Ramp::polarity];
            read[ch] = line.stepBack (read[ch]);

            // A damaged wet path must never reach the output, not even through a zero mix.
            if (! std::isfinite (w))
            {
                w = 0.0f;
                broken = true;
            }

            const float d = dry[(size_t) i][ch];
            const float o = d + (w - d) * s.values[Ramp::mix] * s.values[Ramp::bypassFade] * s.values[Ramp::bypassFade];
            peak[ch] = std::max (peak[ch], std::abs (o));
            out[ch][i] = o;
        }
    }

    for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
    {
        r.delayWrite[ch] = write[ch];
        r.delayRead[ch] = read[ch];
    }
    peaks.left = peak[0];
    peaks.right = peak[1];
    wetWasBroken = wetWasBroken || broken;
}

/** Lanes 0 and 1 of a frame to and from a ring position (MOVQ; the load zeroes lanes 2
    and 3). */
inline void storePair (float* destination, Frame frame) noexcept
{
    _mm_storel_epi64 (reinterpret_cast<__m128i*> (destination), (__m128i) frame);
}

inline Frame loadPair (const float* source) noexcept
{
    return (Frame) _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (source));
}

/** outputStageByChannel for a stereo chunk whose channels share their delay positions and
    whose whole-sample delay holds still: both channels go as one frame, and the chunk is
    cut where a ring position wraps, so no sample checks for the wrap. */
template <typename Controls>
KORVA_STAGE void outputStageFrames (ChainRegisters& r, PhaseDelayLine& line, Controls c, int n,
                                    const FrameBuffer& dry, const FrameBuffer& wet, std::array<float*, 2> out,
                                    BlockPeaks& peaks, bool& wetWasBroken) noexcept
{
    const FrameMask exponentBits = FrameMask {} + 0x7f800000;
    const FrameMask magnitudeBits = FrameMask {} + 0x7fffffff;
    float* const ring = line.frames();
    const int size = line.size();
    const int whole = c[0].delayWhole;
    int write = r.delayWrite[0], read = r.delayRead[0];
    Frame peak = pack (peaks.left, peaks.right);
    FrameMask finiteSoFar = FrameMask {} - 1;

    // What holds still for the chunk is fetched once and kept in registers (the stores to
    // the ring and the output could otherwise alias it).
    const Frame heldFraction = broadcast (c[0].delayFraction);
    const ControlFrame<Ramp::polarity, Controls> polarityControl (c);
    const ControlFrame<Ramp::mix, Controls> mixControl (c);
    const ControlFrame<Ramp::bypassFade, Controls> fadeControl (c);

    for (int i = 0; i < n;)
    {
        // Ring positions of this sample's write and of its two interpolation neighbours;
        // each steps back by one a sample, and the run ends where the first of them wraps.
        const int older = line.indexBehind (read, whole), oldest = line.indexBehind (read, whole + 1);
        const int run = std::min (std::min (n - i, std::min (write + 1, read + 1)), std::min (older + 1, oldest + 1));

        for (int j = 0; j < run; ++j, ++i)
        {
            const Frame fraction = Controls::holds (Ramp::phaseDelay) ? heldFraction : broadcast (c[i].delayFraction);
            const Frame polarity = polarityControl.at (c, i);
            const Frame mix = mixControl.at (c, i);
            const Frame fade = fadeControl.at (c, i);

            storePair (ring + 2 * (write - j), wet[(size_t) i]);
            const Frame value1 = loadPair (ring + 2 * (older - j));
            const Frame value2 = loadPair (ring + 2 * (oldest - j));
            Frame w = (value1 + fraction * (value2 - value1)) * polarity;

            // A damaged wet path must never reach the output, not even through a zero mix.
            const FrameMask finite = ((FrameMask) w & exponentBits) != exponentBits;
            finiteSoFar &= finite;
            w = (Frame) ((FrameMask) w & finite);

            const Frame d = dry[(size_t) i];
            const Frame o = d + (w - d) * mix * fade * fade;
            peak = maxFrame ((Frame) ((FrameMask) o & magnitudeBits), peak);
            out[0][i] = o[0];
            out[1][i] = o[1];
        }

        write -= run;
        read -= run;
        write += write < 0 ? size : 0;
        read += read < 0 ? size : 0;
    }

    r.delayWrite = { write, write };
    r.delayRead = { read, read };
    peaks.left = peak[0];
    peaks.right = peak[1];
    wetWasBroken = wetWasBroken || (finiteSoFar[0] & finiteSoFar[1]) == 0;
}

/** Phase delay, polarity and the dry/wet mix, written to the output. */
template <int numChannels, typename Controls>
KORVA_STAGE void outputStage (ChainRegisters& r, PhaseDelayLine& line, Controls c, int n, const FrameBuffer& dry,
                              const FrameBuffer& wet, std::array<float*, 2> out, BlockPeaks& peaks,
                              bool& wetWasBroken) noexcept
{
    if constexpr (numChannels == 2)
    {
        bool wholeDelayHolds = true;
        if constexpr (! Controls::holds (Ramp::phaseDelay))
            for (int i = 1; i < n; ++i)
                wholeDelayHolds = wholeDelayHolds && c[i].delayWhole == c[0].delayWhole;

        if (wholeDelayHolds && r.delayWrite[0] == r.delayWrite[1] && r.delayRead[0] == r.delayRead[1])
        {
            outputStageFrames (r, line, c, n, dry, wet, out, peaks, wetWasBroken);
            return;
        }
    }

    outputStageByChannel<numChannels> (r, line, c, n, dry, wet, out, peaks, wetWasBroken);
}

/** A chunk from the tone filters' output to the output: soft clip and gains, the post
    filters, the limiter, the phase delay and the mix. */
template <bool stereo, typename Controls>
void finishChunk (ChainRegisters& r, PhaseDelayLine& line, Controls c, int n, float* left, float* right,
                  const FrameBuffer& dry, FrameBuffer& wet, bool limiterRuns, BlockPeaks& peaks,
                  bool& wetWasBroken) noexcept
{
    finishWetStage (r, c, n, wet);

    if (limiterRuns)
        limiterStage<stereo> (r, c, n, wet);

    outputStage<stereo ? 2 : 1> (r, line, c, n, dry, wet, { left, right }, peaks, wetWasBroken);
}

/** The block's chunks, with the input filters of each chunk overlapped with the tone
    filters of the one before (the drive's tanh lies between the two, so one chunk cannot
    take both in one loop). Every filter still sees its samples in order. controlsFor
    (slot, n) gives the controls of the next n samples, held in the slot (0 or 1) while
    that chunk is under way. */
template <bool stereo, typename ControlsFor>
void runChunksPipelined (ChainRegisters& r, PhaseDelayLine& line, ControlsFor&& controlsFor, int numSamples,
                         float* left, float* right, bool limiterRuns, bool wideVectors, BlockPeaks& peaks,
                         bool& wetWasBroken) noexcept
{
    using Controls = decltype (controlsFor (size_t {}, 0));
    std::array<FrameBuffer, 2> dry, wet;
    int previousStart = 0, previousN = 0;
    size_t current = 0;
    std::optional<Controls> previousControls;

    const auto channelAt = [] (float* channel, int start)
    { return channel != nullptr ? channel + start : nullptr; };

    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int n = std::min (chunkLength, numSamples - start);
        const size_t previous = 1 - current;
        const Controls c = controlsFor (current, n);
        readInputStage<stereo> (left + start, channelAt (right, start), c, n, dry[current], wet[current], peaks.input);

        if (previousControls)
            inputAndToneStage (r, c, n, wet[current], *previousControls, previousN, wet[previous]);
        else
            inputStage (r, c, n, wet[current]);

        shapeStage<stereo> (n, wet[current], wideVectors);

        if (previousControls)
            finishChunk<stereo> (r, line, *previousControls, previousN, left + previousStart,
                                 channelAt (right, previousStart), dry[previous], wet[previous], limiterRuns, peaks,
                                 wetWasBroken);

        previousStart = start;
        previousN = n;
        previousControls = c;
        current = previous;
    }

    if (previousControls)
    {
        const size_t last = 1 - current;
        toneStage (r, *previousControls, previousN, wet[last]);
        finishChunk<stereo> (r, line, *previousControls, previousN, left + previousStart,
                             channelAt (right, previousStart), dry[last], wet[last], limiterRuns, peaks, wetWasBroken);
    }
}
} // namespace

//==============================================================================
BlockParameters BlockParameters::defaults() noexcept
{
    BlockParameters b;
    for (const auto& row : params::table)
        b[row.param] = row.defaultValue;
    return b;
}

Engine::Engine() { chooseVectorBuilds(); }

float Engine::sanitised (const BlockParameters& parameters, Param p) noexcept
{
    return finiteOr (parameters[p], params::rowOf (p).nonFiniteFallback);
}

void Engine::prepare (double sampleRate, int /*blockSize*/, const BlockParameters& parameters)
{
    const double fs = effectiveSampleRate (sampleRate);
    const float fsFloat = (float) fs;

    meterValues.reset();

    for (std::size_t i = 0; i < numRamps; ++i)
        smoothers[i].reset (fs, rampSpecs[i].seconds);

    preparePedalFilters();
    prepareCutFilters (fs, fsFloat, parameters);

    // Every smoother starts at its target: the first block plays without a ramp.
    applyGainControls (parameters);
    applyPedalControls (parameters);
    ramp (Ramp::postWeight).setTargetValue (std::round (sanitised (parameters, Param::filterButton)) > 0.0f ? 1.0f : 0.0f);
    ramp (Ramp::polarity).setTargetValue (sanitised (parameters, Param::wetPolarity) > 0.5f ? -1.0f : 1.0f);

    const float limiterChoice = std::round (sanitised (parameters, Param::limiterButton));
    limiterModeIndex = (int) params::clampToRange (Param::limiterButton, limiterChoice);
    ramp (Ramp::limiterRelease).setTargetValue (limiterReleaseCoefficient (limiterModeIndex, fsFloat));
    ramp (Ramp::limiterAmount).setTargetValue (limiterChoice > 0.0f ? 1.0f : 0.0f);
    limiterGain = {};
    limiterDualMono = std::round (sanitised (parameters, Param::channelMode)) > 0.0f ? 1 : 0;
    ramp (Ramp::channelMode).setTargetValue ((float) limiterDualMono);

    maxDelaySamples = maxPhaseDelaySamplesFor (fsFloat);
    phaseDelayLine.setMaximumDelayInSamples (maxDelaySamples + 8);
    ramp (Ramp::phaseDelay).setTargetValue (phaseDelaySamplesFor (sanitised (parameters, Param::msDelayForPhase), fsFloat, maxDelaySamples));

    for (auto& smoother : smoothers)
        smoother.setCurrentAndTargetValue (smoother.getTargetValue());

    lastFilterRate.reset();
    lastTone.reset();
    lastMode = false;
    updatePedalFilters (true, fsFloat, parameters);

    wetPathNeedsClearing = false;
}

void Engine::reset() noexcept
{
    for (auto& pair : pedal)
        pair.reset();

    for (auto& filter : cut)
        filter.reset();

    phaseDelayLine.reset();
    limiterGain = {};
    wetPathNeedsClearing = false;
}

void Engine::passThrough (float* left, float* right, int numSamples, double hostRate,
                          const BlockParameters& parameters) noexcept
{
    // A slot or preset is being applied: the parameters are half old, half new, so the
    // chain holds still and the input passes through untouched.
    const float gain = decibelsToGain (params::clampToRange (Param::inputGain, sanitised (parameters, Param::inputGain)));
    BlockPeaks peaks;

    const auto passChannel = [&] (float* samples, float& channelPeak)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float s = finiteOrZero (samples[i]);
            samples[i] = s;
            peaks.input = std::max (peaks.input, std::abs (gain * s));
            channelPeak = std::max (channelPeak, std::abs (s));
        }
    };
    passChannel (left, peaks.left);
    if (right != nullptr)
        passChannel (right, peaks.right);

    meterValues.update (peaks.input, peaks.left, peaks.right, numSamples, effectiveSampleRate (hostRate));
}

void Engine::process (float* left, float* right, int numSamples, double hostRate,
                      const BlockParameters& parameters) noexcept
{
    const double fs = effectiveSampleRate (hostRate);
    const bool stereo = right != nullptr;

    if (wetPathNeedsClearing)
        reset();

    applyBlockControls (parameters, stereo, (float) fs);
    const bool ramping = blockNeedsRampingPath (stereo);

    BlockPeaks peaks;
    if (stereo)
        peaks = ramping ? runChainOnThisProcessor<true, true> (left, right, numSamples)
                        : runChainOnThisProcessor<true, false> (left, right, numSamples);
    else
        peaks = ramping ? runChainOnThisProcessor<false, true> (left, nullptr, numSamples)
                        : runChainOnThisProcessor<false, false> (left, nullptr, numSamples);

    meterValues.update (peaks.input, peaks.left, peaks.right, numSamples, fs);
}

//==============================================================================
void Engine::applyBlockControls (const BlockParameters& parameters, bool stereo, float fs)
{
    applyGainControls (parameters);
    applyLimiterControls (parameters, stereo, fs);
    applyPedalControls (parameters);
    updatePedalFilters (false, fs, parameters);

    ramp (Ramp::postWeight).setTargetValue (std::round (sanitised (parameters, Param::filterButton)) > 0.0f ? 1.0f : 0.0f);
    ramp (Ramp::polarity).setTargetValue (sanitised (parameters, Param::wetPolarity) > 0.5f ? -1.0f : 1.0f);

    applyCutFilterControls (parameters, fs);

    ramp (Ramp::phaseDelay).setTargetValue (phaseDelaySamplesFor (sanitised (parameters, Param::msDelayForPhase), fs, maxDelaySamples));
}

void Engine::applyGainControls (const BlockParameters& parameters)
{
    ramp (Ramp::bypassFade).setTargetValue (sanitised (parameters, Param::bypassOn) > 0.5f ? 0.0f : 1.0f);

    const auto refresh = [] (std::optional<float>& cachedDb, float& gain, float db)
    {
        if (! cachedDb || *cachedDb != db)
        {
            cachedDb = db;
            gain = decibelsToGain (db);
        }
    };

    refresh (inputGainDb, inputGain, params::clampToRange (Param::inputGain, sanitised (parameters, Param::inputGain)));
    refresh (outputGainDb, outputGain, params::clampToRange (Param::outputGain, sanitised (parameters, Param::outputGain)));
    refresh (levelDb, levelGain, params::clampToRange (Param::korvaLevel, sanitised (parameters, Param::korvaLevel)));
    ramp (Ramp::inputGain).setTargetValue (inputGain);
    ramp (Ramp::outputGain).setTargetValue (outputGain);
    ramp (Ramp::levelGain).setTargetValue (levelGain);

    ramp (Ramp::mix).setTargetValue (params::clampToRange (Param::globalMix, sanitised (parameters, Param::globalMix)) / 100.0f);
}

void Engine::applyPedalControls (const BlockParameters& parameters)
{
    const float drive = params::clampToRange (Param::korvaDrive, sanitised (parameters, Param::korvaDrive));
    const float bite = params::clampToRange (Param::korvaBite, sanitised (parameters, Param::korvaBite));
    const float curveTop = sanitiseDriveCurveTop (parameters.driveCurveTop);
    const float padeFactor = sanitisePadeDriveFactor (parameters.padeDriveFactor);

    if (! driveForGain || *driveForGain != drive || *curveTopForGain != curveTop)
    {
        driveForGain = drive;
        curveTopForGain = curveTop;
        driveGain = driveGainFor (drive, curveTop);
        driveCompensation = decibelsToGain (-drive);
    }

    if (! biteForShape || *biteForShape != bite || *padeFactorForShape != padeFactor)
    {
        biteForShape = bite;
        padeFactorForShape = padeFactor;
        biteShape = biteShapeFor (bite, padeFactor);
    }

    ramp (Ramp::driveGain).setTargetValue (driveGain);
    ramp (Ramp::driveCompensation).setTargetValue (driveCompensation);
    ramp (Ramp::biteAmount).setTargetValue (biteShape.amount);
    ramp (Ramp::clipGain).setTargetValue (biteShape.clipGain);
    ramp (Ramp::clipMakeup).setTargetValue (biteShape.makeup);
    ramp (Ramp::clipBlend).setTargetValue (biteShape.blend);
}

void Engine::applyLimiterControls (const BlockParameters& parameters, bool stereo, float fs)
{
    const float choice = std::round (sanitised (parameters, Param::limiterButton));
    const int modeIndex = (int) params::clampToRange (Param::limiterButton, choice);

    ramp (Ramp::limiterAmount).setTargetValue (choice > 0.0f ? 1.0f : 0.0f);

    if (modeIndex != limiterModeIndex)
    {
        limiterModeIndex = modeIndex;
        ramp (Ramp::limiterRelease).setTargetValue (limiterReleaseCoefficient (modeIndex, fs));
    }

    const int dual = stereo && std::round (sanitised (parameters, Param::channelMode)) > 0.0f ? 1 : 0;

    if (stereo && dual != limiterDualMono)
    {
        // Hand the gain over between the linked and per-channel followers so the
        // reduction carries on where it was instead of jumping.
        for (auto* gain : { &limiterGain.left, &limiterGain.right, &limiterGain.linked })
            if (! std::isfinite (*gain))
                *gain = 1.0f;

        if (dual != 0)
            limiterGain.left = limiterGain.right = limiterGain.linked;
        else
            limiterGain.linked = std::min (limiterGain.left, limiterGain.right);

        limiterDualMono = dual;
    }

    ramp (Ramp::channelMode).setTargetValue ((float) dual);
}

bool Engine::blockNeedsRampingPath (bool stereo) const noexcept
{
    // Without a right channel the channel-mode smoother never steps, so it must not
    // hold every mono block on the ramping path.
    for (std::size_t i = 0; i < numRamps; ++i)
        if ((stereo || rampSpecs[i].stepping != Stepping::withRightChannel) && smoothers[i].isSmoothing())
            return true;
    return false;
}

//==============================================================================
template <bool stereo, bool ramping>
BlockPeaks Engine::runChain (float* left, float* right, int numSamples)
{
    auto& amount = ramp (Ramp::limiterAmount);
    const bool limiterRuns = amount.getCurrentValue() > stageSkipThreshold || amount.getTargetValue() > stageSkipThreshold;

    RampValues v;
    for (std::size_t i = 0; i < numRamps; ++i)
        v.values[i] = smoothers[i].getCurrentValue();

    if constexpr (! stereo)
        v[Ramp::channelMode] = 1.0f;

    const auto delayLimit = (float) maxDelaySamples;
    phaseDelayLine.setDelay (std::clamp (v[Ramp::phaseDelay], 0.0f, delayLimit));

    // On the ramping path only the smoothers that move step per sample; the others hold
    // their value for the whole block anyway.
    std::array<std::size_t, numRamps> active {};
    std::size_t numActive = 0;
    bool delayMoves = false;

    if constexpr (ramping)
    {
        for (std::size_t i = 0; i < numRamps; ++i)
        {
            const auto stepping = rampSpecs[i].stepping;
            const bool steps = stepping == Stepping::always
                               || (stepping == Stepping::whileLimiting && limiterRuns)
                               || (stepping == Stepping::withRightChannel && stereo);
            if (steps && smoothers[i].isSmoothing())
                active[numActive++] = i;
        }
        delayMoves = ramp (Ramp::phaseDelay).isSmoothing();
    }
    else
    {
        updateCutFilters (v[Ramp::highPassCutoff], v[Ramp::lowPassCutoff]);
    }

    const auto& preHighPass = cutFilter (CutStage::preHighPass);
    const auto& preLowPass = cutFilter (CutStage::preLowPass);

    // The values each sample sees: on the steady path the same for the whole block.
    const auto controlsNow = [&]
    {
        // Pre and post filters share their cut-offs, and the stages take the high-pass
        // output of the high-passes and the low-pass output of the low-passes.
        jassert (cutFilter (CutStage::postHighPass).coefficients.g == preHighPass.coefficients.g
                 && cutFilter (CutStage::postLowPass).coefficients.g == preLowPass.coefficients.g);
        jassert (preHighPass.type == StateVariableFilter::Type::highpass
                 && preLowPass.type == StateVariableFilter::Type::lowpass);
        return SampleControls { v, CutCoefficients::of (preHighPass), CutCoefficients::of (preLowPass),
                                phaseDelayLine.delayWhole(), phaseDelayLine.delayFraction() };
    };

    auto& highPassCutoff = ramp (Ramp::highPassCutoff);
    auto& lowPassCutoff = ramp (Ramp::lowPassCutoff);

    // Before each sample of a ramping block every moving smoother takes one step, and the
    // cut filters' coefficients follow their gliding cut-offs.
    // A cut-off that is not gliding at the start of the block does not glide within it:
    // its value stays, and only the refresh countdown runs.
    const bool cutoffsGlide = highPassCutoff.isSmoothing() || lowPassCutoff.isSmoothing();

    // Each sample's controls start as a copy of the chunk's first values, and only what
    // moves is written over, one value at a time. (Copying the running values whole after
    // writing single ones into them would make every copy wait for those writes.)
    const auto stepControls = [&] (SampleControls& out, const SampleControls& base)
    {
        out = base;

        for (std::size_t s = 0; s < numActive; ++s)
        {
            const float value = smoothers[active[s]].getNextValue();
            v.values[active[s]] = value;
            out.values.values[active[s]] = value;
        }

        if (! cutoffsGlide)
        {
            if (cutoffRefreshCountdown > 0)
                --cutoffRefreshCountdown;
            else
                stepCutoffRefresh (v[Ramp::highPassCutoff], v[Ramp::lowPassCutoff], false);
        }
        else
        {
            const bool highWasGliding = highPassCutoff.isSmoothing();
            const bool lowWasGliding = lowPassCutoff.isSmoothing();
            v[Ramp::highPassCutoff] = highPassCutoff.getNextValue();
            v[Ramp::lowPassCutoff] = lowPassCutoff.getNextValue();
            out.values[Ramp::highPassCutoff] = v[Ramp::highPassCutoff];
            out.values[Ramp::lowPassCutoff] = v[Ramp::lowPassCutoff];
            const bool glideEnded = (highWasGliding && ! highPassCutoff.isSmoothing())
                                    || (lowWasGliding && ! lowPassCutoff.isSmoothing());
            stepCutoffRefresh (v[Ramp::highPassCutoff], v[Ramp::lowPassCutoff], glideEnded);
        }

        if (delayMoves)
            phaseDelayLine.setDelay (std::clamp (v[Ramp::phaseDelay], 0.0f, delayLimit));

        out.highPass = CutCoefficients::of (preHighPass);
        out.lowPass = CutCoefficients::of (preLowPass);
        out.delayWhole = phaseDelayLine.delayWhole();
        out.delayFraction = phaseDelayLine.delayFraction();
    };

    ChainRegisters r (cut, pedal, limiterGain, phaseDelayLine);
    BlockPeaks peaks;
    bool wetWasBroken = false;

    // While only gains move and the cut-offs' refresh finds nothing to do, the chunks run
    // the steady path's code with the gains taken sample by sample.
    bool onlyGainsMove = ! cutoffsGlide && v[Ramp::highPassCutoff] == lastHighPassCutoff
                         && v[Ramp::lowPassCutoff] == lastLowPassCutoff;
    for (std::size_t s = 0; s < numActive; ++s)
        onlyGainsMove = onlyGainsMove && gainSlotOf ((Ramp) active[s]) >= 0;

    if constexpr (ramping)
    {
        if (onlyGainsMove)
        {
            std::array<ChunkGains, 2> gains;
            const auto controlsFor = [&] (size_t slot, int n)
            {
                const GainRampControls c { controlsNow(), &gains[slot] };
                for (std::size_t g = 0; g < gainRamps.size(); ++g)
                {
                    const auto index = (std::size_t) gainRamps[g];
                    auto& values = gains[slot][g];
                    if (smoothers[index].isSmoothing())
                        smoothers[index].getNextValues (values.data(), n);
                    else
                        std::fill (values.begin(), values.begin() + n, v.values[index]);
                    v.values[index] = values[(size_t) (n - 1)];
                }

                // The refresh countdown runs as it would sample by sample (in a register:
                // only a refresh reads the member); with the cut-offs where they were last
                // applied, a refresh changes nothing.
                int countdown = cutoffRefreshCountdown;
                for (int i = 0; i < n; ++i)
                {
                    if (countdown > 0)
                    {
                        --countdown;
                    }
                    else
                    {
                        cutoffRefreshCountdown = countdown;
                        stepCutoffRefresh (v[Ramp::highPassCutoff], v[Ramp::lowPassCutoff], false);
                        countdown = cutoffRefreshCountdown;
                    }
                }
                cutoffRefreshCountdown = countdown;
                return c;
            };
            runChunksPipelined<stereo> (r, phaseDelayLine, controlsFor, numSamples, left, right, limiterRuns,
                                        useWideVectors, peaks, wetWasBroken);
        }
        else
        {
            std::array<ChunkControls, 2> controls;
            const auto controlsFor = [&] (size_t slot, int n)
            {
                const SampleControls base = controlsNow();
                for (int i = 0; i < n; ++i)
                    stepControls (controls[slot][(size_t) i], base);
                return RampingControls { &controls[slot] };
            };
            runChunksPipelined<stereo> (r, phaseDelayLine, controlsFor, numSamples, left, right, limiterRuns,
                                        useWideVectors, peaks, wetWasBroken);
        }
    }
    else
    {
        const SteadyControls steady { controlsNow() };
        runChunksPipelined<stereo> (
            r, phaseDelayLine, [&] (size_t, int)
            { return steady; },
            numSamples, left, right,
            limiterRuns, useWideVectors, peaks, wetWasBroken);
    }

    r.storeTo (cut, pedal, phaseDelayLine, stereo);

    if (limiterRuns)
    {
        limiterGain = r.limiterGains;
    }
    else
    {
        limiterGain = {};
        ramp (Ramp::limiterAmount).skip (numSamples);
        ramp (Ramp::limiterRelease).skip (numSamples);
    }

    if (wetWasBroken)
        wetPathNeedsClearing = true;

    return peaks;
}

// flatten compiles everything runChain calls inline for AVX2 as well. Without "fma" in the
// target no multiply-add can be fused, so each lane rounds exactly as the baseline code.
template <bool stereo, bool ramping>
__attribute__ ((target ("avx2"), flatten)) BlockPeaks Engine::runChainWide (float* left, float* right, int numSamples)
{
    return runChain<stereo, ramping> (left, right, numSamples);
}

// The same once more with AVX-512's 32 registers; the vectors written here stay at most
// 256 bits wide. AVX-512 has fused multiply-adds of its own: -ffp-contract=off (this
// file's build flag) keeps every product and sum apart here as everywhere.
template <bool stereo, bool ramping>
__attribute__ ((target ("avx2,avx512f,avx512vl"), flatten)) BlockPeaks Engine::runChainWidest (float* left,
                                                                                               float* right,
                                                                                               int numSamples)
{
    return runChain<stereo, ramping> (left, right, numSamples);
}

template <bool stereo, bool ramping>
BlockPeaks Engine::runChainOnThisProcessor (float* left, float* right, int numSamples)
{
    if (useWidestVectors)
        return runChainWidest<stereo, ramping> (left, right, numSamples);
    return useWideVectors ? runChainWide<stereo, ramping> (left, right, numSamples)
                          : runChain<stereo, ramping> (left, right, numSamples);
}

} // namespace korva::engine
