#pragma once

#include "engine/ChainMath.h"

#include <algorithm>
#include <cmath>

/** The output limiter's per-frame work: instant attack, one-pole release, hard clip at
    the ceiling. Inline because it runs for every frame while the limiter is engaged. */
namespace korva::chain
{

struct LimiterGains
{
    float left = 1.0f, right = 1.0f, linked = 1.0f;
};

inline float limiterTargetFor (float magnitude) noexcept
{
    return magnitude > limiterThreshold ? limiterThreshold / magnitude : 1.0f;
}

/** Attack at once, release with coefficient rc. */
inline void followLimiterTarget (float& gain, float target, float rc) noexcept
{
    gain = target < gain ? target : rc * gain + (1.0f - rc) * target;
}

inline float clipToCeiling (float x) noexcept
{
    return std::clamp (x, -limiterCeiling, limiterCeiling);
}

/** One stereo frame. Both the per-channel and the linked results are always computed
    and blended by the channel-mode value m, so a mode change cross-fades without a
    special case; amount a fades the limiter in and out. */
inline void applyOutputLimiter (LimiterGains& gains, float& left, float& right,
                                float rc, float m, float a) noexcept
{
    const float magnitudeLeft = std::abs (left);
    const float magnitudeRight = std::abs (right);
    const float targetLeft = limiterTargetFor (magnitudeLeft);
    const float targetRight = limiterTargetFor (magnitudeRight);

    followLimiterTarget (gains.left, targetLeft, rc);
    followLimiterTarget (gains.right, targetRight, rc);
    followLimiterTarget (gains.linked, magnitudeLeft > magnitudeRight ? targetLeft : targetRight, rc);

    const float limitedLeft = m * clipToCeiling (left * gains.left)
                              + (1.0f - m) * clipToCeiling (left * gains.linked);
    const float limitedRight = m * clipToCeiling (right * gains.right)
                               + (1.0f - m) * clipToCeiling (right * gains.linked);

    left = left + (limitedLeft - left) * a;
    right = right + (limitedRight - right) * a;
}

/** One mono frame: only the left gain takes part. */
inline void applyOutputLimiter (LimiterGains& gains, float& sample, float rc, float a) noexcept
{
    followLimiterTarget (gains.left, limiterTargetFor (std::abs (sample)), rc);
    const float limited = clipToCeiling (sample * gains.left);
    sample = sample + (limited - sample) * a;
}

} // namespace korva::chain
