// The output limiter's frame arithmetic and its channel modes, the meter scale and
// ballistics, and the processor timer that lets idle meters fall.

#include "EngineTestSupport.h"

#include "engine/OutputLimiter.h"
#include "engine/ChainMath.h"

using namespace korva::enginetest;
using namespace korva::chain;

namespace
{
// Mode 1 releases over 0.15 s and mode 2 over 0.01 s, as the release test below confirms. The rate
// matches the default of the Engine helper.
const float safeRelease = limiterReleaseCoefficient (1, 44100.0f);
const float aggroRelease = limiterReleaseCoefficient (2, 44100.0f);
} // namespace

// The arguments after the samples are the release coefficient, the channel mode (0 linked, 1 per
// channel) and the amount. The gain drops within the very frame that needs it: 0.99884939 / 2 =
// 0.49942470, with no attack time.
TEST (OutputLimiter, ASingleLoudFrameIsPulledToTheThresholdAtOnce)
{
    LimiterGains gains;
    float left = 2.0f, right = 2.0f;
    applyOutputLimiter (gains, left, right, safeRelease, 0.0f, 1.0f);

    EXPECT_FLOAT_EQ (left, 0.99884939f);
    EXPECT_FLOAT_EQ (right, 0.99884939f);
    EXPECT_FLOAT_EQ (gains.linked, 0.49942470f);
}

TEST (OutputLimiter, ReleaseTimeDependsOnTheMode)
{
    struct Case
    {
        int mode;
        float seconds;
    };
    // Mode 0, the limiter switched off, shares the release time of mode 1.
    for (const auto& c : { Case { 1, 0.15f }, Case { 2, 0.01f }, Case { 0, 0.15f } })
    {
        const float rc = limiterReleaseCoefficient (c.mode, 44100.0f);
        LimiterGains gains;
        float left = 2.0f, right = 2.0f;
        // Channel mode 1 makes the per-channel gains do the work, which is why the left gain is
        // the one followed below. It starts at about 0.4994.
        applyOutputLimiter (gains, left, right, rc, 1.0f, 1.0f);
        const float start = gains.left;

        // After one time constant of silence the remaining reduction is 1/e of the start.
        const int samples = (int) std::lround (c.seconds * 44100.0f);
        for (int i = 0; i < samples; ++i)
        {
            float l = 0.0f, r = 0.0f;
            applyOutputLimiter (gains, l, r, rc, 1.0f, 1.0f);
        }
        // Each silent frame multiplies the remaining reduction, 1 - gain, by the release
        // coefficient. From a reduction of 0.5006, 6615 frames at 0.15 s (441 at 0.01 s) leave
        // about 0.184, a gain near 0.816.
        EXPECT_NEAR ((1.0f - gains.left) / (1.0f - start), std::exp (-1.0f), 1.0e-3f) << "mode " << c.mode;
    }
}

TEST (OutputLimiter, NeverExceedsTheCeilingAndLeavesQuietSignalsAlone)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<float> loud (-40.0f, 40.0f), quiet (-0.99884939f, 0.99884939f);

    // The gains carry over from frame to frame, so the ceiling is also tested while they are still
    // recovering from an earlier peak. The value 0.5 covers the blend between linked and
    // per-channel gain.
    for (const float m : { 0.0f, 0.5f, 1.0f })
    {
        LimiterGains gains;
        for (int i = 0; i < 20000; ++i)
        {
            float l = loud (random), r = loud (random);
            applyOutputLimiter (gains, l, r, aggroRelease, m, 1.0f);
            ASSERT_LE (std::abs (l), limiterCeiling);
            ASSERT_LE (std::abs (r), limiterCeiling);
        }
    }

    for (const float m : { 0.0f, 1.0f })
    {
        // Fresh gains start at 1, and input within the threshold must keep them there. The outputs
        // are compared exactly, since any gain other than 1 would alter some of the samples.
        LimiterGains gains;
        for (int i = 0; i < 20000; ++i)
        {
            const float l0 = quiet (random), r0 = quiet (random);
            float l = l0, r = r0;
            applyOutputLimiter (gains, l, r, safeRelease, m, 1.0f);
            ASSERT_EQ (l, l0);
            ASSERT_EQ (r, r0);
        }
        float mono = 0.75f;
        // The mono overload takes no channel mode. It reuses the gains from the loop above, which
        // quiet input has left at 1.
        applyOutputLimiter (gains, mono, safeRelease, 1.0f);
        EXPECT_EQ (mono, 0.75f);
    }
}

TEST (OutputLimiter, LinkedGainReducesBothChannelsPerChannelOnlyTheLoudOne)
{
    struct Case
    {
        float channelMode, expectedRight;
    };
    // The left channel needs a gain of 0.4994 in both cases. Linked, the right follows it from 0.5
    // down to about 0.2497; per channel, it stays at 0.5.
    for (const auto& c : { Case { 0.0f, 0.5f * 0.49942470f }, Case { 1.0f, 0.5f } })
    {
        LimiterGains gains;
        float left = 2.0f, right = 0.5f;
        applyOutputLimiter (gains, left, right, safeRelease, c.channelMode, 1.0f);
        EXPECT_FLOAT_EQ (left, 0.99884939f);
        EXPECT_FLOAT_EQ (right, c.expectedRight) << "channel mode " << c.channelMode;
    }
}

TEST (OutputLimiter, SwitchingToDualMonoHandsTheLinkedGainToBothChannels)
{
    Engine engine;
    engine.set (ids::limiterButton, 1.0f);
    engine.prepare (44100.0, 512);

    // Loud on the left only: the linked gain drops, the right per-channel gain stays at 1.
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    for (int i = 0; i < 512; ++i)
        buffer.setSample (0, i, 8.0f * std::sin (0.05f * (float) i));
    engine.set (ids::outputGain, 30.0f);
    engine.prepare (44100.0, 512);
    engine.process (buffer);
    const float linked = engine.dsp().limiterGains().linked;
    // A linked gain well away from 1 is a precondition: otherwise the handover could not be told
    // from a right gain that simply stayed at 1.
    ASSERT_LT (linked, 0.5f);
    ASSERT_EQ (engine.dsp().limiterGains().right, 1.0f);

    engine.set (ids::channelMode, 1.0f);
    juce::AudioBuffer<float> silence (2, 1);
    silence.clear();
    engine.process (silence);

    const float rc = engine.dsp().smoother (Ramp::limiterRelease).getCurrentValue();
    // The right gain first takes over the linked value and then releases by one step towards 1 in
    // the silent frame, which gives rc × linked + (1 - rc). Without the handover it would still be
    // 1, and the level would jump at the switch.
    EXPECT_NEAR (engine.dsp().limiterGains().right, rc * linked + (1.0f - rc), 1.0e-4f);
    EXPECT_EQ (engine.dsp().limiterChannelMode(), 1);
}

TEST (OutputLimiter, EngagesAndDisengagesWithARamp)
{
    Engine engine;
    engine.set (ids::limiterButton, 2.0f);
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        engine.process (buffer);
    }
    EXPECT_TRUE (engine.dsp().smoother (Ramp::limiterAmount).isSmoothing()) << "rises over 1014 samples";
    // One block covers 512 of the 1014 samples, so a linear rise from 0 stands at about 0.505.
    EXPECT_NEAR (engine.dsp().smoother (Ramp::limiterAmount).getCurrentValue(), 512.0f / 1014.0f, 1.0e-4f);

    engine.set (ids::limiterButton, 0.0f);
    // Four blocks are 2048 samples, more than a whole ramp of 1014, so the amount must have
    // reached exactly 0 even though the fall starts from a half-finished rise.
    for (int block = 0; block < 4; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        engine.process (buffer);
    }
    EXPECT_EQ (engine.dsp().smoother (Ramp::limiterAmount).getCurrentValue(), 0.0f);
    EXPECT_EQ (engine.dsp().limiterGains().left, 1.0f);
}

TEST (Meters, PositionFollowsTheTwoSegmentScale)
{
    struct Case
    {
        float peak, position, tolerance;
    };
    const auto db = [] (float decibels)
    { return std::pow (10.0f, decibels / 20.0f); };
    // The two segments meet at -24 dB and 0.5. Above it, each decibel is worth 0.5 / 24, so -18 dB
    // gives 0.625; below it, 0.5 / 56 down to -80 dB, so -60 dB gives 20 × 0.5 / 56 = 0.1786.
    // Peaks above full scale stay at 1, while zero, negative and NaN peaks read as empty. A
    // tolerance of 0 asks for the exact value.
    const Case cases[] {
        { 1.0f, 1.0f, 1.0e-6f },
        { 2.0f, 1.0f, 0.0f },
        { 0.5f, 0.8746f, 1.0e-4f },
        { db (-18.0f), 0.625f, 1.0e-4f },
        { db (-24.0f), 0.5f, 1.0e-4f },
        { db (-30.0f), 0.4464f, 1.0e-4f },
        { db (-60.0f), 0.1786f, 1.0e-4f },
        { db (-80.0f), 0.0f, 0.0f },
        { db (-79.95f), 0.0f, 0.0f }, // below 0.0005: shown as empty
        { db (-79.9f), 0.0009f, 1.0e-4f },
        { 0.0f, 0.0f, 0.0f },
        { -1.0f, 0.0f, 0.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (meterLevelFromPeak (c.peak), c.position, c.tolerance) << "peak " << c.peak;
}

TEST (Meters, BlockPeaksRiseAtOnceAndReleaseOverOneTenthOfASecond)
{
    // exp(-512 / (0.1 × 44100)) is about 0.8904. A rate of 0 has no usable block duration and
    // gives 1, which means no release.
    EXPECT_NEAR (meterReleaseCoefficient (512, 44100.0), 0.8904f, 1.0e-4f);
    EXPECT_EQ (meterReleaseCoefficient (512, 0.0), 1.0f);
    EXPECT_EQ (followPeak (0.2f, 0.7f, 0.5f), 0.7f);
    // An infinite block peak is ignored instead of being held, so the old peak just releases: 0.2
    // × 0.5 = 0.1.
    EXPECT_EQ (followPeak (0.2f, std::numeric_limits<float>::infinity(), 0.5f), 0.1f);

    Engine engine;
    auto loud = testSignal (2, 512, 0.8f);
    engine.process (loud);
    const float peak = engine.meters().inputPeak.load();
    ASSERT_GT (peak, 0.1f);

    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    engine.process (silence);
    EXPECT_NEAR (engine.meters().inputPeak.load() / peak, 0.8904f, 1.0e-4f);
    // The displayed level is the scale applied to the peak already released, with no second
    // smoothing on top.
    EXPECT_FLOAT_EQ (engine.meters().inputMeterLevel.load(), meterLevelFromPeak (engine.meters().inputPeak.load()));
}

TEST (Meters, TimerLetsIdleMetersFallAndClearsTheTransportFlag)
{
    // The decay fits exp(-t / 0.15), with t held between 0 and 0.15 s. A clock running backwards
    // therefore leaves the peaks unchanged, and a long gap such as 10 s costs no more than a
    // factor of 1/e in one tick.
    EXPECT_NEAR (idleMeterDecay (0.016), 0.8988f, 1.0e-4f);
    EXPECT_EQ (idleMeterDecay (-1.0), 1.0f);
    EXPECT_NEAR (idleMeterDecay (10.0), std::exp (-1.0f), 1.0e-6f);

    // The processor's clock is driven by hand: a tick happens sinceTick before "now", a
    // block sinceBlock before it (in either order of time), then the tick under test.
    double clockNow = 0.0;
    Engine engine;
    engine->getProcessorTimer().stop(); // ticks are driven by hand here
    engine->clock.source = [&clockNow]
    { return clockNow; };
    const double now = 1000.0;

    juce::AudioBuffer<float> silence (2, 64);
    // The tick comes first and the block second, each with the clock set to its own moment, and
    // the clock ends at "now". A negative sinceTick puts the earlier tick in the future, which is
    // how the last case makes time run backwards.
    const auto stampBlockAndTick = [&] (double sinceBlock, double sinceTick)
    {
        clockNow = now - sinceTick;
        engine->timerCallback();
        clockNow = now - sinceBlock;
        silence.clear();
        engine.process (silence); // no play head: the transport counts as playing
        clockNow = now;
    };

    struct Case
    {
        double sinceBlock, sinceTick;
        float startPeak;
        bool transportAfter;
        bool peaksMove;
    };
    // The ages lie on both sides of two separate limits: the meters count as idle somewhere
    // between 0.01 and 0.10 s without a block, and the transport flag drops between 0.10 and 0.30
    // s. The last row shows that the flag still drops when the peaks are left alone.
    const Case cases[] {
        { 0.01, 0.016, 0.5f, true, false }, // audio flowing: the timer leaves the meters alone
        { 0.10, 0.016, 0.5f, true, true },  // stopped: decay, transport still on
        { 0.30, 0.016, 0.5f, false, true }, // long stopped: transport off
        { 0.30, -0.5, 0.5f, false, false }, // clock went backwards: peaks stay
    };

    for (const auto& c : cases)
    {
        stampBlockAndTick (c.sinceBlock, c.sinceTick);
        ASSERT_TRUE (engine->isTransportPlaying());
        // Stored after the stamping, because its own tick and silent block would already have
        // moved the peaks.
        engine.meters().inputPeak.store (c.startPeak);
        engine.meters().outputPeak.store (c.startPeak);
        engine->timerCallback();

        EXPECT_EQ (engine->isTransportPlaying(), c.transportAfter) << c.sinceBlock;
        if (c.peaksMove)
        {
            EXPECT_LT (engine.meters().inputPeak.load(), c.startPeak);
            EXPECT_GT (engine.meters().inputPeak.load(), c.startPeak * 0.85f) << "one 16 ms tick is about 0.8988";
        }
        else
        {
            EXPECT_EQ (engine.meters().inputPeak.load(), c.startPeak);
        }
    }

    // Quiet enough: everything snaps to zero.
    stampBlockAndTick (1.0, 0.016);
    // One tick of decay would leave about 0.0000045, so an exact zero shows the snap. The level of
    // 0.3 does not match such a peak on purpose: it has to be cleared along with it.
    engine.meters().inputPeak.store (0.000005f);
    engine.meters().outputPeak.store (0.000005f);
    engine.meters().inputMeterLevel.store (0.3f);
    engine->timerCallback();
    EXPECT_EQ (engine.meters().inputPeak.load(), 0.0f);
    EXPECT_EQ (engine.meters().inputMeterLevel.load(), 0.0f);
    // Drops the lambda that refers to this test's local clock value.
    engine->clock = {};
}

TEST (Meters, TransportFlagFollowsThePlayHead)
{
    struct FixedPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            if (! hasPosition)
                return {};
            PositionInfo info;
            info.setIsPlaying (playing);
            info.setIsRecording (recording);
            return info;
        }
        bool hasPosition = true, playing = false, recording = false;
    };

    struct Case
    {
        bool attach, hasPosition, playing, recording, expected;
    };
    const Case cases[] {
        { false, false, false, false, true }, // no play head counts as playing
        { true, false, false, false, true },  // no position counts as playing
        { true, true, false, false, false },
        { true, true, true, false, true },
        { true, true, false, true, true },
    };

    Engine engine;
    FixedPlayHead head;
    for (const auto& c : cases)
    {
        head.hasPosition = c.hasPosition;
        head.playing = c.playing;
        head.recording = c.recording;
        juce::AudioBuffer<float> buffer (2, 64);

        // First the opposite answer, from a play head that says so.
        FixedPlayHead opposite;
        opposite.playing = ! c.expected;
        engine->setPlayHead (&opposite);
        buffer.clear();
        engine.process (buffer);
        ASSERT_EQ (engine->isTransportPlaying(), ! c.expected);

        // This also replaces the pointer to the opposite play head, which goes out of scope at the
        // end of the iteration.
        engine->setPlayHead (c.attach ? &head : nullptr);
        buffer.clear();
        engine.process (buffer);
        EXPECT_EQ (engine->isTransportPlaying(), c.expected);
    }
    // The head is declared after the engine and so is destroyed before it; detaching keeps the
    // processor from holding a dangling pointer.
    engine->setPlayHead (nullptr);
}
