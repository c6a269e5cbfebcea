// The engine's per-block controls: prepare, reset, the pass-through while a state is
// applied, and the smoothers' targets taken from each block's parameter values. No
// sample of the chain is computed here.

#include "engine/Engine.h"
#include "engine/RampSpecs.h"

#include <algorithm>
#include <cmath>

namespace korva::engine
{
namespace
{
using namespace korva::chain;

// Applied to each pass-through sample, so a NaN or infinity reaches the output as silence.
inline float finiteOrZero (float x) { return std::isfinite (x) ? x : 0.0f; }
} // namespace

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
    // Only NaN and infinities are replaced here, by the fallback from the parameter's own row. A
    // finite value outside its range comes back as it is, so callers clamp or round it themselves.
    return finiteOr (parameters[p], params::rowOf (p).nonFiniteFallback);
}

void Engine::prepare (double sampleRate, int /*blockSize*/, const BlockParameters& parameters)
{
    const double fs = effectiveSampleRate (sampleRate);
    const float fsFloat = (float) fs;

    meterValues.reset();

    for (std::size_t i = 0; i < numRamps; ++i)
        smoothers[i].reset (fs, rampSpecs[i].seconds);

    // Gives each pedal pair its coefficient object. This has to come before the forced
    // updatePedalFilters below, which writes its designs through those pointers.
    preparePedalFilters();
    prepareCutFilters (fs, fsFloat, parameters);

    // Every smoother starts at its target: the first block plays without a ramp.
    applyGainControls (parameters);
    applyPedalControls (parameters);
    ramp (Ramp::postWeight).setTargetValue (std::round (sanitised (parameters, Param::filterButton)) > 0.0f ? 1.0f : 0.0f);
    ramp (Ramp::polarity).setTargetValue (sanitised (parameters, Param::wetPolarity) > 0.5f ? -1.0f : 1.0f);

    const float limiterChoice = std::round (sanitised (parameters, Param::limiterButton));
    // Rounded, then clamped, so the cast always gets a finite value in range. A choice of 0.4
    // rounds to 0 and leaves the limiter off; 0.5 rounds to 1 and engages it.
    limiterModeIndex = (int) params::clampToRange (Param::limiterButton, limiterChoice);
    ramp (Ramp::limiterRelease).setTargetValue (limiterReleaseCoefficient (limiterModeIndex, fsFloat));
    ramp (Ramp::limiterAmount).setTargetValue (limiterChoice > 0.0f ? 1.0f : 0.0f);
    limiterGain = {};
    limiterDualMono = std::round (sanitised (parameters, Param::channelMode)) > 0.0f ? 1 : 0;
    ramp (Ramp::channelMode).setTargetValue ((float) limiterDualMono);

    // The limit comes first because both the delay line's size and the phase delay's target depend
    // on it. The line is made 8 samples longer than that limit.
    maxDelaySamples = maxPhaseDelaySamplesFor (fsFloat);
    phaseDelayLine.setMaximumDelayInSamples (maxDelaySamples + 8);
    ramp (Ramp::phaseDelay).setTargetValue (phaseDelaySamplesFor (sanitised (parameters, Param::msDelayForPhase), fsFloat, maxDelaySamples));

    // Must follow every setTargetValue above: those calls start ramps, and this loop ends them by
    // moving each smoother straight to its target.
    for (auto& smoother : smoothers)
        smoother.setCurrentAndTargetValue (smoother.getTargetValue());

    // With no remembered rate or tone and with force set, every pedal stage is redesigned over its
    // placeholder and its state cleared.
    lastFilterRate.reset();
    lastTone.reset();
    lastMode = false;
    updatePedalFilters (true, fsFloat, parameters);

    wetPathNeedsClearing = false;
}

// Clears the audio memory and returns the limiter to its starting gains. Smoothers, coefficients
// and meters keep their values, so no new prepare is needed afterwards.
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
    // A null right pointer means a mono block; its right peak then stays at its initial value.
    if (right != nullptr)
        passChannel (right, peaks.right);

    meterValues.update (peaks.input, peaks.left, peaks.right, numSamples, effectiveSampleRate (hostRate));
}

void Engine::applyBlockControls (const BlockParameters& parameters, bool stereo, float fs)
{
    applyGainControls (parameters);
    applyLimiterControls (parameters, stereo, fs);
    applyPedalControls (parameters);
    // Without force, the filters are redesigned only when the rate, mode or tone has moved, and a
    // tone or mode change keeps their state.
    updatePedalFilters (false, fs, parameters);

    // std::round takes halves away from zero, so exactly 0.5 switches this on, while the polarity
    // test below needs more than 0.5. Polarity ramps between 1 and -1 and so passes through zero
    // instead of flipping in one sample. prepare repeats both rules, and they must agree or the
    // first block would ramp.
    ramp (Ramp::postWeight).setTargetValue (std::round (sanitised (parameters, Param::filterButton)) > 0.0f ? 1.0f : 0.0f);
    ramp (Ramp::polarity).setTargetValue (sanitised (parameters, Param::wetPolarity) > 0.5f ? -1.0f : 1.0f);

    applyCutFilterControls (parameters, fs);

    ramp (Ramp::phaseDelay).setTargetValue (phaseDelaySamplesFor (sanitised (parameters, Param::msDelayForPhase), fs, maxDelaySamples));
}

void Engine::applyGainControls (const BlockParameters& parameters)
{
    ramp (Ramp::bypassFade).setTargetValue (sanitised (parameters, Param::bypassOn) > 0.5f ? 0.0f : 1.0f);

    // Converts from decibels only when the value has changed. The empty cache forces the first
    // conversion, and the exact comparison works because sanitised has already removed NaN, which
    // would never equal itself.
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
    // Targets are set on every block, changed or not: LinearSmoother ignores a target it already
    // has, so a ramp under way is not restarted.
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

    // Both cached values are written together, so a filled driveForGain guarantees that
    // curveTopForGain can be dereferenced too. The bite cache below relies on the same pairing.
    if (! driveForGain || *driveForGain != drive || *curveTopForGain != curveTop)
    {
        driveForGain = drive;
        curveTopForGain = curveTop;
        driveGain = driveGainFor (drive, curveTop);
        // Depends on the drive alone; a new curve top changes driveGain but leaves this value the
        // same.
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

    // The release coefficient is refreshed only on a mode change; prepare computes it again for a
    // new sample rate.
    if (modeIndex != limiterModeIndex)
    {
        limiterModeIndex = modeIndex;
        ramp (Ramp::limiterRelease).setTargetValue (limiterReleaseCoefficient (modeIndex, fs));
    }

    // A mono block always gets 0 here but skips the handover below, so limiterDualMono keeps the
    // mode last set by prepare or a stereo block.
    const int dual = stereo && std::round (sanitised (parameters, Param::channelMode)) > 0.0f ? 1 : 0;

    if (stereo && dual != limiterDualMono)
    {
        // Hand the gain over between the linked and per-channel followers so the
        // reduction carries on where it was instead of jumping.
        for (auto* gain : { &limiterGain.left, &limiterGain.right, &limiterGain.linked })
            if (! std::isfinite (*gain))
                *gain = 1.0f;

        // Going linked takes the lower gain: left 0.8 and right 0.5 give 0.5, so neither channel
        // jumps up in level. Non-finite gains were replaced first because the release in
        // followLimiterTarget would carry a NaN forward indefinitely.
        if (dual != 0)
            limiterGain.left = limiterGain.right = limiterGain.linked;
        else
            limiterGain.linked = std::min (limiterGain.left, limiterGain.right);

        limiterDualMono = dual;
    }

    ramp (Ramp::channelMode).setTargetValue ((float) dual);
}

// One index serves both arrays, which holds because RampSpecs.h asserts that each row sits at its
// Ramp's position. Cut-off and limiter smoothers count here as well, although they step under
// their own conditions.
bool Engine::blockNeedsRampingPath (bool stereo) const noexcept
{
    // Without a right channel the channel-mode smoother never steps, so it must not
    // hold every mono block on the ramping path.
    for (std::size_t i = 0; i < numRamps; ++i)
        if ((stereo || rampSpecs[i].stepping != Stepping::withRightChannel) && smoothers[i].isSmoothing())
            return true;
    return false;
}

} // namespace korva::engine
