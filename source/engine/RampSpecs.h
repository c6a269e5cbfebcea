#pragma once

#include "engine/ChainMath.h"
#include "engine/Engine.h"

#include <array>

// Each smoother's ramp length and the way it steps: read by prepare, which sizes the
// ramps, by the per-block controls, which decide whether a block ramps, and by the chain,
// which steps the moving smoothers sample by sample.
namespace korva::engine
{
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
inline constexpr std::array<RampSpec, numRamps> rampSpecs { {
    { Ramp::inputGain, chain::gainRampSeconds, Stepping::always },
    { Ramp::outputGain, chain::gainRampSeconds, Stepping::always },
    { Ramp::levelGain, chain::gainRampSeconds, Stepping::always },
    { Ramp::driveGain, chain::gainRampSeconds, Stepping::always },
    { Ramp::driveCompensation, chain::gainRampSeconds, Stepping::always },
    { Ramp::biteAmount, chain::gainRampSeconds, Stepping::always },
    { Ramp::clipGain, chain::gainRampSeconds, Stepping::always },
    { Ramp::clipMakeup, chain::gainRampSeconds, Stepping::always },
    { Ramp::clipBlend, chain::gainRampSeconds, Stepping::always },
    { Ramp::mix, chain::gainRampSeconds, Stepping::always },
    { Ramp::bypassFade, chain::gainRampSeconds, Stepping::always },
    { Ramp::postWeight, chain::cutoffRampSeconds, Stepping::always },
    { Ramp::highPassCutoff, chain::cutoffRampSeconds, Stepping::cutoff },
    { Ramp::lowPassCutoff, chain::cutoffRampSeconds, Stepping::cutoff },
    { Ramp::highPassOn, chain::highPassOnRampSeconds, Stepping::always },
    { Ramp::lowPassOn, chain::cutoffRampSeconds, Stepping::always },
    { Ramp::polarity, chain::polarityRampSeconds, Stepping::always },
    { Ramp::phaseDelay, chain::slowRampSeconds, Stepping::always },
    { Ramp::limiterAmount, chain::slowRampSeconds, Stepping::whileLimiting },
    { Ramp::limiterRelease, chain::slowRampSeconds, Stepping::whileLimiting },
    { Ramp::channelMode, chain::slowRampSeconds, Stepping::withRightChannel },
} };

constexpr bool rampSpecsInOrder() noexcept
{
    for (std::size_t i = 0; i < rampSpecs.size(); ++i)
        if ((std::size_t) rampSpecs[i].ramp != i)
            return false;
    return true;
}

static_assert (rampSpecsInOrder(), "every ramp's row sits at its Ramp's position");

} // namespace korva::engine
