#pragma once

#include "processor/PluginProcessor.h"
#include "processor/SignalChainMath.h"

#include <optional>

namespace korva::chain
{
/** Positions in KorvaAudioProcessor::rawParameterValues. */
enum RawParameter : size_t
{
    rawInputGain, rawDrive, rawTone, rawLevel, rawBite, rawMode, rawOutputGain, rawBypass,
    rawLimiter, rawChannelMode, rawFilterPlacement, rawHighPassHz, rawLowPassHz,
    rawPolarity, rawPhaseDelayMs, rawMix
};

/** A parameter's plain value as the audio thread may use it: a missing parameter reads
    as its default, a non-finite value as the chain's fallback for it. */
float readParameter (const KorvaAudioProcessor& p, RawParameter which) noexcept;

/** True when a smoother that steps with this block's samples is still ramping, so the
    block takes the per-sample ramping path. Without a right channel the channel-mode
    smoother never steps and does not count. */
bool blockNeedsRampingPath (const KorvaAudioProcessor& p, bool stereo) noexcept;
} // namespace korva::chain

/** Caches and bookkeeping of the signal chain, filters, limiter and meters. Touched only
    by prepareToPlay and processBlock (the meter cache also by the block meter update). */
struct KorvaAudioProcessor::SignalChainState
{
    //==============================================================================
    // Derived control values, recomputed only when their inputs change. Empty means
    // "not computed yet", so the first block after construction computes all of them.
    std::optional<float> inputGainDb, outputGainDb, levelDb;
    float inputGain = 1.0f, outputGain = 1.0f, levelGain = 1.0f;

    std::optional<float> driveForGain, curveTopForGain;
    float driveGain = 1.0f, driveCompensation = 1.0f;

    std::optional<float> biteForShape, padeFactorForShape;
    korva::chain::BiteShape biteShape;

    //==============================================================================
    // Pedal filter caches: empty after prepareToPlay so the forced update recomputes all.
    std::optional<float> lastFilterRate;
    bool lastMode = false;
    std::optional<float> lastTone;

    // Cut filters: the cut-offs last written into the filters, and the countdown to the
    // next coefficient refresh while a cut-off glides.
    float lastHighPassCutoff = -1.0f, lastLowPassCutoff = -1.0f;
    int cutoffRefreshCountdown = 0;

    //==============================================================================
    // Meters: the per-block release coefficient, cached with what it was computed for.
    double meterRate = 0.0;
    int meterBlockLength = -1;
    float meterCoefficient = 1.0f;

    /** Raised when a non-finite wet sample was replaced; the next block clears the wet
        path's filters, delay and limiter gains so the sound recovers. */
    bool wetPathNeedsClearing = false;

    //==============================================================================
    // Engine entry points (defined in SignalChain.cpp); members of this nested struct so
    // that they can reach the processor's DSP members without widening its interface.
    struct BlockPeaks
    {
        float input = 0.0f, left = 0.0f, right = 0.0f;
    };

    void applyBlockControls (KorvaAudioProcessor& p, int numChannels, float fs);
    void applyGainControls (KorvaAudioProcessor& p);
    void applyPedalControls (KorvaAudioProcessor& p);
    void applyLimiterControls (KorvaAudioProcessor& p, int numChannels, float fs);
    void applyCutFilterControls (KorvaAudioProcessor& p, float fs);
    void clearWetPath (KorvaAudioProcessor& p);

    template <bool stereo, bool ramping>
    BlockPeaks runChain (KorvaAudioProcessor& p, float* left, float* right, int numSamples);

    // Filters (defined in Filters.cpp).
    void preparePedalFilters (KorvaAudioProcessor& p);
    void prepareCutFilters (KorvaAudioProcessor& p, double sampleRate, float fs);
    void applyCutoff (KorvaAudioProcessor& p, bool highPass, float cutoff);
    void stepCutoffRefresh (KorvaAudioProcessor& p, float highPassCutoff, float lowPassCutoff, bool glideEnded);
};
