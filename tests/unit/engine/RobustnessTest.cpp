// The chain keeps its output finite and bounded whatever arrives: low sample rates at
// every tone, absurdly large input, and a wet path damaged from inside.

#include "EngineTestSupport.h"

using namespace korva::enginetest;

namespace
{
/** Processes `seconds` of the test signal in 512-sample blocks; returns the last block. */
juce::AudioBuffer<float> run (Engine& engine, double rate, double seconds, unsigned seed = 21)
{
    juce::AudioBuffer<float> block;
    const int blocks = (int) std::ceil (seconds * rate / 512.0);
    for (int b = 0; b < blocks; ++b)
    {
        block = testSignal (2, 512, 0.9f, seed + (unsigned) b);
        engine.process (block);
        EXPECT_TRUE (allFinite (block)) << "block " << b;
    }
    return block;
}

/** After the damage, both a zero mix and the bypass give the dry input back exactly. */
void expectDryPathsAreExact (Engine& engine)
{
    for (const auto& [id, value] : { std::pair { ids::globalMix, 0.0f }, std::pair { ids::bypassOn, 1.0f } })
    {
        engine.set (id, value);
        run (engine, 44100.0, 0.05); // past the 20 ms fade
        auto buffer = testSignal (2, 512, 0.9f, 77);
        const auto dry = copyOf (buffer);
        engine.process (buffer);
        EXPECT_EQ (countDifferences (buffer, dry), 0) << id;
        engine.set (ids::globalMix, 100.0f);
        engine.set (ids::bypassOn, 0.0f);
        run (engine, 44100.0, 0.05);
    }
}
} // namespace

TEST (Robustness, LowRatesStayFiniteAndBoundedAtEveryTone)
{
    for (const double rate : { 8000.0, 11025.0, 16000.0 })
    {
        Engine engine (rate, 512);
        for (int tone = 0; tone <= 10; ++tone)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, tone " << tone);
            engine.set (ids::korvaTone, (float) tone);
            const auto last = run (engine, rate, 0.25);
            EXPECT_LT (maxMagnitude (last), 4.0f);
        }
    }
}

TEST (Robustness, AHugeInputSampleDoesNotBreakTheChain)
{
    struct Case
    {
        float sample, inputGainDb;
    };
    for (const auto& c : { Case { 1.0e30f, 0.0f }, Case { 2.0e37f, 30.0f }, Case { -3.0e38f, 30.0f } })
    {
        SCOPED_TRACE (c.sample);
        Engine hit, reference;
        for (auto* engine : { &hit, &reference })
        {
            engine->set (ids::inputGain, c.inputGainDb);
            engine->set (ids::limiterButton, 1.0f);
            engine->prepare (44100.0, 512);
        }

        auto a = testSignal (2, 512, 0.9f, 1);
        auto b = copyOf (a);
        a.setSample (0, 100, c.sample);
        a.setSample (1, 100, c.sample);
        b.setSample (0, 100, 0.0f);
        b.setSample (1, 100, 0.0f);
        hit.process (a);
        reference.process (b);
        EXPECT_TRUE (allFinite (a));

        // The transient rings out: two seconds later both chains sound the same again.
        const auto lastHit = run (hit, 44100.0, 2.0);
        const auto lastReference = run (reference, 44100.0, 2.0);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_NEAR (lastHit.getSample (ch, i), lastReference.getSample (ch, i), 1.0e-4f);

        expectDryPathsAreExact (hit);
    }
}

TEST (Robustness, ADamagedWetPathIsSilencedAndCleared)
{
    struct Case
    {
        const char* what;
        std::function<void (KorvaAudioProcessor&)> damage;
    };
    const Case cases[] {
        { "delay line", [] (KorvaAudioProcessor& p)
          { p.getEngine().phaseDelay().pushSample (0, std::numeric_limits<float>::quiet_NaN()); } },
        { "limiter gain", [] (KorvaAudioProcessor& p)
          { p.getEngine().limiterGains().left = std::numeric_limits<float>::quiet_NaN(); } },
        { "filter state", [] (KorvaAudioProcessor& p)
          { p.getEngine().pedalFilter (PedalStage::toneLowPass).state[1][0] = std::numeric_limits<float>::infinity(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Engine engine;
        engine.set (ids::limiterButton, 2.0f);
        engine.prepare (44100.0, 512);
        run (engine, 44100.0, 0.1);

        c.damage (*engine);
        auto damaged = testSignal (2, 512);
        engine.process (damaged);
        EXPECT_TRUE (allFinite (damaged));

        // The next block starts from cleared state, so the wet signal is back.
        const auto after = run (engine, 44100.0, 0.1);
        EXPECT_GT (maxMagnitude (after), 0.05f);
        EXPECT_TRUE (std::isfinite (engine.dsp().limiterGains().left));

        expectDryPathsAreExact (engine);
    }
}
