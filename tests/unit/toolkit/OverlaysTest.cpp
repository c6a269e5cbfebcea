// The self-fading overlay, the glass info panel and the logo's hit box: timelines driven
// through tick with chosen times, shapes rendered into images.

#include <gtest/gtest.h>

#include "support/TestHelpers.h"
#include "ui/toolkit/GlassPanel.h"
#include "ui/toolkit/Overlays.h"

#include "SyntheticInput.h"

#include <vector>

namespace
{
// For example, 0.1 is 25.5 of 255 and cannot be stored exactly, so comparisons allow one step.
constexpr float alphaStep = 1.0f / 255.0f; // the component stores its alpha in 8 bits

/** An overlay and the owner's way of starting its animations. */
struct OverlayRig
{
    OverlayRig()
    {
        overlay.setBounds (0, 0, 60, 40);
    }

    // Writes the fields directly, as an owner does: the overlay has no animation running until
    // they are set. A rise goes from startAlpha to peak over fadeIn ms, counted from phaseStartMs;
    // fadingOut = 0 marks it as a rise. The pulses argument matters only in pulse mode.
    void start (int mode, int fadeIn, int fadeOut, float peak, int pulses = 0)
    {
        overlay.fadeMode = mode;
        overlay.fadeInMs = fadeIn;
        overlay.fadeOutMs = fadeOut;
        overlay.peakAlpha = peak;
        overlay.pulsesLeft = pulses;
        overlay.startAlpha = 0.0f;
        overlay.fadingOut = 0;
        overlay.phaseStartMs = startMs;
        // Alpha is reset before the overlay is shown, so a reused one cannot appear for a moment
        // at its old strength.
        overlay.setAlpha (0.0f);
        overlay.setVisible (true);
    }

    void tickAt (juce::uint32 msAfterStart) { overlay.tick (startMs + msAfterStart); }

    // Not zero, so an overlay that counted from 0 instead of from phaseStartMs would fail.
    const juce::uint32 startMs = 50000;
    EphemeralOverlay overlay;
};

// Calls paint directly, so the component's own alpha and visibility play no part. That is why
// overlays that were never shown, and are still at alpha 0, can be rendered here.
juce::Image renderComponent (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paint (g);
    return image;
}

} // namespace

//==============================================================================
TEST (EphemeralOverlay, StartsHiddenTransparentAndIgnoresTheMouse)
{
    EphemeralOverlay overlay;
    // Both start as true so that the checks prove the call set them to false.
    bool self = true, children = true;
    overlay.getInterceptsMouseClicks (self, children);

    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.getAlpha(), 0.0f);

    overlay.tick (123456); // nothing to animate
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.getAlpha(), 0.0f);
}

TEST (EphemeralOverlay, APulseRisesFallsAndHidesAt320Ms)
{
    OverlayRig rig;
    rig.start (EphemeralOverlay::pulse, 60, 260, 0.2f, 1);

    rig.tickAt (30);
    EXPECT_NEAR (rig.overlay.getAlpha(), 0.1f, alphaStep);
    // The tick that reaches the peak also ends the rise and switches to the fade-out, which then
    // runs 260 ms from here.
    rig.tickAt (60);
    EXPECT_NEAR (rig.overlay.getAlpha(), 0.2f, alphaStep);
    EXPECT_EQ (rig.overlay.fadingOut, 1);

    rig.tickAt (60 + 130);
    EXPECT_NEAR (rig.overlay.getAlpha(), 0.1f, alphaStep);
    // One millisecond before the end the alpha is about 0.0008, which is stored as 0, yet the
    // overlay is still visible. Hiding depends on the phase being over, not on the alpha.
    rig.tickAt (319);
    EXPECT_TRUE (rig.overlay.isVisible());

    rig.tickAt (320);
    EXPECT_FALSE (rig.overlay.isVisible());
    EXPECT_EQ (rig.overlay.getAlpha(), 0.0f);
    EXPECT_EQ (rig.overlay.pulsesLeft, 0);
}

TEST (EphemeralOverlay, TwoPulsesRunBackToBackWithoutHiding)
{
    OverlayRig rig;
    rig.start (EphemeralOverlay::pulse, 60, 260, 0.5f, 2);

    std::vector<float> peaks;
    float lastAlpha = 0.0f;
    bool rising = true;

    // Each pulse lasts 60 + 260 = 320 ms, so the peaks fall at 60 and 380. Steps of 10 ms land
    // exactly on every phase change. At 320 the alpha touches 0, and the overlay must still be
    // visible there.
    for (juce::uint32 t = 10; t < 640; t += 10)
    {
        rig.tickAt (t);
        ASSERT_TRUE (rig.overlay.isVisible()) << t;

        const auto alpha = rig.overlay.getAlpha();
        // The first fall after a rise means that the previous sample was the peak, so the two
        // peaks are recorded at 70 and 390.
        if (rising && alpha < lastAlpha)
            peaks.push_back (lastAlpha);
        rising = alpha >= lastAlpha;
        lastAlpha = alpha;
    }

    ASSERT_EQ (peaks.size(), 2u);
    EXPECT_NEAR (peaks[0], 0.5f, alphaStep);
    EXPECT_NEAR (peaks[1], 0.5f, alphaStep);

    rig.tickAt (640);
    EXPECT_FALSE (rig.overlay.isVisible());
    EXPECT_EQ (rig.overlay.getAlpha(), 0.0f);
}

TEST (EphemeralOverlay, NoFadeInJumpsToThePeakAndAHoldStaysThere)
{
    OverlayRig rig;
    rig.start (EphemeralOverlay::hold, 0, 300, 0.72f);

    // No time has passed at this tick, yet a fade-in of 0 ms must already give the full peak.
    rig.tickAt (0);
    EXPECT_NEAR (rig.overlay.getAlpha(), 0.72f, alphaStep);
    rig.tickAt (5000);
    EXPECT_NEAR (rig.overlay.getAlpha(), 0.72f, alphaStep);
    EXPECT_TRUE (rig.overlay.isVisible());

    // The owner ends the hold and lets it go.
    rig.overlay.fadeMode = EphemeralOverlay::fadeOutAndHide;
    // To start a fade-out the owner sets the flag, the alpha to fall from and a new phase start.
    // With the old phase start, 5000 ms would already have passed and the 300 ms fade would end at
    // once.
    rig.overlay.fadingOut = 1;
    rig.overlay.startAlpha = rig.overlay.getAlpha();
    rig.overlay.phaseStartMs = rig.startMs + 5000;

    // Halfway through the 300 ms: 0.72 * 0.5 = 0.36.
    rig.tickAt (5150);
    EXPECT_NEAR (rig.overlay.getAlpha(), 0.36f, alphaStep);
    rig.tickAt (5300);
    EXPECT_FALSE (rig.overlay.isVisible());
    EXPECT_EQ (rig.overlay.getAlpha(), 0.0f);
}

TEST (EphemeralOverlay, FadeOutAndHideWaitsAtItsPeakForTheOwner)
{
    OverlayRig rig;
    rig.start (EphemeralOverlay::fadeOutAndHide, 50, 300, 0.4f);

    rig.tickAt (50);
    // Despite its name, the mode does not begin the fall by itself: fadingOut stays 0 until the
    // owner sets it.
    rig.tickAt (2000);
    EXPECT_NEAR (rig.overlay.getAlpha(), 0.4f, alphaStep);
    EXPECT_EQ (rig.overlay.fadingOut, 0);
    EXPECT_TRUE (rig.overlay.isVisible());
}

TEST (EphemeralOverlay, AHoldFadedOutStaysVisibleAtZero)
{
    OverlayRig rig;
    rig.start (EphemeralOverlay::hold, 0, 100, 0.5f);
    rig.tickAt (0);

    // Same hand-over as for a fade that hides, but the mode remains hold. The fade runs from 10 to
    // 110 ms, and at its end the alpha is 0 while visibility is left alone.
    rig.overlay.fadingOut = 1;
    rig.overlay.startAlpha = rig.overlay.getAlpha();
    rig.overlay.phaseStartMs = rig.startMs + 10;
    rig.tickAt (110);

    EXPECT_EQ (rig.overlay.getAlpha(), 0.0f);
    EXPECT_TRUE (rig.overlay.isVisible());
}

TEST (EphemeralOverlay, AHiddenOverlayWithAlphaLeftIsTickedDownToNothing)
{
    OverlayRig rig;
    rig.start (EphemeralOverlay::pulse, 60, 260, 0.5f, 1);
    rig.tickAt (60);
    rig.overlay.setVisible (false); // hidden by someone else mid-pulse

    // Ticks go on working while the overlay is hidden as long as alpha is left: 130 of 260 ms
    // gives half of 0.5.
    rig.tickAt (190);
    EXPECT_NEAR (rig.overlay.getAlpha(), 0.25f, alphaStep);
    rig.tickAt (320);
    EXPECT_EQ (rig.overlay.getAlpha(), 0.0f);
    EXPECT_FALSE (rig.overlay.isVisible());

    // Once the overlay is hidden and at alpha 0, a tick has nothing to do; an unchanged phase
    // start shows that no new phase began.
    const auto phaseStart = rig.overlay.phaseStartMs;
    rig.tickAt (1000);
    EXPECT_EQ (rig.overlay.phaseStartMs, phaseStart);
}

//==============================================================================
TEST (EphemeralOverlayPaint, ShapeFollowsGlassRadiusAndCorners)
{
    // One row of settings and what they should paint. flatFill says whether the centre shows
    // exactly fillColour, which the glass look does not.
    struct Case
    {
        const char* name;
        bool glass;
        float radius;
        EphemeralOverlay::Corners corners;
        bool flatFill;
        bool cornerFilled[4]; // top-left, top-right, bottom-right, bottom-left
    };

    // Glass is painted only when the radius is above 0 and all four corners are rounded; the other
    // combinations fall back to the flat fill. A false flag makes a corner square, so its pixel is
    // filled: in the second row that is the top right alone. Empty braces keep the default, which
    // is all rounded.
    const Case cases[] {
        { "flat, rounded", false, 12.0f, {}, true, { false, false, false, false } },
        { "glass with one square corner paints flat", true, 12.0f, { true, false, true, true }, true, { false, true, false, false } },
        { "flat, bottom corners square", false, 8.0f, { true, true, false, false }, true, { false, false, true, true } },
        { "radius 0 paints a rectangle whatever the flags", true, 0.0f, {}, true, { true, true, true, true } },
        { "no rounded corner paints a rectangle", false, 12.0f, { false, false, false, false }, true, { true, true, true, true } },
        { "glass with all corners rounded", true, 12.0f, {}, false, { false, false, false, false } },
    };

    const auto red = juce::Colour (0xffff0000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EphemeralOverlay overlay;
        overlay.setBounds (0, 0, 60, 40);
        overlay.useGlassPanel = c.glass;
        overlay.cornerRadius = c.radius;
        overlay.roundedCorners = c.corners;
        overlay.fillColour = red;

        const auto image = renderComponent (overlay);
        EXPECT_EQ (image.getPixelAt (30, 20) == red, c.flatFill);

        const juce::Point<int> corners[] { { 0, 0 }, { 59, 0 }, { 59, 39 }, { 0, 39 } };
        // A rounded corner leaves its outermost pixel almost empty and a square one fills it, so
        // alpha 250 separates the two.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (image.getPixelAt (corners[i].x, corners[i].y).getAlpha() >= 250, c.cornerFilled[i]) << "corner " << i;
    }
}

TEST (EphemeralOverlayPaint, GlassOverlayIsTheStandardPanelWithItsOwnRadius)
{
    EphemeralOverlay overlay;
    overlay.setBounds (0, 0, 90, 70);
    overlay.useGlassPanel = true;
    overlay.cornerRadius = 20.0f;

    auto style = GlassPanelStyle::standard();
    style.cornerRadius = 20.0f;
    juce::Image expected (juce::Image::ARGB, 90, 70, true);
    {
        juce::Graphics g (expected);
        paintGlassPanel (g, style, { 0.0f, 0.0f, 90.0f, 70.0f });
    }

    EXPECT_EQ (korva::test::countDifferentPixels (renderComponent (overlay), expected), 0);
}

TEST (InfoPanel, PaintsTheStandardGlassPanel)
{
    InfoPanel panel;
    panel.setBounds (0, 0, 240, 288);

    juce::Image expected (juce::Image::ARGB, 240, 288, true);
    {
        juce::Graphics g (expected);
        paintGlassPanel (g, GlassPanelStyle::standard(), { 0.0f, 0.0f, 240.0f, 288.0f });
    }

    EXPECT_EQ (korva::test::countDifferentPixels (renderComponent (panel), expected), 0);
}

//==============================================================================
class HitboxButton : public ::testing::Test
{
protected:
    // The mouse handlers read the time from the button's clock, so that is tied to the test's
    // clock. A hidden juce::Button stays in its normal state, so it must be visible for the state
    // checks.
    HitboxButton()
    {
        clock.drive (button.clock);
        button.setBounds (16, 0, 128, 64);
        button.setVisible (true);
    }

    // Moves the animation only. Mouse handlers take their time from at(), so a test calls that
    // before the event whenever the time matters.
    void tickAt (juce::uint32 msAfterStart) { button.tick (start + msAfterStart); }
    void at (juce::uint32 msAfterStart) { clock.now = start + msAfterStart; }

    // Declared first because start is initialised from it, and because the button's clock keeps a
    // pointer to it and must not outlive it.
    korva::test::ManualClock clock;
    const juce::uint32 start = clock.now;
    ZovrinPanelToggleHitboxButton button;
};

TEST_F (HitboxButton, IsNamedForTheEditor)
{
    EXPECT_EQ (button.getName(), "zovrinPanelToggleHitbox");
    EXPECT_EQ (button.hoverAmount, 0.0f);
    EXPECT_FALSE (button.fading);
}

TEST_F (HitboxButton, ShadeEasesInOver250Ms)
{
    button.mouseEnter (korva::test::noButton (button));
    EXPECT_EQ (button.getState(), juce::Button::buttonOver);

    tickAt (0);
    EXPECT_FLOAT_EQ (button.hoverAmount, 0.0f);
    tickAt (62); // eased: slower than a straight line at the start
    EXPECT_LT (button.hoverAmount, 62.0f / 250.0f);
    // The easing is symmetric, so half the time gives exactly half the shade.
    tickAt (125);
    EXPECT_FLOAT_EQ (button.hoverAmount, 0.5f);
    tickAt (188); // and faster than one towards the end
    EXPECT_GT (button.hoverAmount, 188.0f / 250.0f);
    tickAt (250);
    EXPECT_FLOAT_EQ (button.hoverAmount, 1.0f);
    EXPECT_FALSE (button.fading);

    tickAt (400); // nothing more to do
    EXPECT_FLOAT_EQ (button.hoverAmount, 1.0f);
}

TEST_F (HitboxButton, QuickInAndOutRestartsFromTheCurrentShade)
{
    button.mouseEnter (korva::test::noButton (button));
    tickAt (125);
    ASSERT_FLOAT_EQ (button.hoverAmount, 0.5f);

    // Sets the time at which the exit is handled. Left at the start, the new fade would already be
    // 125 ms old at the next tick and the shade would jump.
    at (125);
    button.mouseExit (korva::test::noButton (button));
    EXPECT_EQ (button.getState(), juce::Button::buttonNormal);
    EXPECT_FLOAT_EQ (button.fadeFrom, 0.5f);

    tickAt (125);
    EXPECT_FLOAT_EQ (button.hoverAmount, 0.5f); // no jump
    // A restarted fade takes the full 250 ms however short its way is: halfway from 0.5 to 0 is
    // 0.25.
    tickAt (125 + 125);
    EXPECT_FLOAT_EQ (button.hoverAmount, 0.25f);

    at (250);
    button.mouseEnter (korva::test::noButton (button));
    tickAt (250);
    EXPECT_FLOAT_EQ (button.hoverAmount, 0.25f);
    tickAt (500);
    EXPECT_FLOAT_EQ (button.hoverAmount, 1.0f);
}

TEST_F (HitboxButton, ClickTogglesThroughTheButtonAndKeepsTheShadeRaised)
{
    int clicks = 0;
    button.onClick = [&]
    { ++clicks; };

    button.mouseEnter (korva::test::noButton (button));
    tickAt (250);
    // The clock still stands at start, so this fade counts from there and the tick at 50 is a
    // fifth of the way through.
    button.mouseExit (korva::test::noButton (button));
    tickAt (50); // part way down

    at (100);
    button.mouseDown (korva::test::leftButton (button));
    EXPECT_FLOAT_EQ (button.fadeTarget, 1.0f);
    at (120);
    button.mouseUp (korva::test::leftButton (button));
    EXPECT_EQ (clicks, 1);
    EXPECT_FLOAT_EQ (button.fadeTarget, 1.0f);
    // Pressing restarted the fade towards 1 at 100. The release at 120 finds that target already
    // set and must not restart it, or the shade would stall on each click.
    EXPECT_EQ (button.fadeStartMs, start + 100);
}
