#pragma once

// Included only by EngineChain.cpp: the stages of the chain, run one after the other over
// a chunk of the block, and the loop that pipelines the chunks. Every function here is
// inlined into each build of the chain, so each is compiled once per build.

#include "engine/ChainChunkControls.h"
#include "engine/ChainFrames.h"
#include "engine/ChainKernels.h"
#include "engine/Engine.h"
#include "engine/ProcessorFamily.h"
#include "engine/VectorTanh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <type_traits>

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
#if KORVA_X86_CHAIN_BUILDS
    if (wide)
    {
        shapeFramesWide (reinterpret_cast<float*> (wet.data()), n, stereo);
        return;
    }
#else
    juce::ignoreUnused (wide); // never set where the x86 builds are left out
#endif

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
} // namespace korva::engine
