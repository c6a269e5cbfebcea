#pragma once

#include <juce_dsp/juce_dsp.h>

#include "engine/ChainMath.h"
#include "engine/DspBlocks.h"
#include "engine/LinearSmoother.h"
#include "engine/Meters.h"
#include "engine/OutputLimiter.h"
#include "engine/ProcessorFamily.h"
#include "engine/VectorTanh.h"
#include "params/ParameterTable.h"

#include <array>
#include <optional>

namespace korva::engine
{
using params::Param;

/** The parameter values one block plays with, read once per block by the processor. A
    value may be anything a host's atomic can hold; the engine replaces what is not
    finite by the parameter's fallback. */
struct BlockParameters
{
    std::array<float, params::numParameters> plain {};
    /** The tuning panel's values (P and T). */
    float padeDriveFactor = 2.5f;
    float driveCurveTop = 7.5f;

    float operator[] (Param p) const noexcept { return plain[params::indexOf (p)]; }
    float& operator[] (Param p) noexcept { return plain[params::indexOf (p)]; }

    /** Every parameter at its default, the tuning values at theirs. */
    static BlockParameters defaults() noexcept;
};

/** The linear smoothers, one per control the chain glides. */
enum class Ramp : std::size_t
{
    inputGain,
    outputGain,
    levelGain,
    driveGain,
    driveCompensation,
    biteAmount,
    clipGain,
    clipMakeup,
    clipBlend,
    mix,
    bypassFade,
    postWeight,
    highPassCutoff,
    lowPassCutoff,
    highPassOn,
    lowPassOn,
    polarity,
    phaseDelay,
    limiterAmount,
    limiterRelease,
    channelMode
};

inline constexpr std::size_t numRamps = 21;

/** The smoothed values as one sample of the chain sees them. */
struct RampValues
{
    std::array<float, numRamps> values {};

    float operator[] (Ramp r) const noexcept { return values[(std::size_t) r]; }
    float& operator[] (Ramp r) noexcept { return values[(std::size_t) r]; }
};

/** The pedal's five biquad stages, in signal order. */
enum class PedalStage : std::size_t
{
    inputHighPass,
    midPeak,
    fixedLowPass,
    toneLowPass,
    presencePeak
};

/** The four state-variable cut filters. */
enum class CutStage : std::size_t
{
    preHighPass,
    preLowPass,
    postHighPass,
    postLowPass
};

/** A biquad design shared by the left and right channels, each channel with its own
    state. The sample loop runs both channels' biquads side by side (the same transposed
    direct form II arithmetic as juce::dsp::IIR::Filter); the coefficients are JUCE's
    designs. */
struct FilterPair
{
    juce::dsp::IIR::Coefficients<float>::Ptr coefficients;
    std::array<std::array<float, 2>, 2> state {}; // [channel][z1, z2]

    void reset() noexcept { state = {}; }
};

/** The block's input peak (after the input gain) and the two channels' output peaks. */
struct BlockPeaks
{
    float input = 0.0f, left = 0.0f, right = 0.0f;
};

/** The drive pedal's signal chain: smoothers, pedal and cut filters, limiter, phase delay,
    the wet path's recovery and the meters. It knows nothing of the processor: it is
    given the rate, the block and the block's parameter values. Everything but the meter
    values is touched only by prepare, reset and process, which never run at once. */
class Engine
{
public:
    Engine();

    /** Fixes the rate (by the effective-rate rule) and block size, sizes the ramps and the
        delay, resets every smoother to its target, clears all state and designs every
        filter. Allocates (the filters' coefficient objects): not for the audio thread. */
    void prepare (double sampleRate, int blockSize, const BlockParameters& parameters);

    /** Clears the wet path: every filter's state, the delay line and the limiter gains. */
    void reset() noexcept;

    /** Runs the chain on one block in place (right is null for mono) at the host's rate,
        then updates the meters. */
    void process (float* left, float* right, int numSamples, double hostRate, const BlockParameters& parameters) noexcept;

    /** While a state is being applied: the input passes through with non-finite samples
        made 0, and only the meters move. */
    void passThrough (float* left, float* right, int numSamples, double hostRate,
                      const BlockParameters& parameters) noexcept;

    Meters& meters() noexcept { return meterValues; }
    const Meters& meters() const noexcept { return meterValues; }

    //==============================================================================
    // What the tests and diagnostics look at.
    const LinearSmoother& smoother (Ramp r) const noexcept { return smoothers[(std::size_t) r]; }
    FilterPair& pedalFilter (PedalStage s) noexcept { return pedal[(std::size_t) s]; }
    const FilterPair& pedalFilter (PedalStage s) const noexcept { return pedal[(std::size_t) s]; }
    chain::StateVariableFilter& cutFilter (CutStage s) noexcept { return cut[(std::size_t) s]; }
    const chain::StateVariableFilter& cutFilter (CutStage s) const noexcept { return cut[(std::size_t) s]; }
    chain::PhaseDelayLine& phaseDelay() noexcept { return phaseDelayLine; }
    chain::LimiterGains& limiterGains() noexcept { return limiterGain; }
    const chain::LimiterGains& limiterGains() const noexcept { return limiterGain; }
    /** The channel mode last applied to the limiter gains: 1 per channel, 0 linked. */
    int limiterChannelMode() const noexcept { return limiterDualMono; }
    int maxPhaseDelaySamples() const noexcept { return maxDelaySamples; }

    /** Chooses the drive's tanh code: wide vectors where the processor has them (the
        default), or the narrow path everywhere. Both give the same bits. */
    void setWideVectorsAllowed (bool allowed) noexcept
    {
        wideAllowed = allowed;
        chooseVectorBuilds();
    }

    /** Where wide vectors are used: whether the chain may take the AVX-512 build (the
        default where the processor has it) or stays with the AVX2 one. The same bits
        either way; for the tests. */
    void setWidestVectorsAllowed (bool allowed) noexcept
    {
        widestAllowed = allowed;
        chooseVectorBuilds();
    }

    /** True when a smoother that steps with this block's samples is still ramping, so the
        block takes the per-sample ramping path. Without a right channel the channel-mode
        smoother never steps and does not count. */
    bool blockNeedsRampingPath (bool stereo) const noexcept;

private:
    /** A parameter's value as the chain may use it. */
    static float sanitised (const BlockParameters& parameters, Param p) noexcept;

    LinearSmoother& ramp (Ramp r) noexcept { return smoothers[(std::size_t) r]; }

    void applyBlockControls (const BlockParameters& parameters, bool stereo, float fs);
    void applyGainControls (const BlockParameters& parameters);
    void applyPedalControls (const BlockParameters& parameters);
    void applyLimiterControls (const BlockParameters& parameters, bool stereo, float fs);
    void applyCutFilterControls (const BlockParameters& parameters, float fs);

    template <bool stereo, bool ramping>
    BlockPeaks runChain (float* left, float* right, int numSamples);

#if KORVA_X86_CHAIN_BUILDS
    /** runChain compiled for AVX2 (no FMA, so every sample rounds as in runChain): the
        same operations with three-operand encodings and wider registers. Only where
        useWideVectors. */
    template <bool stereo, bool ramping>
    BlockPeaks runChainWide (float* left, float* right, int numSamples);

    /** runChainWide with AVX-512's 32 vector registers (the vectors stay at most 256 bits
        wide), so the filters' states need not leave registers. Only where
        useWidestVectors. */
    template <bool stereo, bool ramping>
    BlockPeaks runChainWidest (float* left, float* right, int numSamples);
#endif

    template <bool stereo, bool ramping>
    BlockPeaks runChainOnThisProcessor (float* left, float* right, int numSamples);

    // Filters (EngineFilters.cpp).
    void updatePedalFilters (bool force, float fs, const BlockParameters& parameters);
    void updateCutFilters (float highPassCutoff, float lowPassCutoff);
    void preparePedalFilters();
    void prepareCutFilters (double sampleRate, float fs, const BlockParameters& parameters);
    void applyCutoff (bool highPass, float cutoff);
    void stepCutoffRefresh (float highPassCutoff, float lowPassCutoff, bool glideEnded);

    //==============================================================================
    std::array<LinearSmoother, numRamps> smoothers;
    std::array<FilterPair, 5> pedal;
    std::array<chain::StateVariableFilter, 4> cut;
    chain::PhaseDelayLine phaseDelayLine { chain::maxPhaseDelayLimit + 8 };
    int maxDelaySamples = 0;

    chain::LimiterGains limiterGain;
    int limiterModeIndex = -1;
    int limiterDualMono = 0;

    Meters meterValues;

    //==============================================================================
    // Derived control values, recomputed only when their inputs change. Empty means
    // "not computed yet", so the first block computes all of them.
    std::optional<float> inputGainDb, outputGainDb, levelDb;
    float inputGain = 1.0f, outputGain = 1.0f, levelGain = 1.0f;

    std::optional<float> driveForGain, curveTopForGain;
    float driveGain = 1.0f, driveCompensation = 1.0f;

    std::optional<float> biteForShape, padeFactorForShape;
    chain::BiteShape biteShape;

    // Pedal filter caches: empty after prepare so the forced update recomputes all.
    std::optional<float> lastFilterRate;
    bool lastMode = false;
    std::optional<float> lastTone;

    // Cut filters: the cut-offs last written into the filters, and the countdown to the
    // next coefficient refresh while a cut-off glides.
    float lastHighPassCutoff = -1.0f, lastLowPassCutoff = -1.0f;
    int cutoffRefreshCountdown = 0;

    /** The processor has AVX2 and FMA: the drive's tanh takes two frames at a time. */
    bool useWideVectors = false;

    /** The processor has AVX-512 as well: the chain runs its AVX-512 build. */
    bool useWidestVectors = false;
    bool wideAllowed = true, widestAllowed = true;

    void chooseVectorBuilds() noexcept
    {
        useWideVectors = wideAllowed && chain::processorHasWideVectors();
        useWidestVectors = useWideVectors && widestAllowed && chain::processorHasWidestVectors();
    }

    /** Raised when a non-finite wet sample was replaced; the next block clears the wet
        path's filters, delay and limiter gains so the sound recovers. */
    bool wetPathNeedsClearing = false;

    JUCE_DECLARE_NON_COPYABLE (Engine)
};

} // namespace korva::engine
