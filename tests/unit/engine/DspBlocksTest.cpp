// The chain's own state-variable filter and delay line claim to compute exactly what
// JUCE's StateVariableTPTFilter and DelayLine (linear) compute. Both are run side by side
// with the framework's classes here, sample for sample, and must agree to the bit.

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include "engine/DspBlocks.h"

#include <cstring>
#include <random>

namespace
{
using korva::chain::PhaseDelayLine;
using korva::chain::StateVariableFilter;

// Compares the stored bytes, which is stricter than ==: 0.0f and -0.0f count as different, while
// two NaNs with the same bits count as equal.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

// Feeds both filters the same noise in lockstep and compares every output. A filter's output
// depends on its stored state, so a rounding difference in an earlier step can surface many
// samples later.
TEST (SignalChainDsp, StateVariableFilterMatchesTheFrameworkBitForBit)
{
    struct Case
    {
        double rate;
        float resonance;
        // Applied in this order to the same running filter.
        float cutoffs[3];
    };
    // Every cut-off stays below half its sample rate, the limit the framework's filter expects:
    // 23520 Hz against 24000 Hz, for example, or 47000 Hz against 48000 Hz.
    const Case cases[] {
        { 44100.0, 0.70710677f, { 10.0f, 120.0f, 20000.0f } },
        { 48000.0, 0.70710677f, { 8000.0f, 23520.0f, 33.3f } },
        { 8000.0, 0.70710677f, { 3920.0f, 10.0f, 1000.0f } },
        { 96000.0, 2.5f, { 440.0f, 12345.6f, 47000.0f } },
    };

    for (const auto& c : cases)
    {
        for (const auto type : { StateVariableFilter::Type::highpass, StateVariableFilter::Type::lowpass })
        {
            SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << (type == StateVariableFilter::Type::highpass ? "high" : "low"));
            juce::dsp::StateVariableTPTFilter<float> reference;
            // Two channels, matching the channel loop below; each keeps its own filter state.
            reference.prepare ({ c.rate, 64, 2 });
            reference.setResonance (c.resonance);
            reference.setType (type == StateVariableFilter::Type::highpass ? juce::dsp::StateVariableTPTFilterType::highpass
                                                                           : juce::dsp::StateVariableTPTFilterType::lowpass);
            StateVariableFilter ours;
            ours.prepare (c.rate);
            ours.setResonance (c.resonance);
            ours.setType (type);

            std::mt19937 random (3);
            std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
            // Neither filter is reset between cut-offs, so the state left by one carries into the
            // next and the coefficient change itself is compared too.
            for (const float cutoff : c.cutoffs)
            {
                reference.setCutoffFrequency (cutoff);
                ours.setCutoffFrequency (cutoff);
                for (int i = 0; i < 2000; ++i)
                    for (int channel = 0; channel < 2; ++channel)
                    {
                        // Drawn once and given to both, so the comparison doesn't depend on which
                        // numbers the library's distribution yields.
                        const float x = noise (random);
                        const float expected = reference.processSample (channel, x);
                        const float actual = ours.processSample (channel, x);
                        ASSERT_TRUE (sameBits (expected, actual)) << "cut-off " << cutoff << ", sample " << i;
                    }
            }
        }
    }
}

TEST (SignalChainDsp, PhaseDelayLineMatchesTheFrameworkBitForBit)
{
    struct Case
    {
        int maximumDelay;
        float delays[4];
    };
    // Whole delays leave no fraction to interpolate; the others do, such as 272.999, which lies
    // just short of the 273 maximum.
    const Case cases[] {
        { 273, { 0.0f, 132.3f, 265.0f, 272.999f } },
        { 8200, { 8199.0f, 0.5f, 4000.25f, 9000.0f } }, // the last is held to the maximum
        { 2, { 0.0f, 1.0f, 0.75f, 2.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.maximumDelay);
        juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> reference (c.maximumDelay);
        reference.prepare ({ 48000.0, 64, 2 });
        // The same size for every case: 8192 + 8 is 8200, the largest maximum in the table. The
        // smaller cases only lower the limit on the next line.
        PhaseDelayLine ours (8192 + 8);
        ours.setMaximumDelayInSamples (c.maximumDelay);

        std::mt19937 random (5);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        for (const float delay : c.delays)
        {
            // The reference gets a delay already limited, 9000 becoming 8200, while ours gets the
            // raw value and must limit it itself, which the assertion below checks.
            reference.setDelay (std::min (delay, (float) reference.getMaximumDelayInSamples()));
            ours.setDelay (delay);
            ASSERT_EQ (ours.getDelay(), reference.getDelay());

            // Long enough to wrap the ring several times.
            for (int i = 0; i < 3 * c.maximumDelay + 50; ++i)
                for (int channel = 0; channel < 2; ++channel)
                {
                    const float x = noise (random);
                    // Push comes before pop, so a delay of 0 returns the sample just written.
                    reference.pushSample (channel, x);
                    ours.pushSample (channel, x);
                    const float expected = reference.popSample (channel);
                    const float actual = ours.popSample (channel);
                    ASSERT_TRUE (sameBits (expected, actual)) << "delay " << delay << ", sample " << i;
                }
        }
    }
}
} // namespace
