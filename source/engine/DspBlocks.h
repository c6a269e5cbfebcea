#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

/** The cut filters' state-variable filter and the phase delay line. They do exactly what
    juce::dsp::StateVariableTPTFilter<float> and juce::dsp::DelayLine<float, Linear> do,
    operation for operation, so the sound is theirs; but their state lives in plain
    members that the block loop can copy into registers, and nothing is reached through
    an out-of-line call, a vector or an integer division per sample. */
namespace korva::chain
{

/** Topology-preserving-transform state-variable filter for two channels: high-pass,
    band-pass and low-pass outputs from two integrator states; the type picks one. */
struct StateVariableFilter
{
    enum class Type
    {
        lowpass,
        highpass
    };

    /** The per-sample coefficients: g = tan (pi fc / fs), R2 = 1 / resonance and
        h = 1 / (1 + R2 g + g^2), each rounded to float as the framework rounds them. */
    struct Coefficients
    {
        float g = 0.0f, R2 = 0.0f, h = 0.0f;
    };

    struct Outputs
    {
        float highPass, bandPass, lowPass;
    };

    StateVariableFilter() noexcept { update(); }

    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        reset();
        update();
    }

    void setType (Type newType) noexcept { type = newType; }
    void setResonance (float newResonance) noexcept
    {
        resonance = newResonance;
        update();
    }
    void setCutoffFrequency (float hz) noexcept
    {
        cutoff = hz;
        update();
    }
    void reset() noexcept
    {
        s1 = {};
        s2 = {};
    }
    float getCutoffFrequency() const noexcept { return cutoff; }

    /** One step of one channel's integrators. */
    static Outputs step (const Coefficients& c, float& s1, float& s2, float x) noexcept
    {
        const float yHP = c.h * (x - s1 * (c.g + c.R2) - s2);
        const float yBP = yHP * c.g + s1;
        s1 = yHP * c.g + yBP;
        const float yLP = yBP * c.g + s2;
        s2 = yBP * c.g + yLP;
        return { yHP, yBP, yLP };
    }

    float processSample (int channel, float x) noexcept
    {
        const auto ch = (size_t) channel;
        const auto out = step (coefficients, s1[ch], s2[ch], x);
        return type == Type::highpass ? out.highPass : out.lowPass;
    }

    Type type = Type::lowpass;
    double sampleRate = 44100.0;
    float cutoff = 1000.0f;
    float resonance = static_cast<float> (1.0 / std::sqrt (2.0));
    Coefficients coefficients;
    std::array<float, 2> s1 {}, s2 {}; // per channel

private:
    void update() noexcept
    {
        auto& c = coefficients;
        c.g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate));
        c.R2 = static_cast<float> (1.0 / resonance);
        c.h = static_cast<float> (1.0 / (1.0 + c.R2 * c.g + c.g * c.g));
    }
};

/** A fractional delay for two channels with linear interpolation between the two
    neighbouring stored samples. Storage for the largest delay is taken once, at
    construction, so preparing for a new rate never allocates. The ring holds the two
    channels of a position side by side (left, then right), so a stereo frame is written
    and read as one 8-byte pair. */
class PhaseDelayLine
{
public:
    explicit PhaseDelayLine (int maximumCapacityInSamples)
        : capacity (std::max (4, maximumCapacityInSamples + 1)),
          storage ((size_t) (2 * capacity), 0.0f)
    {
        setMaximumDelayInSamples (maximumCapacityInSamples);
    }

    /** Ring size for delays up to maxDelay samples; clears the line. */
    void setMaximumDelayInSamples (int maxDelay) noexcept
    {
        jassert (maxDelay >= 0 && maxDelay + 1 <= capacity);
        totalSize = std::clamp (maxDelay + 1, 4, capacity);
        reset();
    }

    int getMaximumDelayInSamples() const noexcept { return totalSize - 1; }

    void reset() noexcept
    {
        std::fill (storage.begin(), storage.begin() + 2 * totalSize, 0.0f);
        writePos = {};
        readPos = {};
    }

    void setDelay (float newDelayInSamples) noexcept
    {
        const auto upperLimit = (float) getMaximumDelayInSamples();
        delay = juce::jlimit (0.0f, upperLimit, newDelayInSamples);
        delayInt = static_cast<int> (std::floor (delay));
        delayFrac = delay - (float) delayInt;
    }

    float getDelay() const noexcept { return delay; }

    void pushSample (int channel, float sample) noexcept
    {
        const auto ch = (size_t) channel;
        frames()[2 * writePos[ch] + channel] = sample;
        writePos[ch] = stepBack (writePos[ch]);
    }

    float popSample (int channel) noexcept
    {
        const auto ch = (size_t) channel;
        const float result = interpolate (frames() + channel, readPos[ch], delayInt, delayFrac);
        readPos[ch] = stepBack (readPos[ch]);
        return result;
    }

    //==============================================================================
    // For the block loop, which keeps the positions in registers and hands them back.
    /** The ring's frames: position p holds the left sample at 2 p and the right at 2 p + 1. */
    float* frames() noexcept { return storage.data(); }
    int size() const noexcept { return totalSize; }
    int delayWhole() const noexcept { return delayInt; }
    float delayFraction() const noexcept { return delayFrac; }

    /** The write and read positions run backwards through the ring, one step a sample. */
    int stepBack (int position) const noexcept { return position == 0 ? totalSize - 1 : position - 1; }

    /** The ring index of the sample `whole` positions behind `position`; the delay never
        exceeds the ring size minus one, so one wrap suffices. */
    int indexBehind (int position, int whole) const noexcept
    {
        const int index = position + whole;
        return index >= totalSize ? index - totalSize : index;
    }

    /** value1 + frac (value2 - value1), with value1 delayWhole samples behind the read
        position. channelSamples is frames() plus the channel. */
    float interpolate (const float* channelSamples, int position, int whole, float fraction) const noexcept
    {
        const float value1 = channelSamples[2 * indexBehind (position, whole)];
        const float value2 = channelSamples[2 * indexBehind (position, whole + 1)];
        return value1 + fraction * (value2 - value1);
    }

    std::array<int, 2> writePos {}, readPos {};

private:
    int capacity;
    std::vector<float> storage;
    int totalSize = 4;
    float delay = 0.0f, delayFrac = 0.0f;
    int delayInt = 0;
};

} // namespace korva::chain
