#pragma once

#include "params/ParameterTable.h"

#include <algorithm>
#include <cmath>

/** Pure arithmetic of the signal chain, the limiter and the meters: no state, so the
    tests can check each mapping on its own. */
namespace korva::chain
{

// Ramp lengths in seconds. Most were chosen as single-precision constants, and the
// widened float is what sets the step count (0.02f x 44100 gives 881 steps, not 882).
inline constexpr double gainRampSeconds = (double) 0.02f;
inline constexpr double cutoffRampSeconds = 0.02;
inline constexpr double highPassOnRampSeconds = 0.04;
inline constexpr double polarityRampSeconds = (double) 0.05f;
inline constexpr double slowRampSeconds = (double) 0.023f;

inline constexpr float pedalTrim = 0.63095737f; // -4 dB
inline constexpr float stageSkipThreshold = 1.0e-6f;
inline constexpr float softClipBound = 3.0f;
inline constexpr float maxPhaseDelayMs = params::rowOf (params::Param::msDelayForPhase).end;
inline constexpr int maxPhaseDelayLimit = 8192;
inline constexpr float nyquistGuard = 0.49f; // highest cut-off as a fraction of fs

/** The gained input is held inside this range (+120 dBFS): far beyond any real signal,
    and far enough below the float limit that no stage of the chain can overflow. */
inline constexpr float maxGainedInput = 1.0e6f;

inline constexpr float limiterThreshold = 0.99884939f; // -0.01 dB
inline constexpr float limiterCeiling = 0.99965465f;   // -0.003 dB

/** The rate the chain runs at: the host's when it is usable, else 44.1 kHz. */
inline double effectiveSampleRate (double hostRate) noexcept
{
    return (std::isfinite (hostRate) && hostRate >= 8000.0) ? hostRate : 44100.0;
}

inline float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

inline float decibelsToGain (float decibels) noexcept
{
    return std::pow (10.0f, decibels / 20.0f);
}

/** Tuning value of the Bite soft clip's drive (P). */
inline float sanitisePadeDriveFactor (float p) noexcept
{
    return std::isfinite (p) ? std::clamp (p, 0.0f, 20.0f) : 2.5f;
}

/** Tuning value at the top of the drive curve (T). */
inline float sanitiseDriveCurveTop (float t) noexcept
{
    return std::isfinite (t) ? std::clamp (t, 0.25f, 20.0f) : 7.5f;
}

/** Gain in front of the tanh stage for Drive d (0..10) and curve top T. */
inline float driveGainFor (float d, float curveTop) noexcept
{
    const float base = d <= 5.0f ? 2.5f + 4.0f * d / 5.0f
                                 : 6.5f + 11.5f * (d - 5.0f) / 5.0f;
    const float u = d / 10.0f;
    const float curve = 0.96923077f * u * u + 0.030769238f;
    return base * (1.0f + (curveTop - 1.0f) * curve);
}

/** Values of the Bite blend and its rational soft clip, from Bite b (0..10) and P. */
struct BiteShape
{
    float amount = 0.0f;   // Y
    float clipGain = 1.0f; // k
    float makeup = 1.0f;
    float blend = 0.0f;
};

inline BiteShape biteShapeFor (float bite, float padeFactor) noexcept
{
    BiteShape s;
    s.amount = std::clamp (bite / 10.0f, 0.0f, 1.0f);
    s.clipGain = 1.0f + 0.35f * s.amount * padeFactor;
    s.makeup = 1.0f / std::sqrt (std::max (s.clipGain, 1.0f));
    s.blend = std::clamp (0.2f * s.amount * padeFactor, 0.0f, 1.0f);
    return s;
}

/** x (27 + x^2) / (27 + 9 x^2) on k x held to +-3: close to tanh, odd, and flat at the bound. */
inline float rationalSoftClip (float x, float clipGain) noexcept
{
    const float z = std::clamp (clipGain * x, -softClipBound, softClipBound);
    const float z2 = z * z;
    return z * (27.0f + z2) / (27.0f + 9.0f * z2);
}

/** tanh of a float, worked out in double precision from exp() and rounded once: within an
    ulp of the exact value (closer than libm's tanhf, which also rounds differently in about
    one case in twenty) and about twice as fast as tanhf, which goes through expm1f. Below
    2^-13 tanh(x) rounds to x itself. */
inline float preciseTanh (float x) noexcept
{
    const double magnitude = std::fabs ((double) x);
    if (magnitude < 0x1p-13)
        return x;
    const double e = std::exp (2.0 * magnitude);
    return (float) std::copysign (1.0 - 2.0 / (e + 1.0), (double) x);
}

/** Phase-delay length in samples for a delay in milliseconds. */
inline float phaseDelaySamplesFor (float ms, float fs, int maxSamples) noexcept
{
    if (! std::isfinite (ms) || ms < 0.0f)
        return 0.0f;
    const float samples = std::min (ms, maxPhaseDelayMs) * 0.001f * fs;
    return std::clamp (samples, 0.0f, (float) maxSamples);
}

inline int maxPhaseDelaySamplesFor (float fs) noexcept
{
    const float samples = std::ceil (0.006f * fs);
    return (int) std::clamp (samples, 0.0f, (float) maxPhaseDelayLimit);
}

/** One-pole release coefficient of the limiter: "Aggro" (index 2 and above) releases in
    10 ms, the others in 150 ms. */
inline float limiterReleaseCoefficient (int modeIndex, float fs) noexcept
{
    const float releaseSeconds = modeIndex >= 2 ? 0.01f : 0.15f;
    return std::exp (-1.0f / (std::max (1.0f, fs) * releaseSeconds));
}

/** Cut-off of a cut filter, never at or above Nyquist. */
inline float capBelowNyquist (float cutoff, float fs) noexcept
{
    return std::min (nyquistGuard * fs, cutoff);
}

/** Whether a rounded "hpfHz" or "lpfHz" value turns its filter on: anything from the
    lowest frequency up, or up to the highest, counts, whatever the encoding's off value. */
inline bool highPassIsOn (float roundedHz) noexcept { return roundedHz >= params::cutFilterLowestHz; }
inline bool lowPassIsOn (float roundedHz) noexcept { return roundedHz <= params::cutFilterHighestHz; }

/** High-pass cut-off for an "hpfHz" value that is on. */
inline float highPassCutoffFor (float roundedHz, float fs) noexcept
{
    return capBelowNyquist (std::min (roundedHz, params::cutFilterHighestHz), fs);
}

/** Low-pass cut-off for an "lpfHz" value that is on. */
inline float lowPassCutoffFor (float roundedHz, float fs) noexcept
{
    return capBelowNyquist (std::max (roundedHz, params::cutFilterLowestHz), fs);
}

/** Meter position 0..1 of a linear peak: 0..0.5 covers -80..-24 dB, 0.5..1 the top
    24 dB, and a smoothstep between -30 and -18 dB joins the two lines. */
inline float meterLevelFromPeak (float peak) noexcept
{
    const float db = 20.0f * std::log10 (std::max (peak, 1.0e-7f));
    if (! (db > -80.0f))
        return 0.0f;

    const float d = std::clamp (db, -80.0f, 0.0f);
    const float lower = (d + 80.0f) / 56.0f * 0.5f;
    const float upper = (d + 24.0f) / 24.0f * 0.5f + 0.5f;
    const float t = std::clamp ((d + 30.0f) / 12.0f, 0.0f, 1.0f);
    const float s = t * t * (3.0f - 2.0f * t);
    float position = lower + (upper - lower) * s;

    if (! std::isfinite (position))
        return 0.0f;
    position = std::clamp (position, 0.0f, 1.0f);
    return position < 0.0005f ? 0.0f : position;
}

/** Per-block release of the stored meter peaks: a 0.1 s time constant. */
inline float meterReleaseCoefficient (int numSamples, double fs) noexcept
{
    if (! (fs > 1.0))
        return 1.0f;
    const double blockSeconds = numSamples / fs;
    if (! (blockSeconds > 0.0))
        return 1.0f;
    return (float) std::exp (-blockSeconds / (double) 0.1f);
}

/** Instant rise, released fall. */
inline float followPeak (float stored, float blockPeak, float coefficient) noexcept
{
    if (! std::isfinite (blockPeak) || blockPeak < 0.0f)
        blockPeak = 0.0f;
    return stored > blockPeak ? coefficient * stored + (1.0f - coefficient) * blockPeak
                              : blockPeak;
}

/** Decay the processor timer applies to idle meters after dt seconds. */
inline float idleMeterDecay (double dt) noexcept
{
    if (dt < 0.0)
        return 1.0f;
    return (float) std::exp (-std::min (dt, 0.15) / 0.15);
}

} // namespace korva::chain
