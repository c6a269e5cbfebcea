// prepareToPlay and processBlock: the per-block control and the drive chain, run stage by
// stage over short chunks of the block.

#include "processor/SignalChainState.h"
#include "processor/OutputLimiter.h"

#include <cstdint>

namespace
{
using namespace korva::chain;
using Smoother = korva::LinearSmoother;

double nowSeconds() { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }

/** The smoothed values as one sample of the chain sees them. */
struct FrameValues
{
    float inputGain, outputGain, level, driveGain, driveCompensation, biteAmount, clipGain, makeup,
        blend, mix, fade, postWeight, highPassCutoff, lowPassCutoff, highPassOn, lowPassOn,
        polarity, delay, limiterAmount, limiterRelease, channelMode;
};

/** Which smoothers step with the samples: the limiter's two only while it runs, the
    channel mode only with a right channel, the cut-offs through their refresh logic. */
enum class Stepping { always, whileLimiting, withRightChannel, cutoff };

struct SmootherBinding
{
    Smoother KorvaAudioProcessor::* smoother;
    float FrameValues::* value;
    double rampSeconds;
    Stepping stepping;
};

using P = KorvaAudioProcessor;
using F = FrameValues;

const SmootherBinding smootherBindings[] {
    { &P::inputGainSmooth,      &F::inputGain,         gainRampSeconds,       Stepping::always },
    { &P::outputGainSmooth,     &F::outputGain,        gainRampSeconds,       Stepping::always },
    { &P::levelGainSmooth,      &F::level,             gainRampSeconds,       Stepping::always },
    { &P::driveGainSmooth,      &F::driveGain,         gainRampSeconds,       Stepping::always },
    { &P::driveCompSmooth,      &F::driveCompensation, gainRampSeconds,       Stepping::always },
    { &P::biteAmountSmooth,     &F::biteAmount,        gainRampSeconds,       Stepping::always },
    { &P::padeGainSmooth,       &F::clipGain,          gainRampSeconds,       Stepping::always },
    { &P::padeMakeupSmooth,     &F::makeup,            gainRampSeconds,       Stepping::always },
    { &P::padeBlendSmooth,      &F::blend,             gainRampSeconds,       Stepping::always },
    { &P::mixSmooth,            &F::mix,               gainRampSeconds,       Stepping::always },
    { &P::bypassFadeSmooth,     &F::fade,              gainRampSeconds,       Stepping::always },
    { &P::postWeightSmooth,     &F::postWeight,        cutoffRampSeconds,     Stepping::always },
    { &P::hpfCutoffSmooth,      &F::highPassCutoff,    cutoffRampSeconds,     Stepping::cutoff },
    { &P::lpfCutoffSmooth,      &F::lowPassCutoff,     cutoffRampSeconds,     Stepping::cutoff },
    { &P::hpfOnSmooth,          &F::highPassOn,        highPassOnRampSeconds, Stepping::always },
    { &P::lpfOnSmooth,          &F::lowPassOn,         cutoffRampSeconds,     Stepping::always },
    { &P::polaritySmooth,       &F::polarity,          polarityRampSeconds,   Stepping::always },
    { &P::phaseDelaySmooth,     &F::delay,             slowRampSeconds,       Stepping::always },
    { &P::limiterAmountSmooth,  &F::limiterAmount,     slowRampSeconds,       Stepping::whileLimiting },
    { &P::limiterReleaseSmooth, &F::limiterRelease,    slowRampSeconds,       Stepping::whileLimiting },
    { &P::channelModeSmooth,    &F::channelMode,       slowRampSeconds,       Stepping::withRightChannel },
};

constexpr size_t numSmoothers = std::size (smootherBindings);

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

/** std::clamp lane by lane, NaN and signed zeros included: min (max (v, lo), hi). */
inline Frame clampFrame (Frame v, Frame lo, Frame hi) noexcept
{
    v = select (v < lo, lo, v);
    return select (hi < v, hi, v);
}

/** One pedal biquad for both channels: transposed direct form II, in the order of
    juce::dsp::IIR::Filter. */
struct StereoBiquad
{
    Frame b0, b1, b2, a1, a2;
    Frame z0, z1;

    explicit StereoBiquad (const KorvaAudioProcessor::FilterPair& pair) noexcept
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
    void storeTo (KorvaAudioProcessor::FilterPair& pair, bool stereo) const noexcept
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
    FrameValues values;
    CutCoefficients highPass, lowPass;
    int delayWhole;
    float delayFraction;
};

/** Samples per pass of the staged loop: each stage runs over a chunk before the next
    starts, so the stages' long latencies (the tanh above all) overlap across samples. */
constexpr int chunkLength = 32;
using ChunkControls = std::array<SampleControls, chunkLength>;

/** Steady path: one set of values for every sample. The stages take it by value, so the
    compiler sees a private copy and keeps it in registers across the sample loop. */
struct SteadyControls
{
    SampleControls values;
    const SampleControls& operator[] (int) const noexcept { return values; }
};

/** Ramping path: each sample's own values. */
struct RampingControls
{
    const ChunkControls& chunk;
    const SampleControls& operator[] (int i) const noexcept { return chunk[(size_t) i]; }
};

/** The chain's filter, delay and limiter state, held in locals for the block. */
struct ChainRegisters
{
    StereoCutFilter preHighPass, preLowPass, postHighPass, postLowPass;
    StereoBiquad inputHighPass, midPeak, fixedLowPass, toneLowPass, presencePeak;
    LimiterGains limiterGains;
    std::array<int, 2> delayWrite, delayRead;

    explicit ChainRegisters (const KorvaAudioProcessor& p) noexcept
        : preHighPass (p.preHighPass), preLowPass (p.preLowPass),
          postHighPass (p.postHighPass), postLowPass (p.postLowPass),
          inputHighPass (p.inputHighPassPair), midPeak (p.midPeakPair), fixedLowPass (p.fixedLowPassPair),
          toneLowPass (p.toneLowPassPair), presencePeak (p.bitePeakPair),
          limiterGains { p.limiterGainLeft, p.limiterGainRight, p.limiterGainLinked },
          delayWrite (p.phaseDelayLine.writePos), delayRead (p.phaseDelayLine.readPos)
    {
    }

    void storeTo (KorvaAudioProcessor& p, bool stereo) const noexcept
    {
        preHighPass.storeTo (p.preHighPass, stereo);
        preLowPass.storeTo (p.preLowPass, stereo);
        postHighPass.storeTo (p.postHighPass, stereo);
        postLowPass.storeTo (p.postLowPass, stereo);
        inputHighPass.storeTo (p.inputHighPassPair, stereo);
        midPeak.storeTo (p.midPeakPair, stereo);
        fixedLowPass.storeTo (p.fixedLowPassPair, stereo);
        toneLowPass.storeTo (p.toneLowPassPair, stereo);
        presencePeak.storeTo (p.bitePeakPair, stereo);
        p.phaseDelayLine.writePos = delayWrite;
        p.phaseDelayLine.readPos = delayRead;
    }
};

/** A high-pass then a low-pass, each faded in by its engagement, the whole faded in by
    the placement weight. */
inline Frame cutStage (StereoCutFilter& highPass, StereoCutFilter& lowPass, const SampleControls& c, Frame x,
                       float weight) noexcept
{
    const Frame h = x + (cutFilterStep<true> (highPass, c.highPass, x) - x) * broadcast (c.values.highPassOn);
    const Frame l = h + (cutFilterStep<false> (lowPass, c.lowPass, h) - h) * broadcast (c.values.lowPassOn);
    return x + (l - x) * broadcast (weight);
}

/** x (27 + x^2) / (27 + 9 x^2) on k x held to +-3, as rationalSoftClip. */
inline Frame softClip (Frame x, float clipGain) noexcept
{
    const Frame z = clampFrame (broadcast (clipGain) * x, broadcast (-softClipBound), broadcast (softClipBound));
    const Frame z2 = z * z;
    return z * (broadcast (27.0f) + z2) / (broadcast (27.0f) + broadcast (9.0f) * z2);
}

inline float finiteOrZero (float x) { return std::isfinite (x) ? x : 0.0f; }

inline float gainedInput (float dry, float gain)
{
    return std::clamp (dry * gain, -maxGainedInput, maxGainedInput);
}

//==============================================================================
// The stages of one chunk, in chain order. Each keeps, per sample and lane, exactly the
// operations of the per-sample chain; only the loop nesting differs.
using FrameBuffer = std::array<Frame, chunkLength>;

/** Non-finite input becomes 0, in the dry signal as well as in the wet path. */
template <bool stereo, typename Controls>
void readInput (const float* left, const float* right, Controls c, int n,
                FrameBuffer& dry, FrameBuffer& wet, float& blockInputPeak) noexcept
{
    float inputPeak = blockInputPeak;
    for (int i = 0; i < n; ++i)
    {
        const float gain = c[i].values.inputGain;
        const float dryLeft = finiteOrZero (left[i]);
        const float inLeft = gainedInput (dryLeft, gain);
        inputPeak = std::max (inputPeak, std::abs (inLeft));

        float dryRight = 0.0f, inRight = 0.0f;
        if constexpr (stereo)
        {
            dryRight = finiteOrZero (right[i]);
            inRight = gainedInput (dryRight, gain);
            inputPeak = std::max (inputPeak, std::abs (inRight));
        }

        dry[(size_t) i] = pack (dryLeft, dryRight);
        wet[(size_t) i] = pack (inLeft, inRight);
    }
    blockInputPeak = inputPeak;
}

/** Below the skip threshold the pre filters do not run and keep their state. */
template <typename Controls>
void preCutStage (ChainRegisters& r, Controls c, int n, FrameBuffer& wet) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const auto& s = c[i];
        const float preWeight = 1.0f - s.values.postWeight;
        if (preWeight > stageSkipThreshold)
            wet[(size_t) i] = cutStage (r.preHighPass, r.preLowPass, s, wet[(size_t) i], preWeight);
    }
}

/** The pedal's input high-pass and drive gain, then tanh lane by lane: the exp() of one
    sample does not wait for the last one, so neighbouring samples' calls overlap. */
template <bool stereo, typename Controls>
void driveStage (ChainRegisters& r, Controls c, int n, FrameBuffer& wet) noexcept
{
    for (int i = 0; i < n; ++i)
        wet[(size_t) i] = broadcast (c[i].values.driveGain) * r.inputHighPass.process (wet[(size_t) i]);

    for (int i = 0; i < n; ++i)
    {
        auto& frame = wet[(size_t) i];
        frame[0] = preciseTanh (frame[0]);
        if constexpr (stereo)
            frame[1] = preciseTanh (frame[1]);
    }
}

/** Mid peak, fixed low-pass, tone low-pass and the presence peak blended in by Bite. */
template <typename Controls>
void toneStage (ChainRegisters& r, Controls c, int n, FrameBuffer& wet) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        Frame a = r.midPeak.process (wet[(size_t) i]);
        a = r.fixedLowPass.process (a);
        const Frame t = r.toneLowPass.process (a);
        const Frame presence = r.presencePeak.process (t);
        wet[(size_t) i] = t + (presence - t) * broadcast (std::clamp (c[i].values.biteAmount, 0.0f, 1.0f));
    }
}

/** Soft clip, Level and drive compensation with the trim, the post cut filters and the
    output gain. */
template <typename Controls>
void finishWetStage (ChainRegisters& r, Controls c, int n, FrameBuffer& wet) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const auto& s = c[i];
        const auto& v = s.values;
        Frame b = wet[(size_t) i];

        const float blend = std::clamp (v.blend, 0.0f, 1.0f);
        if (blend > stageSkipThreshold)
            b = b + (softClip (b, v.clipGain) * broadcast (v.makeup) - b) * broadcast (blend);

        b = b * broadcast (v.level) * broadcast (v.driveCompensation) * broadcast (pedalTrim);

        if (v.postWeight > stageSkipThreshold)
            b = cutStage (r.postHighPass, r.postLowPass, s, b, v.postWeight);

        wet[(size_t) i] = b * broadcast (v.outputGain);
    }
}

template <bool stereo, typename Controls>
void limiterStage (ChainRegisters& r, Controls c, int n, FrameBuffer& wet) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const auto& v = c[i].values;
        auto& frame = wet[(size_t) i];
        float left = frame[0];

        if constexpr (stereo)
        {
            float right = frame[1];
            applyOutputLimiter (r.limiterGains, left, right, v.limiterRelease,
                                std::clamp (v.channelMode, 0.0f, 1.0f), v.limiterAmount);
            frame[1] = right;
        }
        else
        {
            applyOutputLimiter (r.limiterGains, left, v.limiterRelease, v.limiterAmount);
        }

        frame[0] = left;
    }
}

/** Phase delay, polarity and the dry/wet mix of one channel, written to the output. */
template <typename Controls>
void outputStage (ChainRegisters& r, PhaseDelayLine& line, int channel, Controls c, int n,
                  const FrameBuffer& dry, const FrameBuffer& wet, float* out, float& channelPeak,
                  bool& wetWasBroken) noexcept
{
    float peak = channelPeak;
    bool broken = false;
    const auto ch = (size_t) channel;
    float* const samples = line.samples (channel);
    int write = r.delayWrite[ch];
    int read = r.delayRead[ch];

    for (int i = 0; i < n; ++i)
    {
        const auto& s = c[i];
        samples[write] = wet[(size_t) i][ch];
        write = line.stepBack (write);
        float w = line.interpolate (samples, read, s.delayWhole, s.delayFraction) * s.values.polarity;
        read = line.stepBack (read);

        // A damaged wet path must never reach the output, not even through a zero mix.
        if (! std::isfinite (w))
        {
            w = 0.0f;
            broken = true;
        }

        const float d = dry[(size_t) i][ch];
        const float o = d + (w - d) * s.values.mix * s.values.fade * s.values.fade;
        peak = std::max (peak, std::abs (o));
        out[i] = o;
    }

    r.delayWrite[ch] = write;
    r.delayRead[ch] = read;
    channelPeak = peak;
    wetWasBroken = wetWasBroken || broken;
}

struct Peaks
{
    float input = 0.0f, left = 0.0f, right = 0.0f;
};

/** One chunk through the whole chain, stage by stage. */
template <bool stereo, typename Controls>
void runChunk (ChainRegisters& r, PhaseDelayLine& line, Controls c, int n, float* left, float* right,
               bool limiterRuns, Peaks& peaks, bool& wetWasBroken) noexcept
{
    FrameBuffer dry, wet;
    readInput<stereo> (left, right, c, n, dry, wet, peaks.input);
    preCutStage (r, c, n, wet);
    driveStage<stereo> (r, c, n, wet);
    toneStage (r, c, n, wet);
    finishWetStage (r, c, n, wet);

    if (limiterRuns)
        limiterStage<stereo> (r, c, n, wet);

    outputStage (r, line, 0, c, n, dry, wet, left, peaks.left, wetWasBroken);
    if constexpr (stereo)
        outputStage (r, line, 1, c, n, dry, wet, right, peaks.right, wetWasBroken);
}
} // namespace

//==============================================================================
void KorvaAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    preparedBlockSize.store (0, std::memory_order_relaxed);

    const double fs = effectiveSampleRate (sampleRate);
    const int preparedSize = samplesPerBlock < 1 ? 64 : samplesPerBlock;

    if (! slotsInitialised)
        fillEmptySlotSnapshots();

    inputPeak.store (0.0f, std::memory_order_relaxed);
    outputPeak.store (0.0f, std::memory_order_relaxed);
    inputMeterLevel.store (0.0f, std::memory_order_relaxed);
    outputMeterLevel.store (0.0f, std::memory_order_relaxed);
    const auto now = nowSeconds();
    lastAudioBlockTime.store (now, std::memory_order_relaxed);
    lastTimerTickTime.store (now, std::memory_order_relaxed);

    prepareSignalChain (fs);

    preparedBlockSize.store (preparedSize, std::memory_order_relaxed);
}

void KorvaAudioProcessor::prepareSignalChain (double fs)
{
    auto& c = *chain;
    const float fsFloat = (float) fs;

    for (const auto& binding : smootherBindings)
        (this->*binding.smoother).reset (fs, binding.rampSeconds);

    c.preparePedalFilters (*this);
    c.prepareCutFilters (*this, fs, fsFloat);

    // Every smoother starts at its target: the first block plays without a ramp.
    c.applyGainControls (*this);
    c.applyPedalControls (*this);
    postWeightSmooth.setTargetValue (std::round (readParameter (*this, rawFilterPlacement)) > 0.0f ? 1.0f : 0.0f);
    polaritySmooth.setTargetValue (readParameter (*this, rawPolarity) > 0.5f ? -1.0f : 1.0f);

    const float limiterChoice = std::round (readParameter (*this, rawLimiter));
    limiterModeIndex = (int) std::clamp (limiterChoice, 0.0f, 2.0f);
    limiterReleaseSmooth.setTargetValue (limiterReleaseCoefficient (limiterModeIndex, fsFloat));
    limiterAmountSmooth.setTargetValue (limiterChoice > 0.0f ? 1.0f : 0.0f);
    limiterGainLeft = limiterGainRight = limiterGainLinked = 1.0f;
    limiterDualMono = std::round (readParameter (*this, rawChannelMode)) > 0.0f ? 1 : 0;
    channelModeSmooth.setTargetValue ((float) limiterDualMono);

    maxPhaseDelaySamples = maxPhaseDelaySamplesFor (fsFloat);
    phaseDelayLine.setMaximumDelayInSamples (maxPhaseDelaySamples + 8);
    phaseDelaySmooth.setTargetValue (phaseDelaySamplesFor (readParameter (*this, rawPhaseDelayMs),
                                                           fsFloat, maxPhaseDelaySamples));

    for (const auto& binding : smootherBindings)
    {
        auto& smoother = this->*binding.smoother;
        smoother.setCurrentAndTargetValue (smoother.getTargetValue());
    }

    c.lastFilterRate.reset();
    c.lastTone.reset();
    c.lastMode = false;
    updatePedalFilters (true, fsFloat);

    c.wetPathNeedsClearing = false;
}

//==============================================================================
void KorvaAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int prepared = preparedBlockSize.load (std::memory_order_relaxed);
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    if (prepared <= 0 || numSamples <= 0 || numChannels <= 0)
    {
        if (! buffer.hasBeenCleared())
            buffer.clear();
        return;
    }

    juce::ScopedNoDenormals noDenormals;

    // Longer blocks than prepared for run in slices; each slice refers to the caller's
    // channel memory, so nothing is copied or allocated.
    const int maxBlock = std::max (1, prepared);
    if (numSamples > maxBlock)
    {
        for (int start = 0; start < numSamples; start += maxBlock)
        {
            juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), numChannels, start,
                                            std::min (maxBlock, numSamples - start));
            processBlock (slice, midi);
        }
        return;
    }

    bool playing = true;
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            playing = position->getIsPlaying() || position->getIsRecording();
    transportPlaying.store (playing, std::memory_order_relaxed);

    processSignalChain (buffer);
}

void KorvaAudioProcessor::processSignalChain (juce::AudioBuffer<float>& buffer)
{
    auto& c = *chain;
    const double fs = effectiveSampleRate (getSampleRate());
    const int numSamples = buffer.getNumSamples();
    const bool stereo = buffer.getNumChannels() >= 2;
    float* left = buffer.getWritePointer (0);
    float* right = stereo ? buffer.getWritePointer (1) : nullptr;

    SignalChainState::BlockPeaks peaks;

    if (isStateLoading())
    {
        // A slot or preset is being applied: the parameters are half old, half new, so
        // the chain holds still and the input passes through untouched.
        const float inputGain = decibelsToGain (std::clamp (readParameter (*this, rawInputGain), -30.0f, 30.0f));
        const auto passThrough = [&] (float* samples, float& channelPeak)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const float s = finiteOrZero (samples[i]);
                samples[i] = s;
                peaks.input = std::max (peaks.input, std::abs (inputGain * s));
                channelPeak = std::max (channelPeak, std::abs (s));
            }
        };
        passThrough (left, peaks.left);
        if (stereo)
            passThrough (right, peaks.right);
    }
    else
    {
        if (c.wetPathNeedsClearing)
            c.clearWetPath (*this);

        c.applyBlockControls (*this, buffer.getNumChannels(), (float) fs);
        const bool ramping = blockNeedsRampingPath (*this, stereo);

        if (stereo)
            peaks = ramping ? c.runChain<true, true> (*this, left, right, numSamples)
                            : c.runChain<true, false> (*this, left, right, numSamples);
        else
            peaks = ramping ? c.runChain<false, true> (*this, left, nullptr, numSamples)
                            : c.runChain<false, false> (*this, left, nullptr, numSamples);
    }

    updateMeters (peaks.input, peaks.left, peaks.right, numSamples, fs);
    lastAudioBlockTime.store (nowSeconds(), std::memory_order_relaxed);
}

//==============================================================================
void KorvaAudioProcessor::SignalChainState::applyBlockControls (KorvaAudioProcessor& p, int numChannels, float fs)
{
    applyGainControls (p);
    applyLimiterControls (p, numChannels, fs);
    applyPedalControls (p);
    p.updatePedalFilters (false, fs);

    p.postWeightSmooth.setTargetValue (std::round (readParameter (p, rawFilterPlacement)) > 0.0f ? 1.0f : 0.0f);
    p.polaritySmooth.setTargetValue (readParameter (p, rawPolarity) > 0.5f ? -1.0f : 1.0f);

    applyCutFilterControls (p, fs);

    p.phaseDelaySmooth.setTargetValue (phaseDelaySamplesFor (readParameter (p, rawPhaseDelayMs), fs,
                                                             p.maxPhaseDelaySamples));
}

void KorvaAudioProcessor::SignalChainState::applyGainControls (KorvaAudioProcessor& p)
{
    p.bypassFadeSmooth.setTargetValue (readParameter (p, rawBypass) > 0.5f ? 0.0f : 1.0f);

    const auto refresh = [] (std::optional<float>& cachedDb, float& gain, float db)
    {
        if (! cachedDb || *cachedDb != db)
        {
            cachedDb = db;
            gain = decibelsToGain (db);
        }
    };

    refresh (inputGainDb, inputGain, std::clamp (readParameter (p, rawInputGain), -30.0f, 30.0f));
    refresh (outputGainDb, outputGain, std::clamp (readParameter (p, rawOutputGain), -30.0f, 30.0f));
    refresh (levelDb, levelGain, std::clamp (readParameter (p, rawLevel), -12.0f, 12.0f));
    p.inputGainSmooth.setTargetValue (inputGain);
    p.outputGainSmooth.setTargetValue (outputGain);
    p.levelGainSmooth.setTargetValue (levelGain);

    p.mixSmooth.setTargetValue (std::clamp (readParameter (p, rawMix), 0.0f, 100.0f) / 100.0f);
}

void KorvaAudioProcessor::SignalChainState::applyPedalControls (KorvaAudioProcessor& p)
{
    const float drive = std::clamp (readParameter (p, rawDrive), 0.0f, 10.0f);
    const float bite = std::clamp (readParameter (p, rawBite), 0.0f, 10.0f);
    const float curveTop = sanitiseDriveCurveTop (p.driveCurveTop.load (std::memory_order_relaxed));
    const float padeFactor = sanitisePadeDriveFactor (p.padeDriveFactor.load (std::memory_order_relaxed));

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

    p.driveGainSmooth.setTargetValue (driveGain);
    p.driveCompSmooth.setTargetValue (driveCompensation);
    p.biteAmountSmooth.setTargetValue (biteShape.amount);
    p.padeGainSmooth.setTargetValue (biteShape.clipGain);
    p.padeMakeupSmooth.setTargetValue (biteShape.makeup);
    p.padeBlendSmooth.setTargetValue (biteShape.blend);
}

void KorvaAudioProcessor::SignalChainState::applyLimiterControls (KorvaAudioProcessor& p, int numChannels, float fs)
{
    const float choice = std::round (readParameter (p, rawLimiter));
    const int modeIndex = (int) std::clamp (choice, 0.0f, 2.0f);

    p.limiterAmountSmooth.setTargetValue (choice > 0.0f ? 1.0f : 0.0f);

    if (modeIndex != p.limiterModeIndex)
    {
        p.limiterModeIndex = modeIndex;
        p.limiterReleaseSmooth.setTargetValue (limiterReleaseCoefficient (modeIndex, fs));
    }

    const bool hasRightChannel = numChannels >= 2;
    const int dual = hasRightChannel && std::round (readParameter (p, rawChannelMode)) > 0.0f ? 1 : 0;

    if (hasRightChannel && dual != p.limiterDualMono)
    {
        // Hand the gain over between the linked and per-channel followers so the
        // reduction carries on where it was instead of jumping.
        for (auto* gain : { &p.limiterGainLeft, &p.limiterGainRight, &p.limiterGainLinked })
            if (! std::isfinite (*gain))
                *gain = 1.0f;

        if (dual != 0)
            p.limiterGainLeft = p.limiterGainRight = p.limiterGainLinked;
        else
            p.limiterGainLinked = std::min (p.limiterGainLeft, p.limiterGainRight);

        p.limiterDualMono = dual;
    }

    p.channelModeSmooth.setTargetValue ((float) dual);
}

bool korva::chain::blockNeedsRampingPath (const KorvaAudioProcessor& p, bool stereo) noexcept
{
    // Without a right channel the channel-mode smoother never steps, so it must not
    // hold every mono block on the ramping path.
    for (const auto& binding : smootherBindings)
        if ((stereo || binding.stepping != Stepping::withRightChannel) && (p.*binding.smoother).isSmoothing())
            return true;
    return false;
}

void KorvaAudioProcessor::SignalChainState::clearWetPath (KorvaAudioProcessor& p)
{
    for (auto* pair : { &p.inputHighPassPair, &p.midPeakPair, &p.fixedLowPassPair, &p.toneLowPassPair, &p.bitePeakPair })
        pair->reset();

    for (auto* filter : { &p.preHighPass, &p.preLowPass, &p.postHighPass, &p.postLowPass })
        filter->reset();

    p.phaseDelayLine.reset();
    p.limiterGainLeft = p.limiterGainRight = p.limiterGainLinked = 1.0f;
    wetPathNeedsClearing = false;
}

//==============================================================================
template <bool stereo, bool ramping>
KorvaAudioProcessor::SignalChainState::BlockPeaks
KorvaAudioProcessor::SignalChainState::runChain (KorvaAudioProcessor& p, float* left, float* right, int numSamples)
{
    const bool limiterRuns = p.limiterAmountSmooth.getCurrentValue() > stageSkipThreshold
                          || p.limiterAmountSmooth.getTargetValue() > stageSkipThreshold;

    FrameValues v {};
    for (const auto& binding : smootherBindings)
        v.*binding.value = (p.*binding.smoother).getCurrentValue();

    if constexpr (! stereo)
        v.channelMode = 1.0f;

    const auto delayLimit = (float) p.maxPhaseDelaySamples;
    p.phaseDelayLine.setDelay (std::clamp (v.delay, 0.0f, delayLimit));

    // On the ramping path only the smoothers that move step per sample; the others hold
    // their value for the whole block anyway.
    struct ActiveSmoother { Smoother* smoother; float* value; };
    std::array<ActiveSmoother, numSmoothers> active {};
    size_t numActive = 0;
    bool delayMoves = false;

    if constexpr (ramping)
    {
        for (const auto& binding : smootherBindings)
        {
            auto& smoother = p.*binding.smoother;
            const bool steps = binding.stepping == Stepping::always
                            || (binding.stepping == Stepping::whileLimiting && limiterRuns)
                            || (binding.stepping == Stepping::withRightChannel && stereo);
            if (steps && smoother.isSmoothing())
                active[numActive++] = { &smoother, &(v.*binding.value) };
        }
        delayMoves = p.phaseDelaySmooth.isSmoothing();
    }
    else
    {
        p.updateCutFilters (v.highPassCutoff, v.lowPassCutoff);
    }

    // The values each sample sees: on the steady path the same for the whole block.
    const auto controlsNow = [&p, &v]
    {
        // Pre and post filters share their cut-offs, and the stages take the high-pass
        // output of the high-passes and the low-pass output of the low-passes.
        jassert (p.postHighPass.coefficients.g == p.preHighPass.coefficients.g
                 && p.postLowPass.coefficients.g == p.preLowPass.coefficients.g);
        jassert (p.preHighPass.type == StateVariableFilter::Type::highpass
                 && p.preLowPass.type == StateVariableFilter::Type::lowpass);
        return SampleControls { v, CutCoefficients::of (p.preHighPass), CutCoefficients::of (p.preLowPass),
                                p.phaseDelayLine.delayWhole(), p.phaseDelayLine.delayFraction() };
    };

    // Before each sample of a ramping block every moving smoother takes one step, and the
    // cut filters' coefficients follow their gliding cut-offs.
    const auto stepControls = [&]
    {
        for (size_t s = 0; s < numActive; ++s)
            *active[s].value = active[s].smoother->getNextValue();

        const bool highWasGliding = p.hpfCutoffSmooth.isSmoothing();
        const bool lowWasGliding = p.lpfCutoffSmooth.isSmoothing();
        v.highPassCutoff = p.hpfCutoffSmooth.getNextValue();
        v.lowPassCutoff = p.lpfCutoffSmooth.getNextValue();
        const bool glideEnded = (highWasGliding && ! p.hpfCutoffSmooth.isSmoothing())
                             || (lowWasGliding && ! p.lpfCutoffSmooth.isSmoothing());
        stepCutoffRefresh (p, v.highPassCutoff, v.lowPassCutoff, glideEnded);

        if (delayMoves)
            p.phaseDelayLine.setDelay (std::clamp (v.delay, 0.0f, delayLimit));

        return controlsNow();
    };

    ChainRegisters r (p);
    Peaks peaks;
    bool wetWasBroken = false;

    const auto runChunkAt = [&] (auto controls, int start, int n)
    {
        runChunk<stereo> (r, p.phaseDelayLine, controls, n, left + start, stereo ? right + start : nullptr,
                          limiterRuns, peaks, wetWasBroken);
    };

    if constexpr (ramping)
    {
        ChunkControls controls;
        for (int start = 0; start < numSamples; start += chunkLength)
        {
            const int n = std::min (chunkLength, numSamples - start);
            for (int i = 0; i < n; ++i)
                controls[(size_t) i] = stepControls();
            runChunkAt (RampingControls { controls }, start, n);
        }
    }
    else
    {
        const SteadyControls steady { controlsNow() };
        for (int start = 0; start < numSamples; start += chunkLength)
            runChunkAt (steady, start, std::min (chunkLength, numSamples - start));
    }

    r.storeTo (p, stereo);

    if (limiterRuns)
    {
        p.limiterGainLeft = r.limiterGains.left;
        p.limiterGainRight = r.limiterGains.right;
        p.limiterGainLinked = r.limiterGains.linked;
    }
    else
    {
        p.limiterGainLeft = p.limiterGainRight = p.limiterGainLinked = 1.0f;
        p.limiterAmountSmooth.skip (numSamples);
        p.limiterReleaseSmooth.skip (numSamples);
    }

    if (wetWasBroken)
        wetPathNeedsClearing = true;

    return { peaks.input, peaks.left, peaks.right };
}
