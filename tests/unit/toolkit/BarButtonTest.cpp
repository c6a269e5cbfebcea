// BarButton: the painter's colour rules and shapes (rendered into images), the mouse and
// key handling, and the hover fade (on screen under an X server, with a hand-set clock).

#include <gtest/gtest.h>

#include "support/TestHelpers.h"
#include "ui/toolkit/BarButton.h"
#include "ui/toolkit/Typefaces.h"

#include "SyntheticInput.h"

#include <functional>

namespace
{
using korva::test::ManualClock;

constexpr int width = 140, height = 48;
// At (10, 24): strongestTextPixel() starts its scan at column 14, so this point stays out of the
// text search.
const juce::Point<int> fillSample { 10, height / 2 }; // inside, away from text and edges

juce::Image render (BarButton& button)
{
    // At scale 1.0 one image pixel is one component unit, so the tests can use component
    // coordinates as pixel positions.
    return button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f);
}

// The largest difference in a single channel, alpha included, so a transparent pixel never passes
// for an opaque one. For 0xff4c4c4c against 0xff383838 it is 76 - 56 = 20.
int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()));
}

/** The pixel that differs most from the fill: the core of a glyph. */
juce::Colour strongestTextPixel (const juce::Image& image, juce::Colour fill)
{
    // Starting from the fill means that an image without text returns the fill itself, at distance
    // 0.
    juce::Colour strongest = fill;
    // The margins keep the edges and the 12-px corner arcs out of the search; otherwise a
    // transparent corner could win over the text.
    for (int y = 4; y < image.getHeight() - 4; ++y)
        for (int x = 14; x < image.getWidth() - 14; ++x)
            if (channelDistance (image.getPixelAt (x, y), fill) > channelDistance (strongest, fill))
                strongest = image.getPixelAt (x, y);
    return strongest;
}

// One big letter gives strokes wide enough to hold pixels of the pure text colour, which thin
// antialiased text might not have.
struct BarButtonRig
{
    BarButtonRig()
    {
        button.setBounds (0, 0, width, height);
    }

    BarButton button { "H", makeMontserratFont (32.0f) };
};

::testing::AssertionResult coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance)
{
    // The tolerance is inclusive and applies to each channel; 0 demands identical colours.
    if (channelDistance (actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toDisplayString (true) << " instead of "
                                         << expected.toDisplayString (true);
}

// An amount of 0 gives the first colour and 1 the second; half way from 0x38 to 0x4c is 0x42 in
// each grey channel.
juce::Colour mix (juce::uint32 from, juce::uint32 to, float amount)
{
    return juce::Colour (from).interpolatedWith (juce::Colour (to), amount);
}
} // namespace

//==============================================================================
TEST (BarButtonPainter, FillAndTextColourFollowStyleStateAndHover)
{
    // One row of the table: setUp changes a fresh button, and the two colours are what its
    // rendered fill and text must then show.
    struct Case
    {
        const char* name;
        std::function<void (BarButton&)> setUp;
        juce::Colour fill, text;
    };

    // The returned lambda runs after this factory has returned, so it captures its arguments by
    // value. The hover amount is written directly, which shows any stage of the fade without a
    // timer or clock.
    const auto grey = [] (float hover, bool blends)
    {
        return [=] (BarButton& b)
        { b.hoverAmount = hover; b.hoverBlendsBackground = blends; b.hoverRing = false; };
    };
    const auto filled = [] (float hover)
    {
        return [=] (BarButton& b)
        { b.filledStyle = true; b.hoverAmount = hover; };
    };
    const auto custom = [] (juce::uint32 fill, juce::uint32 text, float hover)
    {
        return [=] (BarButton& b)
        {
            // The custom cases combine the filled style with the custom colours, so they say
            // nothing about custom colours in the grey style.
            b.filledStyle = true;
            b.useCustomColours = true;
            b.customFillColour = juce::Colour (fill);
            b.customTextColour = juce::Colour (text);
            b.hoverAmount = hover;
        };
    };
    // Runs both steps in order on the same button, so the second adds to the first or overrides
    // it.
    const auto then = [] (std::function<void (BarButton&)> first, std::function<void (BarButton&)> second)
    {
        return [=] (BarButton& b)
        { first (b); second (b); };
    };

    // In the grey style the hover changes the background only when blending is on, from 0x38 at
    // rest to 0x4c at full hover; without blending it is 0x4c throughout. Disabling a grey button
    // returns it to its resting look, while a disabled filled button still shows its hover colour.
    // Light text takes precedence over contrast text, which in turn replaces a custom text colour.
    const Case cases[] {
        // Grey style.
        { "grey at rest", grey (0.0f, false), juce::Colour (0xff4c4c4c), juce::Colour (0xff1c1c1c) },
        { "grey hovered keeps its background", grey (1.0f, false), juce::Colour (0xff4c4c4c), juce::Colour (0xff1c1c1c) },
        { "grey light text", then (grey (0.0f, false), [] (BarButton& b)
                                   { b.lightText = true; }),
          juce::Colour (0xff4c4c4c), juce::Colour (0xfff2f0e9) },
        { "grey toggled on", then (grey (0.0f, false), [] (BarButton& b)
                                   { b.setToggleState (true, juce::dontSendNotification); }),
          juce::Colour (0xff4c4c4c), juce::Colour (0xfff2f0e9) },
        { "grey shown as on", then (grey (0.0f, false), [] (BarButton& b)
                                    { b.showAsOn = true; }),
          juce::Colour (0xff4c4c4c), juce::Colour (0xfff2f0e9) },
        { "grey blended at rest", grey (0.0f, true), juce::Colour (0xff383838), juce::Colour (0xff1c1c1c) },
        { "grey blended half way", grey (0.5f, true), mix (0xff383838, 0xff4c4c4c, 0.5f), juce::Colour (0xff1c1c1c) },
        { "grey blended fully hovered", grey (1.0f, true), juce::Colour (0xff4c4c4c), juce::Colour (0xff1c1c1c) },
        { "grey disabled ignores hover and light text",
          then (grey (1.0f, true), [] (BarButton& b)
                { b.lightText = true; b.setEnabled (false); }),
          juce::Colour (0xff383838), juce::Colour (0xff1c1c1c) },
        { "grey contrast text changes no text colour", then (grey (0.0f, false), [] (BarButton& b)
                                                             { b.contrastText = true; }),
          juce::Colour (0xff4c4c4c), juce::Colour (0xff1c1c1c) },

        // Filled style with the default colours.
        { "filled at rest", filled (0.0f), juce::Colour (0xff2d2d2d), juce::Colours::white },
        { "filled fully hovered", filled (1.0f), juce::Colour (0xff4c4c4c), juce::Colours::white },
        { "filled disabled still hovers", then (filled (1.0f), [] (BarButton& b)
                                                { b.setEnabled (false); }),
          juce::Colour (0xff4c4c4c), juce::Colours::white },
        { "filled accent hover", then (filled (1.0f), [] (BarButton& b)
                                       { b.accentHover = true; }),
          juce::Colour (0xffd368ac), juce::Colours::white },

        // Custom colours.
        { "custom colours at rest", custom (0xff203040, 0xff40ff80, 0.0f), juce::Colour (0xff203040), juce::Colour (0xff40ff80) },
        { "white fill stays white with contrast text", then (custom (0xffffffff, 0xff40ff80, 0.7f), [] (BarButton& b)
                                                             { b.contrastText = true; }),
          juce::Colours::white, juce::Colours::black },
        { "dark fill with contrast text", then (custom (0xff203040, 0xff000000, 1.0f), [] (BarButton& b)
                                                { b.contrastText = true; }),
          juce::Colour (0xff4c4c4c), juce::Colours::white },
        { "light text wins over contrast", then (custom (0xffffffff, 0xff000000, 0.0f), [] (BarButton& b)
                                                 { b.contrastText = true; b.lightText = true; }),
          juce::Colours::white, juce::Colours::white },
        { "shortcut toggle hovers to its own accent and keeps its text",
          then (custom (0xffd368ac, 0xff102030, 1.0f), [] (BarButton& b)
                {
              b.accentHover = true;
              // Contrast text is on, yet the custom text colour is expected to survive. The next
              // case has the same fill and flags without the role, and there the text turns white.
              b.contrastText = true;
              // The role together with the accent fill 0xffd368ac selects the lighter hover colour
              // 0xffdc91c2. Without that change the hover would be invisible, since the fill
              // already equals the normal accent.
              b.getProperties().set ("role", "Shortcut"); }),
          juce::Colour (0xffdc91c2), juce::Colour (0xff102030) },
        { "accent fill without the shortcut role hovers to the accent",
          then (custom (0xffd368ac, 0xff102030, 1.0f), [] (BarButton& b)
                { b.accentHover = true; b.contrastText = true; }),
          juce::Colour (0xffd368ac), juce::Colours::white },
        { "shortcut role with another fill hovers to the accent",
          then (custom (0xff203040, 0xff102030, 1.0f), [] (BarButton& b)
                {
              b.accentHover = true;
              // The role alone is not enough: this fill is not the accent, so the hover goes to
              // the normal accent. The text keeps its custom colour, as contrast text is off here.
              b.getProperties().set ("role", "shortcut"); }),
          juce::Colour (0xffd368ac), juce::Colour (0xff102030) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new button for each case, because setUp only changes the properties it names and
        // anything left over would leak into the next case.
        BarButtonRig rig;
        c.setUp (rig.button);
        const auto image = render (rig.button);

        EXPECT_TRUE (coloursMatch (image.getPixelAt (fillSample.x, fillSample.y), c.fill, 1));
        // The search is given the expected fill, not the sampled one, so a wrong background can
        // make this check fail along with the one above.
        EXPECT_TRUE (coloursMatch (strongestTextPixel (image, c.fill), c.text, 2));
    }
}

// Renders the same button three times for each set of flags: plain, with the outline, and with the
// hover ring. All three must follow the same corner shape.
TEST (BarButtonPainter, CornersOutlineAndRingFollowTheCornerFlags)
{
    struct Case
    {
        const char* name;
        float radius;
        bool topLeft, topRight, bottomRight, bottomLeft;
    };

    const Case cases[] {
        { "all rounded", 12.0f, true, true, true, true },
        { "top left only", 12.0f, true, false, false, false },
        { "right side", 12.0f, false, true, true, false },
        { "bottom left only", 12.0f, false, false, false, true },
        { "radius 0", 0.0f, true, true, true, true },
        { "no flags", 12.0f, false, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A corner counts as rounded only when its flag is set and the radius is above 0, so
        // "radius 0" expects four square corners despite its flags. The order, clockwise from the
        // top left, must match the two point arrays below, which share the index.
        const bool rounded[] { c.radius > 0 && c.topLeft, c.radius > 0 && c.topRight,
                               c.radius > 0 && c.bottomRight, c.radius > 0 && c.bottomLeft };
        const juce::Point<int> corners[] { { 0, 0 }, { width - 1, 0 }, { width - 1, height - 1 }, { 0, height - 1 } };
        // One pixel in from each corner on the diagonal, where the outline of a square corner
        // passes.
        const juce::Point<int> outlineCorners[] { { 1, 1 }, { width - 2, 1 }, { width - 2, height - 2 }, { 1, height - 2 } };

        BarButtonRig rig;
        auto& b = rig.button;
        b.cornerRadius = c.radius;
        b.roundTopLeft = c.topLeft;
        b.roundTopRight = c.topRight;
        b.roundBottomRight = c.bottomRight;
        b.roundBottomLeft = c.bottomLeft;

        // Square corners are covered (JUCE's rasteriser leaves the far edges at 253 of 255).
        const auto plain = render (b);
        for (int i = 0; i < 4; ++i)
        {
            // With a radius of 12 the arc's centre is at (12, 12), about 16.3 px from the middle
            // of pixel (0, 0). That pixel therefore lies wholly outside the shape and must be
            // fully transparent.
            const auto alpha = plain.getPixelAt (corners[i].x, corners[i].y).getAlpha();
            if (rounded[i])
                EXPECT_EQ (alpha, 0) << "corner " << i;
            else
                EXPECT_GE (alpha, 250) << "corner " << i;
        }

        b.drawOutline = true;
        const auto outlined = render (b);
        // The middle of the left edge is straight whichever corners are rounded, so the outline
        // colour must match exactly here.
        EXPECT_TRUE (coloursMatch (outlined.getPixelAt (1, height / 2), juce::Colour (0xff1c1c1c), 0));
        for (int i = 0; i < 4; ++i)
        {
            // Pixel (1, 1) is also outside a 12-px arc, about 14.8 px from its centre. The limit
            // of 128 still allows for some antialiased coverage.
            const auto pixel = outlined.getPixelAt (outlineCorners[i].x, outlineCorners[i].y);
            if (rounded[i])
                EXPECT_LT (pixel.getAlpha(), 128) << "corner " << i;
            else
                EXPECT_TRUE (coloursMatch (pixel, juce::Colour (0xff1c1c1c), 2)) << "corner " << i;
        }

        // The outline has to go off again before the ring is checked, so that the corner pixels
        // show the ring alone.
        b.drawOutline = false;
        b.hoverAmount = 1.0f;
        const auto ringed = render (b);
        for (int i = 0; i < 4; ++i)
        {
            const auto pixel = ringed.getPixelAt (corners[i].x, corners[i].y);
            if (rounded[i])
                EXPECT_EQ (pixel.getAlpha(), 0) << "corner " << i;
            else // the ring's curved joint leaves a sliver of the corner pixel uncovered
                EXPECT_TRUE (coloursMatch (pixel, juce::Colours::white, 16)) << "corner " << i;
        }
    }
}

TEST (BarButtonPainter, HoverRingAlphaFollowsTheHoverAmount)
{
    struct Case
    {
        const char* name;
        float hover;
        std::function<void (BarButton&)> setUp;
        int ringAlpha; // 0: no ring
    };

    const auto nothing = [] (BarButton&) {};
    const Case cases[] {
        { "at rest", 0.0f, nothing, 0 },
        { "below the threshold", 0.001f, nothing, 0 },
        { "a fifth", 0.2f, nothing, 51 },
        { "half way", 0.5f, nothing, 128 },
        { "full", 1.0f, nothing, 255 },
        { "ring switched off", 1.0f, [] (BarButton& b)
          { b.hoverRing = false; },
          0 },
        { "background shows the hover", 1.0f, [] (BarButton& b)
          { b.hoverBlendsBackground = true; },
          0 },
        { "filled style has no ring", 1.0f, [] (BarButton& b)
          { b.filledStyle = true; },
          0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BarButtonRig rig;
        rig.button.hoverAmount = c.hover;
        c.setUp (rig.button);
        const auto image = render (rig.button);

        // Taken from the image because the blended and filled cases have other backgrounds than
        // the plain grey one.
        const auto fill = image.getPixelAt (fillSample.x, fillSample.y);
        const auto edge = image.getPixelAt (0, height / 2);
        // An alpha of 0 leaves the fill unchanged, so the same comparison also checks that no ring
        // is drawn. At half hover over 0x4c, the edge is about 76 + 179 * 128 / 255 = 166 in each
        // channel.
        EXPECT_TRUE (coloursMatch (edge, fill.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) c.ringAlpha)), 1));
    }
}

TEST (BarButtonPainter, NoTextAreaDrawsNoText)
{
    BarButton button { "Wide text", makeMontserratFont (17.0f) };
    // Square corners make the whole image one flat colour, so every pixel can be checked, corners
    // included.
    button.cornerRadius = 0.0f;
    button.textInset = 12;
    // The inset applies on both sides: 23 - 2 * 12 = -1, which leaves no room for text.
    button.setBounds (0, 0, 23, 34);

    const auto image = render (button);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_TRUE (coloursMatch (image.getPixelAt (x, y), juce::Colour (0xff4c4c4c), 3)) << x << "," << y;

    button.setBounds (0, 0, 40, 34); // a 16-px text area shows the curtailed text
    // In a 40-px image the search covers columns 14 to 25, which lie within the text area of
    // columns 12 to 27. A distance above 0 means that some text was drawn there.
    EXPECT_GT (channelDistance (strongestTextPixel (render (button), juce::Colour (0xff4c4c4c)), juce::Colour (0xff4c4c4c)), 0);
}

TEST (BarButtonPainter, TextUsesTheEmbeddedTypefaceInItsInsetArea)
{
    const auto font = makeMontserratFont17();
    BarButton button { "Midnight Sauce", font };
    button.filledStyle = true;
    button.textInset = 10;
    button.textJustification = juce::Justification::centredLeft;
    button.setBounds (0, 0, 176, 34);

    const auto drawn = render (button);

    // Draws the expected button by hand, with only the font left open, so that two typefaces can
    // be compared against the same rendering.
    auto expectedWith = [&] (const juce::Font& textFont)
    {
        // The image starts out transparent, so the areas outside the rounded corners are compared
        // as well.
        juce::Image image (juce::Image::ARGB, 176, 34, true);
        juce::Graphics g (image);
        g.setColour (juce::Colour (0xff2d2d2d));
        g.fillRoundedRectangle (0.0f, 0.0f, 176.0f, 34.0f, 12.0f);
        g.setColour (juce::Colours::white);
        g.setFont (textFont);
        // The text area is the width less the inset on each side: 176 - 2 * 10 = 156. The final
        // argument allows an ellipsis, which must match the button's own drawing for the pixels to
        // agree.
        g.drawText ("Midnight Sauce", juce::Rectangle<float> (10.0f, 0.0f, 156.0f, 34.0f), juce::Justification::centredLeft, true);
        return image;
    };

    EXPECT_EQ (korva::test::countDifferentPixels (drawn, expectedWith (font)), 0);
    // Shows that the exact match above depends on the typeface: the same text in another font must
    // differ clearly.
    EXPECT_GT (korva::test::countDifferentPixels (drawn, expectedWith (juce::Font ("DejaVu Sans", 17.0f, juce::Font::plain))), 50);
}

//==============================================================================
TEST (BarButtonEvents, RightClickGoesToTheContextMenuAndTheNextClickWorks)
{
    BarButton button { "A", makeMontserratFont17() };
    button.setBounds (0, 0, 34, 34);
    button.setVisible (true);

    int clicks = 0, menus = 0;
    button.onClick = [&]
    { ++clicks; };
    button.onContextMenu = [&] (const juce::MouseEvent& e)
    {
        ++menus;
        EXPECT_TRUE (e.mods.isRightButtonDown());
    };

    // The menu opens on the press, not on the release. The hover target goes up to 1 as well, but
    // the button must not enter its pressed state.
    button.mouseDown (korva::test::rightButton (button));
    EXPECT_EQ (menus, 1);
    EXPECT_FLOAT_EQ (button.hoverTo, 1.0f);
    EXPECT_FALSE (button.isDown());
    // The release that belongs to the right click is swallowed without a click, and the flag must
    // then be cleared. If it stayed set, the release of the left click below would be lost.
    button.mouseUp (korva::test::rightButton (button));
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (button.swallowNextMouseUp);

    button.mouseDown (korva::test::leftButton (button));
    EXPECT_TRUE (button.isDown());
    button.mouseUp (korva::test::leftButton (button));
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (menus, 1);
}

TEST (BarButtonEvents, RightClickWithoutAHandlerOnlySwallowsItsMouseUp)
{
    BarButton button { "A", makeMontserratFont17() };
    button.setBounds (0, 0, 34, 34);
    button.setVisible (true);
    int clicks = 0;
    button.onClick = [&]
    { ++clicks; };

    // No context menu handler is set, so the press has nothing to call; its release must still not
    // count as a click.
    button.mouseDown (korva::test::rightButton (button));
    button.mouseUp (korva::test::rightButton (button));
    EXPECT_EQ (clicks, 0);

    button.mouseDown (korva::test::leftButton (button));
    button.mouseUp (korva::test::leftButton (button));
    EXPECT_EQ (clicks, 1);
}

TEST (BarButtonEvents, ReturnAndSpaceAreNotConsumed)
{
    BarButton button { "OK", makeMontserratFont17() };
    button.setBounds (0, 0, 60, 34);
    button.setVisible (true);
    int clicks = 0;
    button.onClick = [&]
    { ++clicks; };

    // Returning false lets JUCE offer the key to the parent components. A plain juce::Button would
    // consume Return as a click, which would keep it from a dialog's own key handling.
    for (auto key : { juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::spaceKey),
                      juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress ('a') })
        EXPECT_FALSE (button.keyPressed (key)) << key.getTextDescription();

    EXPECT_EQ (clicks, 0);
}

TEST (BarButtonEvents, HoverFadeStopsAtOnceWithoutAWindow)
{
    // Declared before the button, so it is destroyed after the button whose clock it drives.
    ManualClock clock;
    BarButton button { "A", makeMontserratFont17() };
    clock.drive (button.clock);
    button.setBounds (0, 0, 34, 34);

    button.mouseEnter (korva::test::noButton (button));
    EXPECT_TRUE (button.isTimerRunning());
    EXPECT_EQ (button.getTimerInterval(), BarButton::hoverTimerIntervalMs);

    // After 100 ms a visible button would have reached 100 / 250 = 0.4. This one was never put on
    // screen, so the callback ends the fade and leaves the amount at 0.
    clock.now += 100;
    button.timerCallback();
    EXPECT_FALSE (button.isTimerRunning());
    EXPECT_FALSE (button.hoverAnimating);
    EXPECT_FLOAT_EQ (button.hoverAmount, 0.0f);
}

//==============================================================================
// The hover timer runs only while the button shows, so these cases put it on screen.
class BarButtonHover : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp() also keeps the test body from running.
        if (! korva::test::hasDisplay())
            GTEST_SKIP() << "needs an X display";

        button.setBounds (0, 0, 120, 34);
        // Without a native window isShowing() stays false, and the first timer callback would end
        // every fade.
        button.addToDesktop (0);
        button.setVisible (true);
        ASSERT_TRUE (button.isShowing());
    }

    // The time counts from the start of the test, not from the previous tick. Tests that set the
    // clock pump no messages, so the timer callbacks they see are the ones made here.
    void tickAt (juce::uint32 msAfterStart)
    {
        clock.now = start + msAfterStart;
        button.timerCallback();
    }

    void enter() { button.mouseEnter (korva::test::noButton (button)); }
    void leave() { button.mouseExit (korva::test::noButton (button)); }

    ManualClock clock;
    // Initialised from the clock, which must therefore be declared above it.
    const juce::uint32 start = clock.now;
    BarButton button { "Preset", makeMontserratFont17() };
};

TEST_F (BarButtonHover, EnterAndLeaveQuicklyFadesBackFromThePartialAmountOver250Ms)
{
    // Connected in each test instead of in SetUp(), because the last test needs the button to run
    // on its own clock.
    clock.drive (button.clock);

    enter();
    EXPECT_TRUE (button.hoverAnimating);
    EXPECT_EQ (button.getTimerInterval(), 33);

    // The fade is linear over 250 ms, so 33 ms gives 33 / 250 = 0.132.
    tickAt (33);
    EXPECT_NEAR (button.hoverAmount, 33.0f / 250.0f, 1e-6f);
    tickAt (66);
    EXPECT_NEAR (button.hoverAmount, 66.0f / 250.0f, 1e-6f);

    // The clock moves without a tick, so the amount is still that of 66 ms. The way back starts
    // from that shown amount, 0.264, and not from the 0.36 that 90 ms would give.
    clock.now = start + 90;
    leave();
    EXPECT_NEAR (button.hoverFrom, 66.0f / 250.0f, 1e-6f);
    EXPECT_FLOAT_EQ (button.hoverTo, 0.0f);
    EXPECT_TRUE (button.isTimerRunning());

    // The way back takes the full 250 ms however small the amount is, so half the time leaves half
    // of 0.264, which is 0.132.
    tickAt (90 + 125);
    EXPECT_NEAR (button.hoverAmount, 33.0f / 250.0f, 1e-6f);
    // One millisecond before the end about 0.001 is left, so the timer must still run.
    tickAt (90 + 249);
    EXPECT_GT (button.hoverAmount, 0.0f);
    EXPECT_TRUE (button.isTimerRunning());

    tickAt (90 + 250);
    EXPECT_FLOAT_EQ (button.hoverAmount, 0.0f);
    EXPECT_FALSE (button.hoverAnimating);
    EXPECT_FALSE (button.isTimerRunning());
}

TEST_F (BarButtonHover, MenuHoverLockKeepsTheHoverRaised)
{
    clock.drive (button.clock);
    button.getProperties().set ("menuHoverLock", true);

    enter();
    tickAt (250);
    EXPECT_FLOAT_EQ (button.hoverAmount, 1.0f);

    // With the lock on, leaving sets the target to 1 again instead of 0.
    leave();
    EXPECT_FLOAT_EQ (button.hoverTo, 1.0f);

    // An owner lowering the hover while the lock holds animates to 1 instead.
    button.hoverAmount = 0.4f;
    clock.now = start + 300;
    button.setHoverTarget (0.0f);
    EXPECT_FLOAT_EQ (button.hoverTo, 1.0f);
    // Half way from 0.4 to 1 the amount is 0.4 + 0.6 * 0.5 = 0.7.
    tickAt (300 + 125);
    EXPECT_NEAR (button.hoverAmount, 0.7f, 1e-6f);

    // Once the lock is off, the next leave lowers the hover as usual.
    button.getProperties().set ("menuHoverLock", false);
    leave();
    EXPECT_FLOAT_EQ (button.hoverTo, 0.0f);
}

TEST_F (BarButtonHover, HidingDuringAFadeStopsTheTimerAndKeepsTheAmount)
{
    clock.drive (button.clock);

    enter();
    tickAt (100);
    button.setVisible (false);
    // A tick on a visible button would give 150 / 250 = 0.6. The hidden one stops before updating
    // and keeps the 0.4 from 100 ms.
    tickAt (150);

    EXPECT_FALSE (button.isTimerRunning());
    EXPECT_FALSE (button.hoverAnimating);
    EXPECT_NEAR (button.hoverAmount, 0.4f, 1e-6f);
}

TEST_F (BarButtonHover, TheTimerCarriesTheFadeToItsEnd)
{
    // The manual clock is not connected here, so the real timer and clock must finish the fade.
    // The 3000 ms are only an upper limit for a fade of 250 ms.
    enter();
    ASSERT_TRUE (korva::test::pumpMessagesUntil ([this]
                                                 { return ! button.hoverAnimating; },
                                                 3000));
    EXPECT_FLOAT_EQ (button.hoverAmount, 1.0f);
    EXPECT_FALSE (button.isTimerRunning());
}
