// The input and output fader: its geometry and hit band, the thumb's place and size, the
// hover fade and the caption's hold-and-fade timeline, on a clock the test moves.

#include "ControlsTestSupport.h"
#include "support/TestHelpers.h"

#include "ui/toolkit/Faders.h"
#include "ui/toolkit/Typefaces.h"

using namespace korva::test;

namespace
{
/** The editor's fader: 80 x 298, -30 to +30 dB, on a test clock. */
struct EditorFader
{
    ManualClock time;
    IOVerticalSlider fader { "IN" };

    EditorFader()
    {
        time.attachTo (fader.clock);
        fader.setSize (80, 298);
        fader.setRange (-30.0, 30.0, 0.1);
        fader.setValue (0.0);
        fader.setTextValueSuffix (" dB");
    }

    void press (float y = 150.0f, juce::ModifierKeys mods = leftButton)
    {
        fader.mouseDown (mouseEventAt (fader, { 40.0f, y }, mods, 1, { 40.0f, y }));
    }

    void release (float y = 150.0f)
    {
        fader.mouseUp (mouseEventAt (fader, { 40.0f, y }, juce::ModifierKeys(), 1, { 40.0f, y }));
    }
};

bool isThumbWhite (juce::Colour c)
{
    return c.getAlpha() == 255 && c.getRed() == 255 && c.getGreen() == 255 && c.getBlue() == 255;
}

juce::Rectangle<int> whiteBoundsInRows (const juce::Image& image, int fromRow, int toRow)
{
    juce::Rectangle<int> bounds;
    bool any = false;
    for (int y = fromRow; y < toRow; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (isThumbWhite (image.getPixelAt (x, y)))
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                bounds = any ? bounds.getUnion (pixel) : pixel;
                any = true;
            }
    return bounds;
}
} // namespace

TEST (Fader, EditorFaderGeometryAndHitBand)
{
    EditorFader f;
    const auto geometry = f.fader.getGeometry();

    EXPECT_EQ (geometry.trackBounds(), juce::Rectangle<int> (10, 30, 60, 176)); // track y 30..206
    EXPECT_EQ (geometry.thumbRadius(), 14);
    EXPECT_EQ (geometry.hitBand(), juce::Rectangle<int> (10, 16, 60, 204));

    struct Case
    {
        int x, y;
        bool hit;
    };
    const Case cases[] = {
        { 10, 16, true }, { 69, 219, true }, { 40, 118, true }, { 9, 100, false }, { 70, 100, false }, { 40, 15, false }, { 40, 220, false }, { 40, 260, false }, // the caption does not react
    };
    for (const auto& c : cases)
        EXPECT_EQ (f.fader.hitTest (c.x, c.y), c.hit) << c.x << ", " << c.y;
}

TEST (Fader, ShortFaderHasNoTrackAndOnlyTheThumbBand)
{
    for (auto height : { 60, 40, 0 })
    {
        SCOPED_TRACE (height);
        IOVerticalSlider fader ("OUT");
        fader.setSize (80, height);

        const auto geometry = fader.getGeometry();
        EXPECT_EQ (geometry.top, 0);
        EXPECT_EQ (geometry.trackHeight, 0);
        EXPECT_EQ (geometry.hitBand(), juce::Rectangle<int> (10, -14, 60, 28));

        EXPECT_TRUE (fader.hitTest (40, 0));
        EXPECT_TRUE (fader.hitTest (40, 13));
        EXPECT_TRUE (fader.hitTest (40, -14));
        EXPECT_FALSE (fader.hitTest (40, 14));
    }
}

TEST (Fader, ThumbRunsFromTheTrackBottomToItsTop)
{
    struct Case
    {
        double minimum, maximum, value;
        int centreY;
    };
    const Case cases[] = {
        { -30.0, 30.0, -30.0, 206 },
        { -30.0, 30.0, 0.0, 118 },
        { -30.0, 30.0, 30.0, 30 },
        { 1.0, 1.0, 1.0, 206 }, // an empty range puts the thumb at the bottom
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        IOVerticalSlider fader ("IN");
        fader.setSize (80, 298);
        fader.setRange (c.minimum, c.maximum);
        fader.setValue (c.value, juce::dontSendNotification);

        // The caption sits below y 206; look at the thumb only.
        const auto thumb = whiteBoundsInRows (render (fader), 0, 219);
        EXPECT_NEAR (thumb.toFloat().getCentreX(), 40.0f, 1.0f);
        EXPECT_NEAR (thumb.toFloat().getCentreY(), (float) c.centreY, 1.0f);
        EXPECT_NEAR (thumb.getHeight(), 22, 2); // 24 px, the rim antialiased
    }
}

TEST (Fader, HoverGrowsTheThumbWithASmoothstepFade)
{
    EditorFader f;
    f.fader.mouseEnter (mouseEventAt (f.fader, { 40.0f, 100.0f }, juce::ModifierKeys()));

    f.time.now += 125;
    f.fader.tick (f.time.now);
    EXPECT_NEAR (f.fader.hoverAmount, 0.5f, 1e-5f);

    f.time.now += 125;
    f.fader.tick (f.time.now);
    EXPECT_FLOAT_EQ (f.fader.hoverAmount, 1.0f);

    const auto thumb = whiteBoundsInRows (render (f.fader), 0, 206);
    EXPECT_NEAR (thumb.getHeight(), 30, 2); // 32 px fully hovered
}

TEST (Fader, LeavingMidFadeStartsFromThePartialAmount)
{
    EditorFader f;
    f.fader.mouseEnter (mouseEventAt (f.fader, { 40.0f, 100.0f }, juce::ModifierKeys()));
    const auto entered = f.time.now;

    f.time.now = entered + 50;
    f.fader.tick (f.time.now);
    EXPECT_NEAR (f.fader.hoverAmount, 0.104f, 1e-4f); // smoothstep (0.2)

    // The exit brings the fade up to date first: smoothstep (0.4) = 0.352.
    f.time.now = entered + 100;
    f.fader.mouseExit (mouseEventAt (f.fader, { 40.0f, 300.0f }, juce::ModifierKeys()));
    EXPECT_NEAR (f.fader.hoverAmount, 0.352f, 1e-4f);

    f.fader.tick (entered + 225);
    EXPECT_NEAR (f.fader.hoverAmount, 0.176f, 1e-4f); // half way down from 0.352

    f.fader.tick (entered + 350);
    EXPECT_FLOAT_EQ (f.fader.hoverAmount, 0.0f);
}

TEST (Fader, PressedFaderKeepsItsHoverWhenTheMouseLeaves)
{
    EditorFader f;
    f.press();
    f.fader.tick (f.time.now += 300);
    ASSERT_FLOAT_EQ (f.fader.hoverAmount, 1.0f);

    f.fader.mouseExit (mouseEventAt (f.fader, { 40.0f, 300.0f }));
    f.fader.tick (f.time.now += 300);
    EXPECT_FLOAT_EQ (f.fader.hoverAmount, 1.0f);

    // Released outside (no mouse over it here): the hover goes.
    f.release();
    f.fader.tick (f.time.now += 300);
    EXPECT_FLOAT_EQ (f.fader.hoverAmount, 0.0f);
}

TEST (Fader, DisablingDropsTheHover)
{
    EditorFader f;
    f.fader.mouseEnter (mouseEventAt (f.fader, { 40.0f, 100.0f }, juce::ModifierKeys()));
    f.fader.tick (f.time.now += 300);
    ASSERT_FLOAT_EQ (f.fader.hoverAmount, 1.0f);

    f.fader.setEnabled (false);
    f.fader.tick (f.time.now += 300);
    EXPECT_FLOAT_EQ (f.fader.hoverAmount, 0.0f);

    // A disabled fader does not light up on entry either.
    f.fader.mouseEnter (mouseEventAt (f.fader, { 40.0f, 100.0f }, juce::ModifierKeys()));
    f.fader.tick (f.time.now += 300);
    EXPECT_FLOAT_EQ (f.fader.hoverAmount, 0.0f);
}

TEST (Fader, DragSensitivityFollowsShiftOnEachEvent)
{
    struct Case
    {
        juce::ModifierKeys mods;
        double expected;
    };
    const Case cases[] = {
        { leftButton, 60.0 * 50.0 / 500.0 }, // 500 px for the whole range
        { shiftLeft, 60.0 * 50.0 / 4000.0 }, // 4000 px with Shift
    };

    for (const auto& c : cases)
    {
        EditorFader f;
        f.fader.setRange (-30.0, 30.0); // no snapping to a grid
        f.fader.setValue (0.0);
        f.press (200.0f, c.mods);
        f.fader.mouseDrag (mouseEventAt (f.fader, { 40.0f, 150.0f }, c.mods, 1, { 40.0f, 200.0f }));
        EXPECT_NEAR (f.fader.getValue(), c.expected, 1e-6);
        EXPECT_TRUE (f.fader.showValueText);
    }
}

TEST (Fader, ShiftMidDragMovesOnFromWhereTheValueIs)
{
    // 100 px up from 0 dB reach +12 dB; 10 px more with Shift add 60 * 10 / 4000 dB from
    // there (not a re-scaling of the whole drag, which would drop to +1.65 dB).
    struct Case
    {
        const char* name;
        juce::ModifierKeys pressMods;
        std::vector<std::tuple<juce::ModifierKeys, float, double>> steps; // mods, px up, dB
    };
    const Case cases[] = {
        {
            "Shift pressed mid-drag, then released",
            leftButton,
            {
                { leftButton, 100.0f, 12.0 },
                { shiftLeft, 10.0f, 12.15 },
                { leftButton, 10.0f, 13.35 },
                { leftButton, -20.0f, 10.95 },
            },
        },
        {
            "held at the press, released, pressed again",
            shiftLeft,
            {
                { shiftLeft, 100.0f, 1.5 },
                { leftButton, 10.0f, 2.7 },
                { shiftLeft, -40.0f, 2.1 },
            },
        },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorFader f;
        f.fader.setRange (-30.0, 30.0); // no snapping to a grid
        f.fader.setValue (0.0);
        int dragsStarted = 0, dragsEnded = 0;
        f.fader.onDragStart = [&]
        { ++dragsStarted; };
        f.fader.onDragEnd = [&]
        { ++dragsEnded; };

        float y = 200.0f;
        f.press (y, c.pressMods);
        for (auto [mods, pixelsUp, expected] : c.steps)
        {
            y -= pixelsUp;
            f.fader.mouseDrag (mouseEventAt (f.fader, { 40.0f, y }, mods, 1, { 40.0f, 200.0f }));
            EXPECT_NEAR (f.fader.getValue(), expected, 1e-6) << pixelsUp << " px";
        }
        f.release (y);

        EXPECT_EQ (dragsStarted, 1); // one gesture for the host
        EXPECT_EQ (dragsEnded, 1);
    }
}

TEST (Fader, DisabledFaderIgnoresDragsButShowsItsValue)
{
    EditorFader f;
    f.fader.setEnabled (false);
    f.fader.mouseDrag (mouseEventAt (f.fader, { 40.0f, 50.0f }, leftButton, 1, { 40.0f, 200.0f }));
    EXPECT_DOUBLE_EQ (f.fader.getValue(), 0.0);
    EXPECT_TRUE (f.fader.showValueText);
    EXPECT_EQ (f.fader.valueDisplayState, IOVerticalSlider::touched);
}

TEST (Fader, CaptionHoldsTheValueThenFadesBackToTheName)
{
    EditorFader f;
    f.press();
    EXPECT_TRUE (f.fader.showValueText);
    EXPECT_EQ (f.fader.valueDisplayState, IOVerticalSlider::touched);

    f.time.now = 10000;
    f.release();
    ASSERT_EQ (f.fader.valueDisplayState, IOVerticalSlider::holding);

    struct Step
    {
        juce::uint32 at;
        int state;
        bool showsValue;
        float alpha;
    };
    const Step timeline[] = {
        { 10000, IOVerticalSlider::holding, true, 1.0f },
        { 11499, IOVerticalSlider::holding, true, 1.0f },
        { 11500, IOVerticalSlider::fadingOut, true, 1.0f }, // the hold ends; the fade starts here
        { 11625, IOVerticalSlider::fadingOut, true, 0.5f },
        { 11750, IOVerticalSlider::fadingIn, false, 0.0f }, // value gone; the name fades in
        { 11875, IOVerticalSlider::fadingIn, false, 0.5f },
        { 12000, IOVerticalSlider::idle, false, 1.0f },
        { 15000, IOVerticalSlider::idle, false, 1.0f },
    };

    for (const auto& step : timeline)
    {
        SCOPED_TRACE (step.at);
        f.fader.tick (step.at);
        EXPECT_EQ (f.fader.valueDisplayState, step.state);
        EXPECT_EQ (f.fader.showValueText, step.showsValue);
        EXPECT_NEAR (f.fader.valueTextAlpha, step.alpha, 1e-5f);
    }
}

TEST (Fader, TouchingAgainShowsTheValueAtFullOpacityAtOnce)
{
    // Within the hold, and in the middle of the fade out.
    for (auto touchAgainAt : { 11000u, 11625u })
    {
        SCOPED_TRACE (touchAgainAt);
        EditorFader f;
        f.press();
        f.time.now = 10000;
        f.release();

        for (juce::uint32 t = 10016; t <= touchAgainAt; t += 16)
            f.fader.tick (t);
        f.fader.tick (touchAgainAt);

        f.time.now = touchAgainAt;
        f.press();
        EXPECT_TRUE (f.fader.showValueText);
        EXPECT_FLOAT_EQ (f.fader.valueTextAlpha, 1.0f);

        // Held down for long: the value stays.
        f.fader.tick (touchAgainAt + 5000);
        EXPECT_EQ (f.fader.valueDisplayState, IOVerticalSlider::touched);
        EXPECT_FLOAT_EQ (f.fader.valueTextAlpha, 1.0f);

        // And the next release holds for the full 1.5 s again.
        f.time.now = touchAgainAt + 5000;
        f.release();
        f.fader.tick (touchAgainAt + 6499);
        EXPECT_EQ (f.fader.valueDisplayState, IOVerticalSlider::holding);
    }
}

namespace
{
/** The caption rows of a rendered fader with its thumb at the top, out of the way. */
juce::Image captionOf (IOVerticalSlider& fader)
{
    fader.setValue (fader.getMaximum(), juce::dontSendNotification);
    return render (fader).getClippedImage ({ 0, 200, fader.getWidth(), fader.getHeight() - 200 });
}

juce::Image textAt (const juce::String& text, const juce::Font& font, juce::Rectangle<int> area, int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawText (text, area, juce::Justification::centred, false);
    return image.getClippedImage ({ 0, 200, width, height - 200 });
}
} // namespace

TEST (Fader, CaptionUsesTheEmbeddedTypefaceAndStripsNegativeZero)
{
    EditorFader f;
    const juce::Rectangle<int> captionArea (0, 206, 80, 60);

    // Idle: the name.
    const auto name = captionOf (f.fader);
    EXPECT_EQ (countDifferentPixels (name, textAt ("IN", makeMontserratFont (18.0f), captionArea, 80, 298)), 0);
    EXPECT_GT (countDifferentPixels (name, textAt ("IN", juce::Font (18.0f), captionArea, 80, 298)), 0);

    // Touched: the value, a negative zero shown without its minus.
    f.fader.setRange (-30.0, 0.0, 0.1);
    f.fader.textFromValueFunction = [] (double)
    { return juce::String ("-0.0"); };
    f.press();
    const auto value = captionOf (f.fader);
    EXPECT_EQ (countDifferentPixels (value, textAt ("0.0 dB", makeMontserratFont (18.0f), captionArea, 80, 298)), 0);
    EXPECT_GT (countDifferentPixels (value, textAt ("-0.0 dB", makeMontserratFont (18.0f), captionArea, 80, 298)), 0);
}

//==============================================================================
// Mouse input through a window's peer, as the framework dispatches it: the hit band decides
// what reaches the fader, and whether the mouse is still over it at the release is the
// framework's answer. Needs a window, so an X display.
class FaderOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "needs an X display";

        f.fader.setTopLeftPosition (100, 100);
        f.fader.addToDesktop (0);
        f.fader.setVisible (true);
        ASSERT_TRUE (f.fader.isShowing());
        peer = f.fader.getPeer();
        ASSERT_NE (peer, nullptr);
    }

    void TearDown() override
    {
        if (f.fader.isOnDesktop())
            f.fader.removeFromDesktop();
    }

    /** One pointer event at a point of the fader; events are spaced so that no two
        presses make a double-click. The framework asks X where the pointer is when it
        checks whether the mouse is over a component, so the pointer goes there too. */
    void pointer (juce::Point<float> position, juce::ModifierKeys mods)
    {
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (f.fader.localPointToGlobal (position));
        eventTime += 1000;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, eventTime);
    }

    EditorFader f;
    juce::ComponentPeer* peer = nullptr;
    juce::int64 eventTime = juce::Time::currentTimeMillis();
};

TEST_F (FaderOnScreen, ReleaseWithTheMouseStillOverKeepsTheHover)
{
    pointer ({ 40.0f, 118.0f }, {});
    pointer ({ 40.0f, 118.0f }, leftButton);
    pointer ({ 40.0f, 118.0f }, {});
    f.fader.tick (f.time.now + 300);
    EXPECT_FLOAT_EQ (f.fader.hoverAmount, 1.0f);
    EXPECT_EQ (f.fader.valueDisplayState, IOVerticalSlider::holding);

    // Dragged off the fader and released there: the hover goes.
    f.time.now += 300;
    pointer ({ 40.0f, 118.0f }, leftButton);
    pointer ({ 40.0f, 250.0f }, leftButton);
    pointer ({ 40.0f, 250.0f }, {});
    f.fader.tick (f.time.now + 300);
    EXPECT_FLOAT_EQ (f.fader.hoverAmount, 0.0f);
}

TEST_F (FaderOnScreen, DragMovesTheValueFromWhereItWas)
{
    // Pressed away from the thumb: no jump; 50 px up is a tenth of the 500 px range.
    f.fader.setRange (-30.0, 30.0);
    f.fader.setValue (0.0);
    pointer ({ 40.0f, 190.0f }, {});
    pointer ({ 40.0f, 190.0f }, leftButton);
    EXPECT_DOUBLE_EQ (f.fader.getValue(), 0.0);
    pointer ({ 40.0f, 140.0f }, leftButton);
    pointer ({ 40.0f, 140.0f }, {});
    EXPECT_NEAR (f.fader.getValue(), 6.0, 1e-9);
}

TEST_F (FaderOnScreen, CaptionAreaDoesNotReact)
{
    pointer ({ 40.0f, 250.0f }, {});
    pointer ({ 40.0f, 250.0f }, leftButton);
    pointer ({ 40.0f, 240.0f }, leftButton);
    pointer ({ 40.0f, 240.0f }, {});
    EXPECT_DOUBLE_EQ (f.fader.getValue(), 0.0);
    EXPECT_FALSE (f.fader.showValueText);
    f.fader.tick (f.time.now + 300);
    EXPECT_FLOAT_EQ (f.fader.hoverAmount, 0.0f);
}
