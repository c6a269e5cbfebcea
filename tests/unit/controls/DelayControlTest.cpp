// The phase-delay box: the 0.01 ms grid, drag, wheel, Alt-click and double-click, the
// host gestures around every change, the poll of the parameter and what it paints.

#include "ControlsTestSupport.h"

#include "ui/toolkit/DelayControl.h"
#include "ui/toolkit/Typefaces.h"

#include <cmath>

using namespace korva::test;

namespace
{
/** What the control told the host, in order. */
struct HostLog
{
    // One entry for each callback, such as "begin", "set 0.000" and "end", so a test can compare
    // the whole exchange.
    juce::StringArray events;
    int openGestures = 0;
    int unbalanced = 0; // an end without a begin, or a begin inside a gesture

    // Matching by prefix lets "set" count the writes whatever value follows it.
    int count (const juce::String& prefix) const
    {
        int n = 0;
        for (auto& e : events)
            if (e.startsWith (prefix))
                ++n;
        return n;
    }
};

/** A delay box wired to a plain parameter value, with recording function objects. */
struct DelayBox
{
    // The clock and the callbacks below hold pointers into this fixture, so a DelayBox must not be
    // copied or moved once it is built.
    ManualClock time;
    HostLog log;
    // Stands in for the host's parameter. Tests also assign it directly to act as automation,
    // which leaves no entry in the log.
    float parameterMs = 0.0f;
    std::unique_ptr<MsDelayForPhaseControl> box = std::make_unique<MsDelayForPhaseControl>();

    explicit DelayBox (float startMs = 0.0f) : parameterMs (startMs)
    {
        time.attachTo (box->clock);
        box->setSize (64, 24);
        box->getValueMs = [this]
        { return parameterMs; };
        box->setValueMs = [this] (float ms)
        {
            // Three decimals are one more than the 0.01 ms grid has, so a write off the grid would
            // show up in the log.
            parameterMs = ms;
            log.events.add ("set " + juce::String (ms, 3));
        };
        box->beginGesture = [this]
        {
            // A begin is balanced when no gesture is open, an end when exactly one is. Both check
            // before they change the count, so a nested begin or a stray end is remembered even if
            // the count returns to 0 later.
            if (log.openGestures != 0)
                ++log.unbalanced;
            ++log.openGestures;
            log.events.add ("begin");
        };
        box->endGesture = [this]
        {
            if (log.openGestures != 1)
                ++log.unbalanced;
            --log.openGestures;
            log.events.add ("end");
        };
        box->tick (time.now); // picks up the parameter's value
    }

    ~DelayBox()
    {
        // The control has to go first: deleting it in mid-gesture must still call endGesture,
        // which writes to the log checked below. Checking before the reset would report that
        // gesture as left open.
        box.reset();
        // Whatever happened, every gesture the host saw begin has ended.
        EXPECT_EQ (log.openGestures, 0);
        EXPECT_EQ (log.unbalanced, 0);
    }

    void press (float y, juce::ModifierKeys mods = leftButton)
    {
        box->mouseDown (mouseEventAt (*box, { 30.0f, y }, mods, 1, { 30.0f, y }));
    }

    void dragTo (float y, juce::ModifierKeys mods = leftButton)
    {
        // The event's own press position stays at its default of (0, 0), so the expected values
        // hold only if the control measures the drag from the press it saw itself.
        box->mouseDrag (mouseEventAt (*box, { 30.0f, y }, mods));
    }

    void release (float y)
    {
        box->mouseUp (mouseEventAt (*box, { 30.0f, y }, juce::ModifierKeys()));
    }

    void notch (float deltaY = 0.1f, juce::ModifierKeys mods = {}, bool reversed = false)
    {
        // 40 ms is longer than the 33 ms between polls and much shorter than the 250 ms that end a
        // wheel gesture. A row of notches therefore stays in one gesture, while the tick after
        // each would expose a poll that overwrites the value.
        time.now += 40;
        box->mouseWheelMove (mouseEventAt (*box, { 30.0f, 12.0f }, mods), wheelNotch (deltaY, reversed));
        box->tick (time.now);
    }

    void doubleClick()
    {
        box->mouseDoubleClick (mouseEventAt (*box, { 30.0f, 12.0f }, leftButton, 2));
    }

    float shown() const { return box->getShownValueMs(); }
};
} // namespace

TEST (DelayGrid, QuantiseToHundredthsWithinTheRange)
{
    // Out-of-range input clamps, infinities included, and NaN gives 0. The float 1.005f is really
    // about 1.004999995, so rounding its exact value would give 1.00; the grid has to return 1.01,
    // as a user reading the decimal would expect. The same goes for 1.015f.
    const std::pair<float, float> cases[] = {
        { -1.0f, 0.0f },
        { 0.0f, 0.0f },
        { 0.004f, 0.0f },
        { 0.006f, 0.01f },
        { 1.234f, 1.23f },
        { 1.235f, 1.24f },
        { 1.005f, 1.01f },
        { 1.015f, 1.02f },
        { 5.999f, 6.0f },
        { 6.0f, 6.0f },
        { 7.5f, 6.0f },
        { std::nanf (""), 0.0f },
        { std::numeric_limits<float>::infinity(), 6.0f },
        { -std::numeric_limits<float>::infinity(), 0.0f },
    };

    for (auto [input, expected] : cases)
        EXPECT_FLOAT_EQ (quantiseDelayMs (input), expected) << input;
}

TEST (DelayControl, DragOf750PixelsSpansTheRangeAndClampsBothWays)
{
    DelayBox d;
    // 750 px for 6 ms make 125 px per ms, so the 375 px from 800 up to 425 give 3.0 ms, and the
    // 750 px up to 50 give 6.0 ms.
    d.press (800.0f);
    d.dragTo (425.0f);
    EXPECT_FLOAT_EQ (d.shown(), 3.0f);
    d.dragTo (50.0f);
    EXPECT_FLOAT_EQ (d.shown(), 6.0f);
    EXPECT_FLOAT_EQ (d.parameterMs, 6.0f);

    const auto setsAtTop = d.log.count ("set");
    d.dragTo (-400.0f);
    EXPECT_FLOAT_EQ (d.shown(), 6.0f);
    EXPECT_EQ (d.log.count ("set"), setsAtTop); // nothing more sent at the end stop

    // This is 700 px below the press, far past the lower end, so the value clamps to 0.
    d.dragTo (1500.0f);
    EXPECT_FLOAT_EQ (d.shown(), 0.0f);
    d.release (1500.0f);

    EXPECT_FLOAT_EQ (d.parameterMs, 0.0f);
    // Reaching both end stops does not split the drag: the host sees one gesture, with the begin
    // before the first write and the end after the last.
    EXPECT_EQ (d.log.count ("begin"), 1);
    EXPECT_EQ (d.log.events[0], "begin");
    EXPECT_EQ (d.log.events[d.log.events.size() - 1], "end");
}

TEST (DelayControl, DragStartsFromTheParameterValue)
{
    DelayBox d (2.5f);
    d.parameterMs = 4.0f; // automation moved it since the last poll
    // The press has to read the parameter afresh. 25 px are worth 0.2 ms, so the drag shows 4.2
    // from the current 4.0, but would show 2.7 from the 2.5 last polled.
    d.press (100.0f);
    d.dragTo (75.0f);
    EXPECT_FLOAT_EQ (d.shown(), 4.2f);
    d.release (75.0f);
}

TEST (DelayControl, ShiftIsFixedAtThePress)
{
    struct Case
    {
        juce::ModifierKeys atPress, whileDragging;
        float pixels, expected;
    };
    // With Shift at the press, 600 px move 0.6 ms. If the scale followed the modifiers of the drag
    // event, the first case would give 4.8 ms instead.
    const Case cases[] = {
        { shiftLeft, leftButton, 600.0f, 0.6f }, // 6000 px for the range
        { leftButton, shiftLeft, 75.0f, 0.6f },  // 750 px, Shift pressed later changes nothing
        { shiftLeft, shiftLeft, 6000.0f, 6.0f },
    };

    for (const auto& c : cases)
    {
        DelayBox d;
        d.press (1000.0f, c.atPress);
        d.dragTo (1000.0f - c.pixels, c.whileDragging);
        EXPECT_FLOAT_EQ (d.shown(), c.expected);
        d.release (1000.0f - c.pixels);
    }
}

// At 0 not even an empty gesture may reach the host. This differs from a double-click at 0, which
// does send a begin and an end.
TEST (DelayControl, AltClickResetsInOneGestureAndAtZeroSendsNothing)
{
    {
        DelayBox d;
        d.press (10.0f, altLeft);
        d.release (10.0f);
        EXPECT_TRUE (d.log.events.isEmpty());
        EXPECT_FLOAT_EQ (d.shown(), 0.0f);
    }
    {
        DelayBox d (2.5f);
        d.press (10.0f, altLeft);
        d.release (10.0f);
        EXPECT_EQ (d.log.events, juce::StringArray ({ "begin", "set 0.000", "end" }));
        EXPECT_FLOAT_EQ (d.shown(), 0.0f);
    }
}

TEST (DelayControl, RightClickChangesNothing)
{
    DelayBox d (1.5f);
    d.press (10.0f, rightButton);
    // 510 px up would add 4.08 ms if the right button dragged, so an accidental drag could not
    // pass unnoticed.
    d.dragTo (-500.0f, rightButton);
    d.release (-500.0f);
    EXPECT_TRUE (d.log.events.isEmpty());
    EXPECT_FLOAT_EQ (d.shown(), 1.5f);
    EXPECT_FALSE (d.box->isDragging());
}

TEST (DelayControl, TenNotchesFromOneGiveOnePointOneInOneGesture)
{
    DelayBox d (1.0f);
    for (int i = 0; i < 10; ++i)
        d.notch();

    // A plain notch of 0.1 is one grid step of 0.01 ms, so ten of them lead from 1.00 to 1.10.
    EXPECT_NEAR (d.shown(), 1.10f, 1e-6f);
    EXPECT_NEAR (d.parameterMs, 1.10f, 1e-6f);
    EXPECT_EQ (d.log.count ("begin"), 1);
    EXPECT_EQ (d.log.count ("set"), 10);
    // No end yet: the wheel has no release, so time alone closes this gesture.
    EXPECT_EQ (d.log.count ("end"), 0);

    // The gesture ends once more than 250 ms have passed since the last notch.
    const auto lastNotch = d.time.now;
    d.box->tick (lastNotch + 250);
    EXPECT_TRUE (d.box->isWheelGestureOpen());
    d.box->tick (lastNotch + 251);
    EXPECT_FALSE (d.box->isWheelGestureOpen());
    EXPECT_EQ (d.log.count ("end"), 1);
}

TEST (DelayControl, FineNotchesAccumulateBelowTheGrid)
{
    DelayBox d (1.0f);
    const auto fine = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

    for (int notch = 1; notch <= 15; ++notch)
    {
        d.notch (0.1f, fine);
        // A Shift notch is worth 0.001 ms. The unrounded sum reaches 1.005 at notch 5 and shows
        // 1.01, then 1.015 at notch 15 and shows 1.02. Adding each notch to the shown value would
        // round 1.001 back to 1.00 for ever.
        const auto expected = notch >= 15 ? 1.02f : (notch >= 5 ? 1.01f : 1.0f);
        EXPECT_NEAR (d.shown(), expected, 1e-6f) << "notch " << notch;
    }

    EXPECT_EQ (d.log.count ("set"), 2); // only when the shown value moves
    EXPECT_EQ (d.log.count ("begin"), 1);
    // Past the 250 ms limit, so the gesture ends by its time-out and not through the control's
    // destruction.
    d.box->tick (d.time.now + 300);
}

TEST (DelayControl, WheelDirectionAndEndStops)
{
    struct Case
    {
        float start, deltaY;
        bool reversed;
        float expected;
    };
    // A reversed wheel flips the sign of deltaY, so -0.1 reversed counts up. At 0 and 6 ms a notch
    // outwards leaves the value where it is.
    const Case cases[] = {
        { 1.0f, -0.1f, false, 0.99f },
        { 1.0f, 0.1f, true, 0.99f },
        { 1.0f, -0.1f, true, 1.01f },
        { 0.0f, -0.1f, false, 0.0f },
        { 6.0f, 0.1f, false, 6.0f },
    };

    for (const auto& c : cases)
    {
        DelayBox d (c.start);
        d.notch (c.deltaY, {}, c.reversed);
        EXPECT_NEAR (d.shown(), c.expected, 1e-6f);
        d.box->tick (d.time.now + 300);
    }
}

TEST (DelayControl, WheelIsIgnoredWhileDraggingOrWithoutAWriter)
{
    {
        DelayBox d (1.0f);
        d.press (10.0f);
        d.notch();
        EXPECT_FLOAT_EQ (d.shown(), 1.0f);
        EXPECT_FALSE (d.box->isWheelGestureOpen());
        d.release (10.0f);
    }
    {
        DelayBox d (1.0f);
        // Without a writer there must be no begin either, or the host would see a gesture that can
        // change nothing.
        d.box->setValueMs = nullptr;
        d.notch();
        d.notch (0.0f);
        EXPECT_TRUE (d.log.events.isEmpty());
    }
    {
        DelayBox d (1.0f);
        d.notch (0.0f); // a horizontal scroll
        EXPECT_TRUE (d.log.events.isEmpty());
    }
}

TEST (DelayControl, PressClosesAnOpenWheelGestureBeforeDragging)
{
    DelayBox d (1.0f);
    d.notch();
    // The wheel gesture must end before the drag's begins. In the other order the fixture would
    // count a begin inside an open gesture, though the totals below would still be 2 and 2.
    d.press (10.0f);
    EXPECT_FALSE (d.box->isWheelGestureOpen());
    EXPECT_TRUE (d.box->isDragging());
    d.release (10.0f);
    EXPECT_EQ (d.log.count ("begin"), 2);
    EXPECT_EQ (d.log.count ("end"), 2);
}

TEST (DelayControl, DoubleClickResets)
{
    {
        // Idle: a gesture of its own.
        DelayBox d (2.0f);
        d.doubleClick();
        EXPECT_EQ (d.log.events, juce::StringArray ({ "begin", "set 0.000", "end" }));
    }
    {
        // As the framework delivers it: the second press opens a drag, the double-click
        // joins that gesture and the release ends it.
        DelayBox d (2.0f);
        d.press (10.0f);
        d.doubleClick();
        EXPECT_FLOAT_EQ (d.shown(), 0.0f);
        // One pixel is 0.008 ms, which rounds to 0.01. Had the drag kept its old starting point of
        // 2.0, this would show 2.01.
        d.dragTo (9.0f); // the drag goes on from 0
        EXPECT_NEAR (d.shown(), 0.01f, 1e-6f);
        d.release (9.0f);
        EXPECT_EQ (d.log.count ("begin"), 1);
        EXPECT_EQ (d.log.count ("end"), 1);
    }
    {
        // During a wheel gesture the wheel goes on from 0 as well.
        DelayBox d (2.0f);
        // The notch leaves 2.01 and an open gesture. The reset joins it, hence the single begin,
        // and must clear the wheel's running sum too, or the next notch would jump back to about
        // 2.02.
        d.notch();
        d.doubleClick();
        EXPECT_FLOAT_EQ (d.shown(), 0.0f);
        d.notch();
        EXPECT_NEAR (d.shown(), 0.01f, 1e-6f);
        EXPECT_EQ (d.log.count ("begin"), 1);
        d.box->tick (d.time.now + 300);
    }
    {
        DelayBox d;
        // Already at 0, so the gesture is opened and closed with no write in between.
        d.doubleClick();
        EXPECT_EQ (d.log.events, juce::StringArray ({ "begin", "end" }));
    }
    {
        DelayBox d (2.0f);
        d.box->setValueMs = nullptr;
        d.doubleClick();
        EXPECT_TRUE (d.log.events.isEmpty());
    }
}

TEST (DelayControl, DestroyedMidGestureEndsIt)
{
    {
        DelayBox d (1.0f);
        d.press (10.0f);
        d.dragTo (0.0f);
        // The fixture's destructor deletes the control and checks the balance.
    }
    {
        DelayBox d (1.0f);
        d.notch();
        d.notch();
    }
    {
        DelayBox d (1.0f);
        d.press (10.0f);
        d.box->releaseCallbacks();
        // A second call must find nothing left to end, so the count of ends stays at 1.
        d.box->releaseCallbacks();
        EXPECT_EQ (d.log.count ("end"), 1);
        EXPECT_FALSE (d.box->isDragging());

        // Without callbacks the control reaches the parameter no more.
        d.press (10.0f, altLeft);
        d.doubleClick();
        d.notch();
        // Still the begin of the first press and the end from releaseCallbacks: the Alt-click,
        // double-click and notch added nothing.
        EXPECT_EQ (d.log.events.size(), 2);
    }
}

TEST (DelayControl, PollFollowsTheParameterOnlyWhileIdle)
{
    DelayBox d (1.0f);
    // The fixture's constructor polled at this time, so the 33 ms are counted from here.
    const auto start = d.time.now;

    d.parameterMs = 3.333f;
    d.box->tick (start + 32);
    EXPECT_FLOAT_EQ (d.shown(), 1.0f); // polled at most every 33 ms
    d.box->tick (start + 33);
    EXPECT_FLOAT_EQ (d.shown(), 3.33f);

    d.press (10.0f);
    // A change by the host during the drag must not move the shown value under the user's hand.
    d.parameterMs = 5.0f;
    d.box->tick (start + 200);
    EXPECT_FLOAT_EQ (d.shown(), 3.33f);
    d.release (10.0f);

    // The release wrote the shown value back; a later change shows on the next poll.
    EXPECT_FLOAT_EQ (d.parameterMs, 3.33f);
    d.parameterMs = 0.5f;
    d.box->tick (start + 300);
    EXPECT_FLOAT_EQ (d.shown(), 0.5f);
    // The release writes 3.33 although the pointer never moved, replacing the 5.0 the host had set
    // meanwhile.
    EXPECT_TRUE (d.log.events.contains ("set 3.330"));
}

TEST (DelayControl, HoverFadeRestartsFromTheCurrentShade)
{
    DelayBox d;
    const auto start = d.time.now;
    d.box->mouseEnter (mouseEventAt (*d.box, { 5.0f, 5.0f }, {}));
    d.box->tick (start + 125);
    EXPECT_NEAR (d.box->getHoverAmount(), 0.5f, 1e-5f);

    // The exit takes the start of its fade from the clock, so the clock has to move before the
    // event. From 0.5 the way down again takes 250 ms: 0.25 after 125 ms and 0 after 250.
    d.time.now = start + 125;
    d.box->mouseExit (mouseEventAt (*d.box, { 5.0f, 50.0f }, {}));
    d.box->tick (start + 250);
    EXPECT_NEAR (d.box->getHoverAmount(), 0.25f, 1e-5f);
    d.box->tick (start + 375);
    EXPECT_FLOAT_EQ (d.box->getHoverAmount(), 0.0f);
}

TEST (DelayControl, HitsOnlyInsideItsBounds)
{
    DelayBox d;
    // The corner pixel reacts although the painted corners are round. Width and height are
    // exclusive, so (63, 23) is the last pixel inside.
    EXPECT_TRUE (d.box->hitTest (0, 0));
    EXPECT_TRUE (d.box->hitTest (63, 23));
    EXPECT_FALSE (d.box->hitTest (64, 10));
    EXPECT_FALSE (d.box->hitTest (10, 24));
    EXPECT_FALSE (d.box->hitTest (-1, 10));
    EXPECT_FALSE (d.box->getWantsKeyboardFocus());
    EXPECT_FALSE (d.box->getMouseClickGrabsKeyboardFocus());
}

namespace
{
// Draws the reference with the same framework calls the comparison expects from the control. The
// size must match the 64 x 24 of DelayBox, and the radius of 12 is half the height, which makes
// the ends semicircles.
juce::Image expectedBox (juce::Colour background, juce::Colour text, const juce::String& label, const juce::Font& font)
{
    juce::Image image (juce::Image::ARGB, 64, 24, true);
    juce::Graphics g (image);
    g.setColour (background);
    g.fillRoundedRectangle (0.0f, 0.0f, 64.0f, 24.0f, 12.0f);
    g.setColour (text);
    g.setFont (font);
    g.drawText (label, 0, 0, 64, 24, juce::Justification::centred, false);
    return image;
}
} // namespace

TEST (DelayControl, PaintsValueTextOnStateColours)
{
    const auto font = makeMontserratFont (15.0f);
    const juce::Colour zero (0xFF2D2D2D), zeroHover (0xFF4C4C4C), active (0xFFE6E7E8);

    {
        DelayBox d;
        EXPECT_EQ (countDifferentPixels (render (*d.box), expectedBox (zero, juce::Colours::white, "0.00ms", font)), 0);
        // Proves that the check above can tell typefaces apart: the default font at the same size
        // must give a different picture.
        EXPECT_GT (countDifferentPixels (render (*d.box), expectedBox (zero, juce::Colours::white, "0.00ms", juce::Font (15.0f))), 0);

        d.box->mouseEnter (mouseEventAt (*d.box, { 5.0f, 5.0f }, {}));
        // 300 ms exceed the 250 ms fade, so the hover colour is fully reached and can be compared
        // exactly.
        d.box->tick (d.time.now + 300);
        EXPECT_EQ (countDifferentPixels (render (*d.box), expectedBox (zeroHover, juce::Colours::white, "0.00ms", font)), 0);
    }
    {
        DelayBox d (1.25f);
        EXPECT_EQ (countDifferentPixels (render (*d.box), expectedBox (active, juce::Colours::black, "1.25ms", font)), 0);

        d.box->mouseEnter (mouseEventAt (*d.box, { 5.0f, 5.0f }, {}));
        d.box->tick (d.time.now + 300);
        EXPECT_EQ (countDifferentPixels (render (*d.box), expectedBox (juce::Colours::white, juce::Colours::black, "1.25ms", font)), 0);

        // While dragging: dark background, white text, whatever the value.
        d.press (10.0f);
        EXPECT_EQ (countDifferentPixels (render (*d.box), expectedBox (zeroHover, juce::Colours::white, "1.25ms", font)), 0);
        d.release (10.0f);
    }
}
