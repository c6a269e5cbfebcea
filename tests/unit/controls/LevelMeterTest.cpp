// The level meter's ballistics on a test clock (rise, hold, fall, the silence gate) and
// what it paints.

#include "ControlsTestSupport.h"

#include "ui/toolkit/LevelMeter.h"

#include <cmath>

using namespace korva::test;

namespace
{
/** An editor-sized meter fed from two plain values the test sets. */
struct Meter
{
    ManualClock time;
    SimpleVUMeter meter;
    float level = 0.0f;
    bool active = true;

    Meter()
    {
        time.attachTo (meter.clock);
        meter.setSize (8, 176);
        meter.setVisible (true);
        meter.setLevelSource ([this]
                              { return level; },
                              [this]
                              { return active; });
    }

    void tickEvery (juce::uint32 stepMs, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            time.now += stepMs;
            meter.tick();
        }
    }

    /** Feeds one level long enough for the meter to settle on it. */
    void settleAt (float newLevel)
    {
        level = newLevel;
        tickEvery (16, 200);
    }
};

juce::Image emptyMeterImage()
{
    SimpleVUMeter empty;
    empty.setSize (8, 176);
    empty.setVisible (true);
    return render (empty);
}
} // namespace

TEST (LevelMeter, SettlesOnASteadyLevel)
{
    for (auto level : { 0.25f, 0.5f, 1.0f })
    {
        Meter m;
        m.settleAt (level);
        EXPECT_NEAR (m.meter.getDisplayLevel(), level, 1e-4f);
    }
}

TEST (LevelMeter, RiseIsLimitedTo24FullScalesPerSecond)
{
    Meter m;
    m.level = 1.0f;

    // 1 ms ticks: the smoothing alone would rise faster than the limit allows.
    for (int ms = 1; ms <= 41; ++ms)
    {
        m.tickEvery (1, 1);
        EXPECT_LE (m.meter.getDisplayLevel(), 0.024f * (float) ms + 1e-5f) << ms;
    }
    EXPECT_LT (m.meter.getDisplayLevel(), 1.0f); // not yet full after 41 ms < 1/24 s

    m.tickEvery (16, 40);
    EXPECT_NEAR (m.meter.getDisplayLevel(), 1.0f, 1e-3f);
}

TEST (LevelMeter, PeakIsHeldForATenthOfASecondThenFallsSlowly)
{
    Meter m;
    m.settleAt (1.0f);
    ASSERT_NEAR (m.meter.getDisplayLevel(), 1.0f, 1e-4f);
    const auto peak = m.meter.getDisplayLevel();

    m.level = 0.0f;
    juce::uint32 elapsed = 0;
    juce::uint32 firstFall = 0;
    auto previous = peak;

    while (elapsed < 2000)
    {
        m.tickEvery (16, 1);
        elapsed += 16;
        const auto now = m.meter.getDisplayLevel();

        if (firstFall == 0 && now < peak)
            firstFall = elapsed;

        // Never more than 5 full scales per second down.
        EXPECT_GE (now, previous - 5.0f * 0.016f - 1e-6f) << elapsed;
        EXPECT_LE (now, previous + 1e-6f) << elapsed;
        previous = now;

        if (elapsed == 200 + firstFall && firstFall != 0)
        {
            EXPECT_GT (now, 0.0f) << "a full-scale fall takes at least 0.2 s";
        }
    }

    EXPECT_GT (firstFall, 100u);
    EXPECT_LE (firstFall, 100u + 32u);
    EXPECT_LT (m.meter.getDisplayLevel(), 0.05f);
}

TEST (LevelMeter, InactiveSourceIsCutToZeroAfterTwoTicks)
{
    Meter m;
    m.settleAt (0.0004f); // below the 0.0005 floor
    const auto settled = m.meter.getDisplayLevel();
    ASSERT_GT (settled, 0.0003f);

    // A level that is still rising shows the difference: nudge it up a little, go quiet.
    m.level = 0.00045f;
    m.active = false;

    m.tickEvery (16, 1);
    const auto afterOne = m.meter.getDisplayLevel();
    m.tickEvery (16, 1);
    const auto afterTwo = m.meter.getDisplayLevel();
    EXPECT_GT (afterOne, settled); // still shown, still rising
    EXPECT_GT (afterTwo, afterOne);

    // From the third tick the level counts as zero: held, then falling away.
    m.tickEvery (16, 1);
    EXPECT_FLOAT_EQ (m.meter.getDisplayLevel(), afterTwo);
    m.tickEvery (16, 300);
    EXPECT_LT (m.meter.getDisplayLevel(), 0.00001f);
}

TEST (LevelMeter, GateLeavesAudibleOrActiveLevelsAlone)
{
    struct Case
    {
        float level;
        bool active;
        bool hasActivitySource;
    };
    const Case cases[] = {
        { 0.0004f, true, true },   // active: tiny levels show
        { 0.01f, false, true },    // inactive but above the floor
        { 0.0004f, false, false }, // no activity source at all
    };

    for (const auto& c : cases)
    {
        Meter m;
        if (! c.hasActivitySource)
            m.meter.setLevelSource ([&m]
                                    { return m.level; },
                                    nullptr);
        m.active = c.active;
        m.settleAt (c.level);
        EXPECT_NEAR (m.meter.getDisplayLevel(), c.level, c.level * 0.01f);
    }
}

TEST (LevelMeter, FreshInactiveSourceShowsNothing)
{
    Meter m;
    m.active = false;
    m.level = 0.0004f;
    m.tickEvery (16, 20);
    EXPECT_FLOAT_EQ (m.meter.getDisplayLevel(), 0.0f);
}

TEST (LevelMeter, BadLevelsCountAsSilenceOrFullScale)
{
    const std::pair<float, float> cases[] = {
        { std::nanf (""), 0.0f },
        { std::numeric_limits<float>::infinity(), 0.0f },
        { -1.0f, 0.0f },
        { 7.0f, 1.0f },
    };

    for (auto [level, expected] : cases)
    {
        Meter m;
        m.settleAt (level);
        EXPECT_NEAR (m.meter.getDisplayLevel(), expected, 1e-4f) << level;
    }
}

TEST (LevelMeter, HiddenMeterDoesNotMove)
{
    Meter m;
    m.meter.setVisible (false);
    m.settleAt (1.0f);
    EXPECT_FLOAT_EQ (m.meter.getDisplayLevel(), 0.0f);

    // Shown again: the first step is timed from the last hidden tick, not from long ago.
    m.meter.setVisible (true);
    m.tickEvery (1, 1);
    EXPECT_LE (m.meter.getDisplayLevel(), 0.024f + 1e-6f);
}

TEST (LevelMeter, NothingBelowTheFloorOrHalfAPixel)
{
    const auto empty = emptyMeterImage();

    struct Case
    {
        float level;
        bool drawsBar;
    };
    const Case cases[] = {
        { 0.0f, false },
        { 0.0005f, false }, // at the floor
        { 0.0025f, false }, // 0.44 px on a 176 px meter
        { 0.006f, true },   // about 1 px
        { 0.5f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        Meter m;
        m.settleAt (c.level);
        EXPECT_EQ (countDifferentPixels (render (m.meter), empty) > 0, c.drawsBar);
    }
}

TEST (LevelMeter, BarIsRedOnlyNearTheTopAndDimWhenQuiet)
{
    const juce::Colour trough (0xFF2D2D2D);

    Meter full;
    full.settleAt (1.0f);
    const auto image = render (full.meter);

    EXPECT_TRUE (nearlySameColour (image.getPixelAt (4, 4), juce::Colour (0xFFC01C2C), 3));
    EXPECT_TRUE (nearlySameColour (image.getPixelAt (4, 100), juce::Colours::white, 3));
    EXPECT_TRUE (nearlySameColour (image.getPixelAt (4, 30), juce::Colours::white, 3));
    const auto blend = image.getPixelAt (4, 16); // half way from red to white
    EXPECT_GT (blend.getGreen(), 0x40);
    EXPECT_LT (blend.getGreen(), 0xE0);

    Meter half;
    half.settleAt (0.5f);
    const auto halfImage = render (half.meter);
    EXPECT_TRUE (nearlySameColour (halfImage.getPixelAt (4, 80), trough, 1)); // above the bar

    // Brightness 0.18 + 0.82 * smoothstep (0.5) = 0.59 of white over the trough.
    const auto expected = trough.overlaidWith (juce::Colours::white.withAlpha (0.59f));
    EXPECT_TRUE (nearlySameColour (halfImage.getPixelAt (4, 150), expected, 3))
        << halfImage.getPixelAt (4, 150).toDisplayString (true);
}

TEST (LevelMeter, ClearedMeterPaintsNoBarAndIgnoresTicks)
{
    Meter m;
    m.settleAt (0.8f);
    int calls = 0;
    m.meter.setLevelSource ([&]
                            { ++calls; return 0.8f; },
                            []
                            { return true; });
    m.tickEvery (16, 3);
    EXPECT_EQ (calls, 3);

    m.meter.clearLevelSource();
    EXPECT_FLOAT_EQ (m.meter.getDisplayLevel(), 0.0f);
    m.tickEvery (16, 3);
    EXPECT_EQ (calls, 3);
    EXPECT_EQ (countDifferentPixels (render (m.meter), emptyMeterImage()), 0);

    // A second clear is harmless.
    m.meter.clearLevelSource();
    EXPECT_FLOAT_EQ (m.meter.getDisplayLevel(), 0.0f);
}

TEST (LevelMeter, NewSourceStartsFromNothing)
{
    Meter m;
    m.settleAt (0.8f);
    m.meter.setLevelSource ([]
                            { return 0.8f; },
                            []
                            { return true; });
    EXPECT_FLOAT_EQ (m.meter.getDisplayLevel(), 0.0f);
}

TEST (LevelMeter, NeverTakesTheMouse)
{
    Meter m;
    EXPECT_FALSE (m.meter.hitTest (4, 100));
    EXPECT_FALSE (m.meter.getWantsKeyboardFocus());
}
