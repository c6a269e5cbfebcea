// The editor's looks drawn into images: the main knob's pointer picture, the vector small
// knob, the hit area's shade, the frameless call-out and the fader's metrics.

#include "ControlsTestSupport.h"

#include "ui/toolkit/Faders.h"
#include "ui/toolkit/LookAndFeels.h"
#include "ui/toolkit/Overlays.h"

#include <cmath>

using namespace korva::test;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// One call of the rotary drawing, filled by position in the tests, so reordering the members
// changes what the short lists mean. The default angles make a full turn from straight up, and
// position 0 therefore points the knob upwards.
struct KnobDrawing
{
    juce::String knobImage; // the "knob_image" property, or void for none
    // False leaves the property off the slider altogether, which is a different case from setting
    // it to an empty string.
    bool setProperty = true;
    int width = 128, height = 128;
    float sliderPos = 0.0f;
    float startAngle = 0.0f, endAngle = 2.0f * pi;
};

// Calls the look's drawing method directly on a slider that is never shown or given the look, so
// the angles and position come from the arguments alone and not from the slider's own range or
// value.
juce::Image drawKnob (juce::LookAndFeel& look, const KnobDrawing& drawing)
{
    juce::Slider slider;
    slider.setSize (drawing.width, drawing.height);
    if (drawing.setProperty)
        slider.getProperties().set ("knob_image", drawing.knobImage);

    // The last argument clears the image to transparent, so alpha in the result tells what the
    // look has drawn.
    juce::Image image (juce::Image::ARGB, drawing.width, drawing.height, true);
    juce::Graphics g (image);
    look.drawRotarySlider (g, 0, 0, drawing.width, drawing.height, drawing.sliderPos,
                           drawing.startAngle, drawing.endAngle, slider);
    return image;
}

// The red limit is what tells the pointer from a white or grey knob: 0xFFE6E7E8 passes on green
// and blue but fails on red 0xE6. The alpha limit drops the faint rim of antialiased edges.
bool isPointerCyan (juce::Colour c)
{
    return c.getAlpha() > 128 && c.getRed() < 0x90 && c.getGreen() > 0xB0 && c.getBlue() > 0xB0;
}

// The limit sits below 255 so that pixels of a nearly solid picture still count after scaling.
bool isOpaque (juce::Colour c)
{
    return c.getAlpha() > 200;
}

/** The mean position of the pixels that match, or nothing when none do. */
std::optional<juce::Point<float>> centroidOf (const juce::Image& image, std::function<bool (juce::Colour)> match)
{
    juce::Point<float> sum;
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (match (image.getPixelAt (x, y)))
            {
                // Half a pixel is added to measure from pixel centres: a mark covering columns 39
                // and 40 averages to 40.0, the true middle of an 80 px wide image, and not to
                // 39.5.
                sum += { (float) x + 0.5f, (float) y + 0.5f };
                ++count;
            }
    if (count == 0)
        return std::nullopt;
    return sum / (float) count;
}

// The smallest rectangle around the matching pixels, or an empty one when none match.
juce::Rectangle<int> boundsOf (const juce::Image& image, std::function<bool (juce::Colour)> match)
{
    juce::Rectangle<int> bounds;
    bool any = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (match (image.getPixelAt (x, y)))
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                // The first match starts the rectangle and later ones grow it.
                bounds = any ? bounds.getUnion (pixel) : pixel;
                any = true;
            }
    return bounds;
}
} // namespace

//==============================================================================
TEST (BraxKnob, KnobImagePropertyChoosesThePicture)
{
    BraxLookAndFeel look;
    ASSERT_TRUE (look.odKnobImage.isValid());
    ASSERT_TRUE (look.whiteKnobImage.isValid());
    // The two sizes also tell the pictures apart, and the pointer test below relies on 121 for its
    // scale.
    EXPECT_EQ (look.odKnobImage.getWidth(), 121);
    EXPECT_EQ (look.whiteKnobImage.getWidth(), 128);

    struct Case
    {
        const char* value;
        bool setProperty;
        bool expectWhite;
    };
    // White is chosen by the exact string alone. Another letter case, a trailing space, an empty
    // value, an unknown name and no property at all lead to the OD picture.
    const Case cases[] = {
        { "pedals_white", true, true },
        { "", true, false },
        { "od", true, false },
        { "PEDALS_WHITE", true, false },
        { "pedals_white ", true, false },
        { "", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("knob_image = '") + c.value + "'" + (c.setProperty ? "" : " (unset)"));
        // The remaining defaults draw at 128 x 128 with the pointer straight up. At a scale of 128
        // / 121 the mark sits about 38 px above the centre, well away from the pixel (64, 64)
        // sampled next.
        const auto image = drawKnob (look, { c.value, c.setProperty });

        // The white picture is an opaque disc; the OD picture is only a pointer mark.
        EXPECT_EQ (isOpaque (image.getPixelAt (64, 64)), c.expectWhite);
        // Both checks run in each case with opposite expectations, so a picture drawn on top of
        // the other would fail as well as the wrong picture.
        EXPECT_EQ (countPixels (image, isPointerCyan) > 20, ! c.expectWhite);
    }
}

TEST (BraxKnob, PointerMarkCirclesTheKnobCentre)
{
    BraxLookAndFeel look;

    // The framework's default sweep, as the editor's main knobs keep it.
    const auto start = 1.2f * pi, end = 2.8f * pi;

    // With this sweep 0.5 is 2.0 pi, straight up, while 0 and 1 are 1.2 pi and 2.8 pi, the lower
    // left and the lower right.
    for (auto pos : { 0.0f, 0.25f, 0.5f, 0.8f, 1.0f })
    {
        SCOPED_TRACE (pos);
        const auto image = drawKnob (look, { "", true, 80, 80, pos, start, end });
        const auto mark = centroidOf (image, isPointerCyan);
        ASSERT_TRUE (mark.has_value());

        // Measured from the middle of the 80 x 80 area, with y growing downwards.
        const auto offset = *mark - juce::Point<float> (40.0f, 40.0f);
        // For example 0.25 gives 1.2 pi + 0.25 * 1.6 pi = 1.6 pi, or 288 degrees, which is left
        // and a little up: an offset near (-22.6, -7.4) at 23.8 px.
        const auto expectedAngle = start + pos * (end - start); // clockwise from straight up

        // About 36 px from the picture's centre, scaled by 80 / 121.
        EXPECT_NEAR (offset.getDistanceFromOrigin(), 36.0f * 80.0f / 121.0f, 2.5f);
        // The expected point uses the measured distance, so these two lines test the direction
        // alone and a radius error shows up only in the check above.
        EXPECT_NEAR (offset.x, std::sin (expectedAngle) * offset.getDistanceFromOrigin(), 1.5f);
        // The minus turns the upward cosine into image coordinates.
        EXPECT_NEAR (offset.y, -std::cos (expectedAngle) * offset.getDistanceFromOrigin(), 1.5f);
    }
}

TEST (BraxKnob, UndecodableImageFallsBackToTheFrameworkDrawing)
{
    juce::LookAndFeel_V4 framework;
    // Unequal sides and a position off the middle make a fallback that mixes up width and height,
    // or drops the angles, differ from the framework's picture.
    KnobDrawing drawing { "", true, 90, 70, 0.3f, 1.2f * pi, 2.8f * pi };
    const auto expected = drawKnob (framework, drawing);
    // Two blank images would also compare equal, so the reference has to hold a real drawing
    // first.
    ASSERT_GT (countPixels (expected, isOpaque), 100);

    BraxLookAndFeel look;
    // A null image is what a failed decode leaves behind.
    look.odKnobImage = {};
    EXPECT_EQ (countDifferentPixels (drawKnob (look, drawing), expected), 0);

    // The white picture missing as well: the white request lands on the same fallback.
    look.whiteKnobImage = {};
    drawing.knobImage = "pedals_white";
    EXPECT_EQ (countDifferentPixels (drawKnob (look, drawing), expected), 0);
}

// Together with the test above this fixes the order of fallbacks: white picture, then OD picture,
// then the framework's drawing.
TEST (BraxKnob, WhiteRequestWithoutWhitePictureShowsTheOdPicture)
{
    BraxLookAndFeel look;
    // Drawn while both pictures are still present, as the reference for the request made after the
    // white one is gone.
    const auto od = drawKnob (look, { "" });

    look.whiteKnobImage = {};
    EXPECT_EQ (countDifferentPixels (drawKnob (look, { "pedals_white" }), od), 0);
}

TEST (BraxKnob, NonSquareAreaFitsTheShorterSideCentred)
{
    BraxLookAndFeel look;

    struct Case
    {
        int width, height;
        juce::Rectangle<int> square;
    };
    // The square has the shorter side and is centred along the longer one: for 200 x 100 the
    // margin is (200 - 100) / 2 = 50 on the left.
    const Case cases[] = {
        { 200, 100, { 50, 0, 100, 100 } },
        { 100, 200, { 0, 50, 100, 100 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        const auto image = drawKnob (look, { "pedals_white", true, c.width, c.height });
        const auto disc = boundsOf (image, isOpaque);

        // Containment sets the upper limit of 100 px and the two size checks the lower one of 90,
        // so both a stretched and a shrunken disc fail.
        EXPECT_TRUE (c.square.contains (disc)) << disc.toString();
        // The white disc nearly fills its picture: drawn at the shorter side's size.
        EXPECT_GE (disc.getWidth(), 90);
        EXPECT_GE (disc.getHeight(), 90);
        EXPECT_NEAR (disc.toFloat().getCentreX(), c.square.toFloat().getCentreX(), 1.0f);
        EXPECT_NEAR (disc.toFloat().getCentreY(), c.square.toFloat().getCentreY(), 1.0f);
    }
}

//==============================================================================
TEST (WhiteSmallKnob, DotSitsAboveTheCentreAtMidRangeForAnySweep)
{
    auto& look = getWhiteSmallKnobLookAndFeel();
    // The accessor hands out one shared object, so a change made to it here would reach other
    // tests.
    EXPECT_EQ (&look, &getWhiteSmallKnobLookAndFeel());

    const juce::Colour disc (0xFFE6E7E8), dot (0xFF2D2D2D);
    // The middles of these sweeps are 2 pi, pi, -0.5, 0.6 and 4.75. Drawing the dot at the raw
    // angle would put it on top only for the first one, so the rest prove that the look measures
    // from the middle of the sweep.
    const std::pair<float, float> sweeps[] = {
        { 1.2f * pi, 2.8f * pi },
        { 0.0f, 2.0f * pi },
        { -2.0f, 1.0f },
        { 0.3f, 0.9f },
        { 2.5f, 7.0f },
    };

    for (auto [start, end] : sweeps)
    {
        SCOPED_TRACE (juce::String (start) + " .. " + juce::String (end));
        const auto image = drawKnob (look, { "", false, 80, 80, 0.5f, start, end });

        // r = 40: the dot's centre is 25 px above the centre, its radius 5.
        EXPECT_TRUE (nearlySameColour (image.getPixelAt (40, 15), dot));
        // The dot covers rows 10 to 20. Rows 12 and 17 lie inside it, while 8 and 22 just outside
        // must show the disc, which pins the radius from both sides.
        EXPECT_TRUE (nearlySameColour (image.getPixelAt (40, 12), dot));
        EXPECT_TRUE (nearlySameColour (image.getPixelAt (40, 17), dot));
        EXPECT_TRUE (nearlySameColour (image.getPixelAt (40, 8), disc));
        EXPECT_TRUE (nearlySameColour (image.getPixelAt (40, 22), disc));
        // Row 65 is 25 px below the centre, where the raw middle angle pi of the second sweep
        // would have put the dot.
        EXPECT_TRUE (nearlySameColour (image.getPixelAt (40, 65), disc));
        EXPECT_TRUE (nearlySameColour (image.getPixelAt (40, 40), disc));

        // The wider tolerance takes in some of the dot's softened edge. Disc and dot are 185 apart
        // in red, so the disc stays out of the mean.
        const auto dotCentre = centroidOf (image, [&] (juce::Colour c)
                                           { return nearlySameColour (c, dot, 40); });
        ASSERT_TRUE (dotCentre.has_value());
        EXPECT_NEAR (dotCentre->x, 40.0f, 0.3f);
        EXPECT_NEAR (dotCentre->y, 15.0f, 0.3f);
    }
}

// A 60 px disc in a 120 px wide area starts at (120 - 60) / 2 = 30 and ends before column 90.
TEST (WhiteSmallKnob, DiscFitsTheShorterSideWithNoOutline)
{
    const auto image = drawKnob (getWhiteSmallKnobLookAndFeel(), { "", false, 120, 60, 0.0f, 1.2f * pi, 2.8f * pi });
    // Counting even the faintest pixel means that an outline or a shadow around the disc would
    // widen these bounds.
    const auto drawn = boundsOf (image, [] (juce::Colour c)
                                 { return c.getAlpha() > 0; });

    EXPECT_EQ (drawn, juce::Rectangle<int> (30, 0, 60, 60));
    EXPECT_EQ (image.getPixelAt (29, 30).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (90, 30).getAlpha(), 0);

    // At the start of the default sweep the dot points down and to the left.
    const auto dotCentre = centroidOf (image, [] (juce::Colour c)
                                       { return nearlySameColour (c, juce::Colour (0xFF2D2D2D), 40); });
    ASSERT_TRUE (dotCentre.has_value());
    // The start angle is 216 degrees clockwise from the top, so the dot lies left of x = 60 and
    // below y = 30, the disc's centre.
    EXPECT_LT (dotCentre->x, 60.0f);
    EXPECT_GT (dotCentre->y, 30.0f);
}

//==============================================================================
namespace
{
// Gives the button the look and a fixed 128 x 64 size for one rendering, which is why the tests
// sample the centre at (64, 32). The look is detached again so that the button keeps no pointer to
// it after the call.
juce::Image paintWith (juce::Button& button, ZovrinHitboxLNF& look)
{
    button.setLookAndFeel (&look);
    button.setBounds (0, 0, 128, 64);
    const auto image = render (button);
    button.setLookAndFeel (nullptr);
    return image;
}
} // namespace

TEST (HitboxLook, PanelToggleShadeFollowsItsFade)
{
    ZovrinHitboxLNF look;
    ZovrinPanelToggleHitboxButton button;
    button.setButtonText ("never drawn");

    struct Case
    {
        float fade;
        int expectedAlpha; // -1: nothing drawn at all
    };
    // The alpha is the fade times 204, so 0.5 gives 102, and 1.5 would give 306 but stops at 255.
    // Drawing starts just above 0.001, and at 0.0011 the product 0.22 rounds to an alpha of 0.
    const Case cases[] = {
        { 0.0f, -1 },
        { 0.001f, -1 },
        { 0.0011f, 0 },
        { 0.5f, 102 },
        { 1.0f, 204 },
        { 1.5f, 255 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fade);
        // Written straight into the button, so this test needs neither a clock nor mouse events.
        button.hoverAmount = c.fade;
        // Hover and press flags do not matter to a button that fades its own shade.
        button.setState (juce::Button::buttonOver);
        const auto image = paintWith (button, look);

        if (c.expectedAlpha < 0)
        {
            EXPECT_EQ (countPixels (image, [] (juce::Colour p)
                                    { return p.getAlpha() != 0; }),
                       0);
            continue;
        }

        const auto centre = image.getPixelAt (64, 32);
        EXPECT_NEAR (centre.getAlpha(), c.expectedAlpha, 1);
        if (c.expectedAlpha > 0)
        {
            // Alpha is forced to full to compare the colour alone. The tolerance covers the
            // rounding of colours stored multiplied by a low alpha, and at alpha 0 there is no
            // colour left to compare.
            EXPECT_TRUE (nearlySameColour (centre.withAlpha ((juce::uint8) 255), juce::Colour (0xFF1C1C1C), 3));
        }

        // Rounded with corner 12: the very corner stays clear, the edge midpoints are shaded.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (127, 63).getAlpha(), 0);
        EXPECT_NEAR (image.getPixelAt (0, 32).getAlpha(), c.expectedAlpha, 2);
    }
}

TEST (HitboxLook, FullShadeIsCC1C1C1C)
{
    ZovrinHitboxLNF look;
    ZovrinPanelToggleHitboxButton button;
    button.hoverAmount = 1.0f;
    const auto centre = paintWith (button, look).getPixelAt (64, 32);
    EXPECT_TRUE (nearlySameColour (centre, juce::Colour (0xCC1C1C1C), 1)) << centre.toDisplayString (true);
}

TEST (HitboxLook, ShadeFollowsTheHitAreasHoverFade)
{
    ZovrinHitboxLNF look;
    ZovrinPanelToggleHitboxButton hitbox;
    ManualClock time;
    // Attached before the mouse enters, so that the start of the fade is taken from the test's
    // time.
    time.attachTo (hitbox.clock);
    hitbox.setBounds (0, 0, 128, 64);
    hitbox.setLookAndFeel (&look);

    // At the moment of entering no time has passed, so the shade is still at 0.
    hitbox.mouseEnter (mouseEventAt (hitbox, { 60.0f, 30.0f }, {}));
    EXPECT_EQ (render (hitbox).getPixelAt (64, 32).getAlpha(), 0);

    hitbox.tick (time.now + 125); // half way: smoothstep 0.5
    EXPECT_NEAR (render (hitbox).getPixelAt (64, 32).getAlpha(), 102, 1);

    hitbox.tick (time.now + 250);
    EXPECT_NEAR (render (hitbox).getPixelAt (64, 32).getAlpha(), 204, 1);

    // Leaving: the shade fades out even though the button is no longer hovered.
    time.now += 250;
    // The point lies below the 64 px high button. The clock was moved on by 250 first to match the
    // last tick, so the fade out counts from there and is half done 125 later.
    hitbox.mouseExit (mouseEventAt (hitbox, { 60.0f, 90.0f }, {}));
    hitbox.tick (time.now + 125);
    EXPECT_NEAR (render (hitbox).getPixelAt (64, 32).getAlpha(), 102, 1);
    hitbox.tick (time.now + 250);
    EXPECT_EQ (countPixels (render (hitbox), [] (juce::Colour p)
                            { return p.getAlpha() != 0; }),
               0);

    // The look is a local of this test and must not stay attached to a component when it is
    // destroyed.
    hitbox.setLookAndFeel (nullptr);
}

TEST (HitboxLook, PlainButtonIsShadedOnlyWhileHoveredOrDown)
{
    ZovrinHitboxLNF look;
    juce::TextButton button ("text is never drawn");
    // Red is there to be noticed: the shade's own red is 0x1C, so the last check, which counts
    // pixels with red above 0x40, catches this background if it is painted.
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::red);

    // This button has no fade of its own, so here the look goes by the hover and press state.
    const std::pair<juce::Button::ButtonState, bool> cases[] = {
        { juce::Button::buttonNormal, false },
        { juce::Button::buttonOver, true },
        { juce::Button::buttonDown, true },
    };

    for (auto [state, shaded] : cases)
    {
        SCOPED_TRACE ((int) state);
        button.setState (state);
        const auto image = paintWith (button, look);

        if (shaded)
            EXPECT_TRUE (nearlySameColour (image.getPixelAt (64, 32), juce::Colour (0xCC1C1C1C), 1));
        else
            EXPECT_EQ (countPixels (image, [] (juce::Colour p)
                                    { return p.getAlpha() != 0; }),
                       0);

        // Neither the background colour nor any text shows.
        EXPECT_EQ (countPixels (image, [] (juce::Colour p)
                                { return p.getAlpha() != 0 && p.getRed() > 0x40; }),
                   0);
    }
}

//==============================================================================
TEST (CalloutLook, DrawsNoFrameAndLeavesTheWholeBoxToTheContent)
{
    auto look = getSharedCalloutLookAndFeel();
    ASSERT_NE (look, nullptr);

    juce::Component parent;
    parent.setSize (400, 400);

    juce::Component content;
    content.setSize (120, 80);

    juce::CallOutBox box (content, { 100, 10, 50, 1 }, &parent);
    box.setLookAndFeel (look.get());
    // The call-out box keeps a margin of the border or the arrow size, whichever is larger, so
    // both must be 0 for the content to fill it.
    box.setArrowSize (0.0f);
    // The constructor already placed the box with the default look and arrow, so its size is
    // worked out again after both have changed.
    box.updatePosition ({ 100, 10, 50, 1 }, parent.getLocalBounds());

    EXPECT_EQ (content.getBounds(), box.getLocalBounds());
    EXPECT_EQ (look->getCallOutBoxBorderSize (box), 0);

    // The content is a bare component that paints nothing, which means that ink found here could
    // only come from the box's frame or shadow.
    const auto image = render (box);
    EXPECT_EQ (countPixels (image, [] (juce::Colour p)
                            { return p.getAlpha() != 0; }),
               0);

    box.setLookAndFeel (nullptr);
}

TEST (CalloutLook, SharedWhileHeldAndMadeAnewAfterTheLastHolderGoes)
{
    auto first = getSharedCalloutLookAndFeel();
    auto second = getSharedCalloutLookAndFeel();
    EXPECT_EQ (first, second);

    // The weak pointer observes the look without keeping it alive.
    std::weak_ptr<TransparentCalloutLookAndFeel> watch = first;
    first.reset();
    EXPECT_FALSE (watch.expired());
    // The look goes with its last outside holder, which shows that the accessor keeps no owning
    // reference itself.
    second.reset();
    EXPECT_TRUE (watch.expired());

    auto third = getSharedCalloutLookAndFeel();
    ASSERT_NE (third, nullptr);

    // Fonts map onto the embedded faces through the shared base.
    EXPECT_EQ (third->getTypefaceForFont (juce::Font ("Montserrat", 12.0f, juce::Font::bold)), getMontserratBoldTypeface());
}

//==============================================================================
TEST (FaderLook, LayoutAndThumbRadiusFollowTheHeight)
{
    // The expected numbers for one fader size and thumb size.
    struct Case
    {
        int width, height, thumbSize;
        juce::Rectangle<int> sliderBounds;
        int thumbRadius;
    };
    // The rows follow a pattern. The radius is 2 plus three quarters of the thumb size, so 16
    // gives 14 and 24 gives 20, and the top margin is 16 more. The column starts below a deduction
    // of 60 px of height, so 61 leaves 1 px, all of it margin. It stays 60 px wide and centred,
    // hence x = -10 in a 40 px fader.
    const Case cases[] = {
        { 80, 0, 16, { 10, 0, 60, 0 }, 14 },
        { 80, 60, 16, { 10, 0, 60, 0 }, 14 },
        { 80, 61, 16, { 10, 1, 60, 0 }, 14 },
        { 80, 298, 16, { 10, 30, 60, 176 }, 14 },
        { 80, 100, 16, { 10, 30, 60, 0 }, 14 },   // 40 px: all top margin, no track left
        { 81, 298, 16, { 10, 30, 60, 176 }, 14 }, // the column's x rounds toward zero
        { 40, 298, 16, { -10, 30, 60, 176 }, 14 },
        { 80, 298, 24, { 10, 36, 60, 162 }, 20 },
        { 80, 298, 0, { 10, 18, 60, 202 }, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + ", thumb " + juce::String (c.thumbSize));
        IOVerticalSlider fader ("IN");
        fader.thumbSize = c.thumbSize;
        fader.setSize (c.width, c.height);

        IOVerticalSlider::IoInteractionLnf look;
        const auto layout = look.getSliderLayout (fader);
        EXPECT_EQ (layout.sliderBounds, c.sliderBounds);
        EXPECT_TRUE (layout.textBoxBounds.isEmpty());
        EXPECT_EQ (look.getSliderThumbRadius (fader), c.thumbRadius);
    }
}

TEST (FaderLook, OtherSlidersKeepTheFrameworkThumbAndTheirWholeBounds)
{
    IOVerticalSlider::IoInteractionLnf look;

    struct Case
    {
        juce::Slider::SliderStyle style;
        int width, height, thumbRadius;
    };
    // The framework's radius is half the slider's thickness, capped at 12: 20 px gives 10, while
    // 40 px would give 20 and is cut to 12.
    const Case cases[] = {
        { juce::Slider::LinearHorizontal, 200, 20, 10 },
        { juce::Slider::LinearHorizontal, 200, 40, 12 },
        { juce::Slider::LinearVertical, 16, 200, 8 },
        { juce::Slider::LinearVertical, 30, 200, 12 },
    };

    for (const auto& c : cases)
    {
        // A text box below is asked for on purpose, as the look must reserve no room for it.
        juce::Slider slider (c.style, juce::Slider::TextBoxBelow);
        slider.setSize (c.width, c.height);
        EXPECT_EQ (look.getSliderThumbRadius (slider), c.thumbRadius);

        const auto layout = look.getSliderLayout (slider);
        EXPECT_EQ (layout.sliderBounds, slider.getLocalBounds());
        EXPECT_TRUE (layout.textBoxBounds.isEmpty());
    }
}
