// prepareToPlay and processBlock: the per-block control and the per-sample drive chain.

#include "processor/SignalChainState.h"
#include "processor/OutputLimiter.h"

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

/** A biquad's normalised coefficients, read once per block. */
struct Biquad
{
    float b0, b1, b2, a1, a2;

    static Biquad of (const KorvaAudioProcessor::FilterPair& pair)
    {
        const auto* c = pair.coefficients->getRawCoefficients();
        return { c[0], c[1], c[2], c[3], c[4] };
    }

    /** Transposed direct form II, evaluated in the same order as juce::dsp::IIR::Filter. */
    float process (std::array<float, 2>& z, float x) const
    {
        const float y = b0 * x + z[0];
        z[0] = b1 * x - a1 * y + z[1];
        z[1] = b2 * x - a2 * y;
        return y;
    }
};

/** The five pedal pairs' coefficients and states, held in locals for the block. */
struct PedalFilters
{
    Biquad inputHighPass, midPeak, fixedLowPass, toneLowPass, presencePeak;
    std::array<std::array<std::array<float, 2>, 2>, 5> state;   // [pair][channel][z]

    explicit PedalFilters (KorvaAudioProcessor& p)
        : inputHighPass (Biquad::of (p.inputHighPassPair)), midPeak (Biquad::of (p.midPeakPair)),
          fixedLowPass (Biquad::of (p.fixedLowPassPair)), toneLowPass (Biquad::of (p.toneLowPassPair)),
          presencePeak (Biquad::of (p.bitePeakPair)),
          state { p.inputHighPassPair.state, p.midPeakPair.state, p.fixedLowPassPair.state,
                  p.toneLowPassPair.state, p.bitePeakPair.state }
    {
    }

    void storeTo (KorvaAudioProcessor& p) const
    {
        p.inputHighPassPair.state = state[0];
        p.midPeakPair.state = state[1];
        p.fixedLowPassPair.state = state[2];
        p.toneLowPassPair.state = state[3];
        p.bitePeakPair.state = state[4];
    }
};

using CutFilter = juce::dsp::StateVariableTPTFilter<float>;

/** A high-pass then a low-pass, each faded in by its engagement, the whole faded in by
    the placement weight. */
inline float cutStage (CutFilter& highPass, CutFilter& lowPass, int channel, float x,
                       float highPassOn, float lowPassOn, float weight)
{
    const float h = x + (highPass.processSample (channel, x) - x) * highPassOn;
    const float l = h + (lowPass.processSample (channel, h) - h) * lowPassOn;
    return x + (l - x) * weight;
}

/** Input gain to output gain for one sample of one channel: everything up to the limiter. */
inline float wetSample (KorvaAudioProcessor& p, PedalFilters& f, int channel, float x, const FrameValues& v)
{
    const float preWeight = 1.0f - v.postWeight;
    if (preWeight > stageSkipThreshold)
        x = cutStage (p.preHighPass, p.preLowPass, channel, x, v.highPassOn, v.lowPassOn, preWeight);

    const auto ch = (size_t) channel;
    float a = f.inputHighPass.process (f.state[0][ch], x);
    a = preciseTanh (v.driveGain * a);
    a = f.midPeak.process (f.state[1][ch], a);
    a = f.fixedLowPass.process (f.state[2][ch], a);
    const float t = f.toneLowPass.process (f.state[3][ch], a);
    const float presence = f.presencePeak.process (f.state[4][ch], t);
    float b = t + (presence - t) * std::clamp (v.biteAmount, 0.0f, 1.0f);

    const float blend = std::clamp (v.blend, 0.0f, 1.0f);
    if (blend > stageSkipThreshold)
        b = b + (rationalSoftClip (b, v.clipGain) * v.makeup - b) * blend;

    b = b * v.level * v.driveCompensation * pedalTrim;

    if (v.postWeight > stageSkipThreshold)
        b = cutStage (p.postHighPass, p.postLowPass, channel, b, v.highPassOn, v.lowPassOn, v.postWeight);

    return b * v.outputGain;
}

inline float finiteOrZero (float x) { return std::isfinite (x) ? x : 0.0f; }

inline float gainedInput (float dry, float gain)
{
    return std::clamp (dry * gain, -maxGainedInput, maxGainedInput);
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

    prepareSignalChain (fs, preparedSize);

    preparedBlockSize.store (preparedSize, std::memory_order_relaxed);
}

void KorvaAudioProcessor::prepareSignalChain (double fs, int maxBlockSize)
{
    auto& c = *chain;
    const float fsFloat = (float) fs;
    const juce::dsp::ProcessSpec spec { fs, (juce::uint32) maxBlockSize, 2 };

    for (const auto& binding : smootherBindings)
        (this->*binding.smoother).reset (fs, binding.rampSeconds);

    c.preparePedalFilters (*this);
    c.prepareCutFilters (*this, spec, fsFloat);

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
    phaseDelayLine.prepare (spec);
    phaseDelayLine.reset();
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

    LimiterGains gains { p.limiterGainLeft, p.limiterGainRight, p.limiterGainLinked };
    PedalFilters pedal (p);
    BlockPeaks peaks;
    bool wetWasBroken = false;

    const auto finishChannel = [&] (int channel, float dry, float wet, float& channelPeak) -> float
    {
        p.phaseDelayLine.pushSample (channel, wet);
        float w = p.phaseDelayLine.popSample (channel) * v.polarity;

        // A damaged wet path must never reach the output, not even through a zero mix.
        if (! std::isfinite (w))
        {
            w = 0.0f;
            wetWasBroken = true;
        }

        const float out = dry + (w - dry) * v.mix * v.fade * v.fade;
        channelPeak = std::max (channelPeak, std::abs (out));
        return out;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        if constexpr (ramping)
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
        }

        const float dryLeft = finiteOrZero (left[i]);
        const float inLeft = gainedInput (dryLeft, v.inputGain);
        peaks.input = std::max (peaks.input, std::abs (inLeft));
        float wetLeft = wetSample (p, pedal, 0, inLeft, v);

        if constexpr (stereo)
        {
            const float dryRight = finiteOrZero (right[i]);
            const float inRight = gainedInput (dryRight, v.inputGain);
            peaks.input = std::max (peaks.input, std::abs (inRight));
            float wetRight = wetSample (p, pedal, 1, inRight, v);

            if (limiterRuns)
                applyOutputLimiter (gains, wetLeft, wetRight, v.limiterRelease,
                                    std::clamp (v.channelMode, 0.0f, 1.0f), v.limiterAmount);

            left[i] = finishChannel (0, dryLeft, wetLeft, peaks.left);
            right[i] = finishChannel (1, dryRight, wetRight, peaks.right);
        }
        else
        {
            if (limiterRuns)
                applyOutputLimiter (gains, wetLeft, v.limiterRelease, v.limiterAmount);

            left[i] = finishChannel (0, dryLeft, wetLeft, peaks.left);
        }
    }

    if (limiterRuns)
    {
        p.limiterGainLeft = gains.left;
        p.limiterGainRight = gains.right;
        p.limiterGainLinked = gains.linked;
    }
    else
    {
        p.limiterGainLeft = p.limiterGainRight = p.limiterGainLinked = 1.0f;
        p.limiterAmountSmooth.skip (numSamples);
        p.limiterReleaseSmooth.skip (numSamples);
    }

    pedal.storeTo (p);

    if (wetWasBroken)
        wetPathNeedsClearing = true;

    return peaks;
}
