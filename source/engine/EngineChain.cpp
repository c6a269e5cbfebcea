// The chain's three builds: the one every processor runs, and on x86 the same compiled
// for AVX2 and for AVX-512's registers, chosen at run time; and process, which runs one.

// The eight-lane vectors never cross a call compiled without AVX: every function that
// takes or returns one is inlined (GCC reports a call that is not even under this pragma).
#pragma GCC diagnostic ignored "-Wpsabi"

#include "engine/ChainStages.h"
#include "engine/Engine.h"
#include "engine/ProcessorFamily.h"
#include "engine/RampSpecs.h"

#include <algorithm>
#include <array>

namespace korva::engine
{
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

#if KORVA_X86_CHAIN_BUILDS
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
#else
// Other processors have the portable build only.
template <bool stereo, bool ramping>
BlockPeaks Engine::runChainOnThisProcessor (float* left, float* right, int numSamples)
{
    return runChain<stereo, ramping> (left, right, numSamples);
}
#endif

} // namespace korva::engine
