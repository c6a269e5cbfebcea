// The signal chain as a host drives it: preparing, block splitting, silence, bad input,
// the pass-through while a state loads, the bypass fade, mix, mono, ramps and the delay.

#include "EngineTestSupport.h"

#include "engine/ChainMath.h"

using namespace korva::enginetest;

// Both silent cases start from a buffer full of test signal, so a peak of exactly 0 shows that the
// processor overwrote the input with silence and did not merely leave the buffer alone.
TEST (SignalChainLifecycle, SilentBeforePrepareAndAfterRelease)
{
    KorvaAudioProcessor fresh;
    auto buffer = testSignal (2, 256);
    juce::MidiBuffer midi;
    fresh.processBlock (buffer, midi);
    EXPECT_EQ (maxMagnitude (buffer), 0.0f) << "before prepareToPlay";

    Engine engine;
    engine->releaseResources();
    buffer = testSignal (2, 256);
    engine.process (buffer);
    EXPECT_EQ (maxMagnitude (buffer), 0.0f) << "after releaseResources";

    engine.prepare (44100.0, 512);
    buffer = testSignal (2, 256);
    engine.process (buffer);
    EXPECT_GT (maxMagnitude (buffer), 0.0f) << "prepared again";
}

TEST (SignalChainLifecycle, ALongBlockIsProcessedInPreparedSlices)
{
    // 1000 samples prepared at 256 run as 256, 256, 256 and 232, exactly like four calls;
    // a Level change before the block makes the slices take the ramping path too.
    Engine whole (44100.0, 256), sliced (44100.0, 256);
    // The engines are already prepared at unity level, so this starts a ramp in the first slice. A
    // Level ramp lasts 881 samples at 44.1 kHz: the first three slices cover 768, and it ends 113
    // samples into the fourth, so every slice begins on the ramping path.
    for (auto* engine : { &whole, &sliced })
        engine->set (ids::korvaLevel, 12.0f);

    auto a = testSignal (2, 1000);
    auto b = copyOf (a);
    whole.process (a);
    sliced.processInBlocks (b, 256);

    EXPECT_EQ (countDifferences (a, b), 0);
    // The peak is compared as well because a meter updated once per call, not once per slice,
    // could differ even when the audio is identical.
    EXPECT_EQ (whole.meters().inputPeak.load(), sliced.meters().inputPeak.load());
}

TEST (SignalChainLifecycle, RateAndBlockSizeFallBackToSafeValues)
{
    struct Case
    {
        double rate;
        int block;
        int expectedBlock;
    };
    // A block size of zero or less becomes 64, while any positive size is kept, even 1. The rates
    // cover zero, NaN, infinity and a value just under 8000 Hz, the lowest rate accepted below.
    const Case cases[] {
        { 0.0, 0, 64 },
        { std::numeric_limits<double>::quiet_NaN(), -5, 64 },
        { std::numeric_limits<double>::infinity(), 128, 128 },
        { 7999.0, 1, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        Engine engine;
        engine->prepareToPlay (c.rate, c.block);
        EXPECT_EQ (engine->getPreparedBlockSize(), c.expectedBlock);
        // The longest delay is 6 ms. At 44.1 kHz that is 264.6 samples, rounded up to 265; a chain
        // that had kept 7999 Hz would need only 48, so this number reveals which rate was really
        // used.
        EXPECT_EQ (engine.dsp().maxPhaseDelaySamples(), 265) << "treated as 44.1 kHz";
        EXPECT_EQ (korva::chain::effectiveSampleRate (c.rate), 44100.0);
    }

    EXPECT_EQ (korva::chain::effectiveSampleRate (8000.0), 8000.0);
    EXPECT_EQ (korva::chain::effectiveSampleRate (96000.0), 96000.0);
}

TEST (SignalChainInput, NonFiniteSamplesBecomeSilenceInDryAndWetPaths)
{
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity() };

    for (const float value : bad)
    {
        SCOPED_TRACE (value);
        // Each bad value gets two new engines, so nothing left in a filter or delay by the
        // previous value can affect the comparison.
        Engine withBad, withZero;
        auto damaged = testSignal (2, 512);
        auto clean = copyOf (damaged);
        for (int ch = 0; ch < 2; ++ch)
        {
            damaged.setSample (ch, 100, value);
            clean.setSample (ch, 100, 0.0f);
        }

        withBad.process (damaged);
        withZero.process (clean);
        // The twin received 0 where this chain received the bad value. Exact equality over the
        // whole block means the sample was replaced before it reached any state; a NaN inside a
        // recursive filter would spoil every later sample too.
        EXPECT_EQ (countDifferences (damaged, clean), 0);
        EXPECT_TRUE (allFinite (damaged));
    }
}

TEST (SignalChainInput, MixZeroGivesTheCleanedInputBack)
{
    Engine engine;
    // The values are set before prepare, which starts the smoothers at their targets. Set
    // afterwards, the mix would ramp down and the first samples would still contain wet signal.
    // The high drive makes any wet remainder easy to detect.
    engine.set (ids::globalMix, 0.0f);
    engine.set (ids::korvaDrive, 10.0f);
    engine.prepare (44100.0, 512);

    auto buffer = testSignal (2, 512);
    buffer.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 20, std::numeric_limits<float>::infinity());
    auto expected = copyOf (buffer);
    // Only the bad sample itself is zeroed, in its own channel: sample 10 on the right and sample
    // 20 on the left must come through unchanged.
    expected.setSample (0, 10, 0.0f);
    expected.setSample (1, 20, 0.0f);

    engine.process (buffer);
    EXPECT_EQ (countDifferences (buffer, expected), 0);
}

TEST (SignalChainInput, PassesAudioThroughWhileAStateLoads)
{
    Engine engine;
    engine.set (ids::inputGain, 6.0f);
    engine.prepare (44100.0, 512);

    // A non-zero loading counter makes the block bypass the chain. It is raised by hand here, so
    // no real load has to be timed against the audio call.
    engine->getSlots().getLoadingCounter().store (1);
    engine.set (ids::korvaLevel, 12.0f); // arrives mid-load: must not start a ramp yet

    auto buffer = testSignal (2, 512, 0.5f, 99);
    buffer.setSample (1, 5, std::numeric_limits<float>::quiet_NaN());
    auto expected = copyOf (buffer);
    expected.setSample (1, 5, 0.0f);
    // Read before the block runs, so the later check can tell that the new Level was not picked
    // up, neither as a target nor as a running ramp.
    const auto levelBefore = engine.dsp().smoother (Ramp::levelGain).getTargetValue();

    engine.process (buffer);
    engine->getSlots().getLoadingCounter().store (0);

    EXPECT_EQ (countDifferences (buffer, expected), 0);
    EXPECT_EQ (engine.dsp().smoother (Ramp::levelGain).getTargetValue(), levelBefore);
    EXPECT_FALSE (engine.dsp().smoother (Ramp::levelGain).isSmoothing());

    // The meters follow the input (the input meter after the 6 dB input gain); they
    // start at 0 after prepareToPlay, so the first block's peaks are taken as they are.
    const float inputGain = std::pow (10.0f, 6.0f / 20.0f);
    // The expected peak is built from the cleaned input, because a NaN must not reach the meter,
    // and multiplies before taking the magnitude. The output meter below has no gain in it, since
    // the passed-through audio gets none.
    float gainedPeak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            gainedPeak = std::max (gainedPeak, std::abs (inputGain * expected.getSample (ch, i)));
    EXPECT_EQ (engine.meters().inputPeak.load(), gainedPeak);
    EXPECT_EQ (engine.meters().outputPeak.load(), maxMagnitude (expected));
}

TEST (SignalChainBypass, FadesToTheExactDryInputIn881Samples)
{
    Engine engine;
    engine.set (ids::korvaDrive, 8.0f);
    // A block of 2048 holds the whole fade, so its last step can be checked at an exact index
    // inside one buffer.
    engine.prepare (44100.0, 2048);
    auto warmUp = testSignal (2, 2048);
    engine.process (warmUp);

    engine.set (ids::bypassOn, 1.0f);
    auto buffer = testSignal (2, 2048, 0.5f, 3);
    const auto dry = copyOf (buffer);
    engine.process (buffer);

    for (int ch = 0; ch < 2; ++ch)
    {
        // Indices count from 0, so index 879 is the 880th step and still carries a trace of wet
        // signal. Step 881, at index 880, must equal the dry input exactly, not just closely.
        EXPECT_NE (buffer.getSample (ch, 879), dry.getSample (ch, 879)) << "still fading at sample 880";
        for (int i = 880; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (ch, i), dry.getSample (ch, i)) << "channel " << ch << " sample " << i;
    }

    auto later = testSignal (2, 2048, 0.5f, 4);
    const auto laterDry = copyOf (later);
    engine.process (later);
    EXPECT_EQ (countDifferences (later, laterDry), 0);

    // The wet path kept running, so releasing the bypass fades a live signal back in.
    engine.set (ids::bypassOn, 0.0f);
    auto back = testSignal (2, 2048, 0.5f, 5);
    const auto backDry = copyOf (back);
    engine.process (back);
    EXPECT_GT (countDifferences (back, backDry, 1000), 1000);
}

TEST (SignalChainChannels, MonoRunsOnChannelZeroAndIgnoresChannelMode)
{
    // With equal channels, a linked stereo chain and a mono chain compute the same numbers.
    Engine stereo, monoLinked, monoDual;
    for (auto* engine : { &stereo, &monoLinked, &monoDual })
    {
        // The limiter is engaged and driven hard with 12 dB of input gain, so a difference in how
        // the channels are linked would show in the output.
        engine->set (ids::limiterButton, 2.0f);
        engine->set (ids::inputGain, 12.0f);
        engine->set (ids::korvaLevel, 12.0f);
    }
    monoDual.set (ids::channelMode, 1.0f);
    for (auto* engine : { &stereo, &monoLinked, &monoDual })
        engine->prepare (44100.0, 512);

    auto mono = testSignal (1, 4096, 0.9f);
    juce::AudioBuffer<float> twin (2, 4096);
    // The mono signal goes to both sides, so a gain linked across the two channels is the same
    // gain the mono chain works out from its one channel.
    twin.copyFrom (0, 0, mono, 0, 0, 4096);
    twin.copyFrom (1, 0, mono, 0, 0, 4096);
    auto monoOther = copyOf (mono);

    stereo.processInBlocks (twin, 512);
    monoLinked.processInBlocks (mono, 512);
    monoDual.processInBlocks (monoOther, 512);

    EXPECT_EQ (countDifferences (mono, monoOther), 0) << "channel mode changes nothing in mono";
    // ASSERT stops at the first differing sample and prints its index, which points to the block
    // where the chains part instead of listing thousands of failures.
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ (mono.getSample (0, i), twin.getSample (0, i)) << i;
}

TEST (SignalChainChannels, MonoDualMonoDoesNotHoldTheRampingPath)
{
    Engine engine;
    engine.set (ids::channelMode, 1.0f);
    engine.prepare (44100.0, 512);

    juce::AudioBuffer<float> mono (1, 512);
    mono.clear();
    // Two blocks make 1024 samples, more than the 881 of a Level ramp. The smoother is still
    // unfinished afterwards because mono never steps it, not because too little audio has run.
    engine.process (mono);
    engine.process (mono);

    // The channel-mode smoother heads for "linked" but never steps without a right channel.
    EXPECT_TRUE (engine.dsp().smoother (Ramp::channelMode).isSmoothing());
    // The argument tells whether the block has a right channel. The pending channel-mode ramp
    // counts only when it does; if it counted in mono too, a mono track would stay on the ramping
    // path for good.
    EXPECT_FALSE (engine.dsp().blockNeedsRampingPath (false));
    EXPECT_TRUE (engine.dsp().blockNeedsRampingPath (true));
}

TEST (SignalChainControls, DriveGainFollowsItsCurve)
{
    struct Case
    {
        float drive, curveTop, expected, tolerance;
    };
    // The gain is a base gain times 1 + (top - 1) * shape. At drive 10 the base is 18 and the
    // shape is 1, so a top of 7.5 gives 135. In the last row the base is 4.5 and the shape is
    // 0.96923077 * 0.0625 + 0.030769238 = 0.0913462, where 0.0625 is 0.25 squared; 1 + 6.5 *
    // 0.0913462 = 1.59375, which gives 7.171875.
    const Case cases[] {
        { 0.0f, 7.5f, 3.0f, 1.0e-5f },
        { 5.0f, 7.5f, 18.04f, 0.01f },
        { 10.0f, 7.5f, 135.0f, 1.0e-3f },
        { 10.0f, 1.0f, 18.0f, 1.0e-5f }, // a flat curve leaves the base gain
        { 2.5f, 7.5f, 4.5f * (1.0f + 6.5f * (0.96923077f * 0.0625f + 0.030769238f)), 1.0e-5f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (korva::chain::driveGainFor (c.drive, c.curveTop), c.expected, c.tolerance)
            << "drive " << c.drive << " top " << c.curveTop;

    // The processor reads the tuning values every block and defends against bad ones.
    struct Tuning
    {
        float curveTop, expectedTop;
    };
    // NaN falls back to 7.5, while finite values are clamped to the range 0.25 to 20.
    const Tuning tunings[] { { std::numeric_limits<float>::quiet_NaN(), 7.5f }, { 100.0f, 20.0f }, { 0.0f, 0.25f } };
    for (const auto& t : tunings)
    {
        Engine engine;
        // Full drive is where the curve top has its greatest effect on the gain, so a wrongly
        // handled tuning value cannot hide.
        engine.set (ids::korvaDrive, 10.0f);
        engine->setDriveCurveTop (t.curveTop);
        engine.prepare (44100.0, 512);
        EXPECT_FLOAT_EQ (engine.dsp().smoother (Ramp::driveGain).getTargetValue(), korva::chain::driveGainFor (10.0f, t.expectedTop));
    }
}

TEST (SignalChainControls, LevelRampsLinearlyOver881Samples)
{
    Engine engine (44100.0, 100);
    engine.set (ids::korvaLevel, 12.0f);
    const float target = std::pow (10.0f, 12.0f / 20.0f);

    int processed = 0;
    while (processed < 1000)
    {
        auto buffer = testSignal (2, 100);
        engine.process (buffer);
        processed += 100;

        // The ramp starts at a gain of 1, which is 0 dB. After 800 samples it should be 1 + 2.981
        // * 800 / 881, about 3.707; at 900 it has arrived and smoothing is off.
        const float expected = processed >= 881 ? target : 1.0f + (target - 1.0f) * (float) processed / 881.0f;
        EXPECT_NEAR (engine.dsp().smoother (Ramp::levelGain).getCurrentValue(), expected, 1.0e-4f) << processed;
        EXPECT_EQ (engine.dsp().smoother (Ramp::levelGain).isSmoothing(), processed < 881) << processed;
    }
    EXPECT_NEAR (target, 3.981f, 1.0e-3f);
}

TEST (SignalChainControls, PhaseDelayReachesSixMillisecondsAndZeroAddsNoLatency)
{
    Engine six;
    six.set (ids::msDelayForPhase, 6.0f);
    six.prepare (44100.0, 512);
    EXPECT_EQ (six.dsp().maxPhaseDelaySamples(), 265);
    // The target keeps its fraction of a sample; only the length of the line is rounded up, to
    // make room for it.
    EXPECT_NEAR (six.dsp().smoother (Ramp::phaseDelay).getTargetValue(), 264.6f, 1.0e-3f);

    // At 48 kHz 1 ms is exactly 48 samples: the wet signal arrives 48 samples later than
    // with no delay (full mix, so the output is the wet signal up to rounding).
    Engine none (48000.0, 512), oneMs (48000.0, 512);
    oneMs.set (ids::msDelayForPhase, 1.0f);
    // Preparing again after the change starts the delay at 48 samples. Without it the delay would
    // glide there from 0 and the fixed shift checked below would not hold.
    oneMs.prepare (48000.0, 512);
    auto a = testSignal (2, 2048);
    auto b = copyOf (a);
    none.processInBlocks (a, 512);
    oneMs.processInBlocks (b, 512);

    for (int ch = 0; ch < 2; ++ch)
    {
        // The delay line starts empty, so nothing is heard until the first input sample has
        // travelled through it.
        for (int i = 0; i < 48; ++i)
            EXPECT_NEAR (b.getSample (ch, i), 0.0f, 1.0e-6f);
        // The last 48 samples of the undelayed output have no partner inside the buffer, so 2000
        // pairs are compared per channel.
        for (int i = 0; i + 48 < 2048; ++i)
            ASSERT_NEAR (b.getSample (ch, i + 48), a.getSample (ch, i), 1.0e-6f) << i;
    }
}

TEST (EngineOnItsOwn, PlaysWhatTheProcessorPlaysFromTheSameParameterValues)
{
    // The engine needs no processor: given the block's values it sounds the same.
    Engine hosted (48000.0, 256);
    hosted.set (ids::korvaDrive, 8.0f);
    hosted.set (ids::hpfHz, 150.0f);
    hosted.set (ids::limiterButton, 1.0f);

    auto values = korva::engine::BlockParameters::defaults();
    values[korva::params::Param::korvaDrive] = 8.0f;
    values[korva::params::Param::hpfHz] = 150.0f;
    values[korva::params::Param::limiterButton] = 1.0f;

    korva::engine::Engine alone;
    // Preparing with the defaults, not with the changed values, matches the hosted chain, whose
    // parameters were also set after its prepare. Both therefore ramp from the same start;
    // preparing with the new values would skip those ramps and change the first samples.
    alone.prepare (48000.0, 256, korva::engine::BlockParameters::defaults());

    auto expected = testSignal (2, 4096, 0.8f);
    auto actual = copyOf (expected);
    hosted.processInBlocks (expected, 256);
    for (int start = 0; start < actual.getNumSamples(); start += 256)
        alone.process (actual.getWritePointer (0, start), actual.getWritePointer (1, start), 256, 48000.0, values);

    EXPECT_EQ (countDifferences (expected, actual), 0);
    EXPECT_EQ (alone.meters().outputPeak.load(), hosted.meters().outputPeak.load());

    // Its reset clears the wet path: silence in gives silence out again at once.
    alone.reset();
    juce::AudioBuffer<float> silence (2, 256);
    silence.clear();
    // The values stay as they were, so any output could come only from audio left in a filter or
    // the delay line.
    alone.process (silence.getWritePointer (0), silence.getWritePointer (1), 256, 48000.0, values);
    EXPECT_EQ (maxMagnitude (silence), 0.0f);
}
