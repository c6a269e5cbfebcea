#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace korva
{

/** A linear smoother that ignores a new target equal to the current one within
    single-precision tolerance (JUCE 7's SmoothedValue compares exactly). */
class LinearSmoother
{
public:
    void reset (double sampleRate, double rampSeconds) noexcept { value.reset (sampleRate, rampSeconds); }
    void reset (int numSteps) noexcept { value.reset (numSteps); }
    void setCurrentAndTargetValue (float v) noexcept { value.setCurrentAndTargetValue (v); }

    void setTargetValue (float v) noexcept
    {
        if (! nearlyEqual (value.getTargetValue(), v))
            value.setTargetValue (v);
    }

    float getNextValue() noexcept { return value.getNextValue(); }

    /** The next n values, as n calls of getNextValue, into destination. The smoother is
        stepped in a local copy, so the running value stays in a register instead of
        going through memory at every step. */
    void getNextValues (float* destination, int n) noexcept
    {
        auto stepped = value;
        for (int i = 0; i < n; ++i)
            destination[i] = stepped.getNextValue();
        value = stepped;
    }
    float getCurrentValue() const noexcept { return value.getCurrentValue(); }
    float getTargetValue() const noexcept { return value.getTargetValue(); }
    bool isSmoothing() const noexcept { return value.isSmoothing(); }
    float skip (int numSamples) noexcept { return value.skip (numSamples); }

    static bool nearlyEqual (float a, float b) noexcept
    {
        if (a == b)
            return true;
        const auto diff = std::abs (a - b);
        if (! std::isfinite (diff))
            return false;
        const auto epsilon = std::numeric_limits<float>::epsilon();
        return diff <= std::numeric_limits<float>::min()
               || diff <= epsilon * std::max (std::abs (a), std::abs (b));
    }

private:
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> value;
};

} // namespace korva
