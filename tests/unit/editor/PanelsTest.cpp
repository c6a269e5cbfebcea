/*
 * Drives the editor's panels, tuning knobs, mix caption and slot highlight, and checks what they
 * show and what they write to the processor. The fixture opens the editor and gives it a clock
 * that stands still until a test moves it, so the length of a fade and the age of a click are
 * exact numbers. A close caused by an outside click travels as a posted message, so a test has to
 * pump or flush the queue before it can judge the outcome. Tests of fades need a real window: they
 * ask for a display, show the editor, then move the clock and tick to advance the fade.
 */
#include "EditorParts.h"
#include "EditorTestSupport.h"
#include "support/CaseNames.h"

#include "ui/dialogs/DialogFactory.h"
#include "unit/toolkit/SyntheticInput.h"

#include <cmath>
#include <limits>

using namespace korva::editortest;
using namespace korva::editorparts;
using korva::test::pumpMessagesFor;
using korva::test::pumpMessagesUntil;

namespace
{
namespace commands = korva::commands;

// NaN is unequal to itself, so a check on this value needs std::isnan rather than ==.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

/** The editor with its panel clock driven by hand. */
class PanelsFixture : public EditorFixture
{
protected:
    // The editor reads this through the fixture, so a step of clock.now takes effect at its next
    // reading with no further call.
    korva::test::ManualClock clock;

    // Tests here open the editor through this and not through openEditor() directly; otherwise the
    // clock would stay unconnected and moving clock.now would do nothing.
    KorvaAudioProcessorEditor& open()
    {
        auto& e = openEditor();
        e.useClock ([this]
                    { return clock.now; });
        return e;
    }

    /** A left click on the editor at a point of its own. */
    juce::MouseEvent clickAt (juce::Point<int> p)
    {
        // The event is made relative to the editor, so p has to be in the editor's coordinates.
        // background() is already in them and inside() converts to them.
        return korva::test::makeMouseEvent (*editor, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                            p.toFloat());
    }

    juce::Point<int> background() const { return { 256, 500 }; } // below every panel

    // Takes the centre from the bounds, which JUCE gives in the parent's coordinates, and so
    // converts from the parent. A component at (20, 30) sized 100 by 40 has its centre at (70, 50)
    // there; converting that point from c itself would add the offset a second time.
    juce::Point<int> inside (juce::Component& c) const
    {
        return editor->getLocalPoint (c.getParentComponent(), c.getBounds().getCentre());
    }
};

//==============================================================================
// Outside clicks.

TEST_F (PanelsFixture, ABackgroundClickClosesTheInformationPanelOnALaterMessage)
{
    auto& e = open();
    e.toggleInfoPanel();
    ASSERT_TRUE (infoPanel (e).isVisible());
    ASSERT_TRUE (e.isInfoPanelOpen());

    e.mouseDown (clickAt (background()));
    EXPECT_TRUE (infoPanel (e).isVisible()); // posted, not at once

    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return ! infoPanel (e).isVisible(); }));
    EXPECT_FALSE (e.isInfoPanelOpen()); // the desktop listener is gone
}

// One press that has to leave the information panel open. With openDialogs above 0 the press goes
// to the background and onHitbox is not read.
struct ClickCase
{
    const char* name;
    bool onHitbox; // else inside the panel
    int openDialogs;
};

class OutsideClickKeepsThePanel : public PanelsFixture, public ::testing::WithParamInterface<ClickCase>
{
};

// Sends the press by both routes, the editor's own mouseDown and the desktop report. The clock
// moves 10 ms between them so that the second counts as a click of its own and not as a repeat of
// the first, which would be dropped unexamined.
TEST_P (OutsideClickKeepsThePanel, ThroughTheEditorAndTheDesktopListener)
{
    const auto& c = GetParam();
    auto& e = open();
    e.toggleInfoPanel();
    for (int i = 0; i < c.openDialogs; ++i)
        ZovDialog::Factory::showConfirm (&e, "Title", "Message", "OK", {}, [] (int) {});

    // The casts give both arms of the inner conditional the type juce::Component&, which is also
    // what inside() takes.
    const auto at = c.openDialogs > 0 ? background() : inside (c.onHitbox ? (juce::Component&) panelToggleHitbox (e) : (juce::Component&) infoPanel (e));
    e.mouseDown (clickAt (at));
    clock.now += 10;
    e.reportDesktopMouseDown (clickAt (at));
    // A close is posted rather than done at once, so a wrongly queued one has to run here. Without
    // the flush the checks below would pass even with a close waiting.
    korva::test::flushPostedCalls();

    EXPECT_TRUE (infoPanel (e).isVisible());
    EXPECT_TRUE (e.isInfoPanelOpen());
}

// The dialog row presses the same background point that closes the panel in the test above, so the
// open dialog is what makes the difference there.
INSTANTIATE_TEST_SUITE_P (Panels, OutsideClickKeepsThePanel,
                          ::testing::Values (ClickCase { "insideThePanel", false, 0 },
                                             ClickCase { "onTheHitbox", true, 0 },
                                             ClickCase { "withADialogOpen", false, 1 }),
                          [] (const auto& param)
                          { return std::string (param.param.name); });

// One physical click arrives twice, as a press on the editor and as the hit box's onClick. The
// first round starts closed and must end open, the second starts open and must end closed, so a
// close posted by the press on top of the toggle must not upset either result.
TEST_F (PanelsFixture, TheHitboxTogglesThePanelOnce)
{
    auto& e = open();
    const auto at = inside (panelToggleHitbox (e));

    e.mouseDown (clickAt (at));      // the editor sees the press too
    panelToggleHitbox (e).onClick(); // then the hit box's own click
    korva::test::flushPostedCalls();
    EXPECT_TRUE (infoPanel (e).isVisible());

    // The next press is at the same point as the last, so time has to pass for it to be a new
    // click.
    clock.now += 100;
    e.mouseDown (clickAt (at));
    panelToggleHitbox (e).onClick();
    korva::test::flushPostedCalls();
    EXPECT_FALSE (infoPanel (e).isVisible());
    EXPECT_FALSE (e.isInfoPanelOpen());
}

TEST_F (PanelsFixture, AClickReportedToTheEditorAndTheListenerIsHandledOnce)
{
    auto& e = open();
    e.toggleInfoPanel();
    // The same event is used for both reports and again later, so the place never differs and the
    // clock alone decides whether a report is a repeat.
    const auto click = clickAt (background());

    // The first report posts the close; the panel is opened again by a message posted
    // between the two reports; a second handling would post a close after it.
    e.reportDesktopMouseDown (click);
    juce::MessageManager::callAsync ([&]
                                     { e.toggleInfoPanel(); });
    // The clock has not moved since the first report, which marks this as the same click. The
    // queue then holds the close and the reopening, in that order, and the panel ends open;
    // another close behind them would leave it shut.
    e.mouseDown (click);
    korva::test::flushPostedCalls();

    EXPECT_TRUE (infoPanel (e).isVisible());

    // The same place a moment later is a new click.
    clock.now += 1;
    e.mouseDown (click);
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return ! infoPanel (e).isVisible(); }));
}

TEST_F (PanelsFixture, APostedCloseDoesNothingOnceTheEditorOrThePanelIsGone)
{
    auto& e = open();
    e.toggleInfoPanel();
    e.mouseDown (clickAt (background()));
    // The close from the press is still in the queue at this point. It has to look at the panel's
    // state when it runs, not when it was posted.
    e.toggleInfoPanel(); // closed by other means first
    korva::test::flushPostedCalls();
    EXPECT_FALSE (infoPanel (e).isVisible()); // not reopened by the posted toggle

    // The second close is posted and the editor goes before it runs. What it must not do
    // is reach into the freed editor, which only the address sanitizer stage can see; this
    // part exists for that stage. Flushing the posted calls makes sure the close has run
    // by the end of the test.
    e.toggleInfoPanel();
    // The background was already pressed at the earlier clock value. Without this step the next
    // press would count as a repeat and no second close would be posted, leaving the rest of the
    // test with nothing to exercise.
    clock.now += 5;
    e.mouseDown (clickAt (background()));
    // The reference e dangles from here on, so nothing below may use it.
    editor.reset();
    korva::test::flushPostedCalls();
}

//==============================================================================
// Extra controls and tuning.

TEST_F (PanelsFixture, PlusAndMinusAndTheCommandOpenAndCloseTheExtraControls)
{
    auto& e = open();

    // An action and what must hold after it. The visible flag is also the expected toggle state of
    // the button, since the two have to agree.
    struct Step
    {
        std::function<void()> act;
        const char* text;
        bool visible;
    };

    // The steps depend on their order: each starts from the state the last one left, and the
    // command ones merely flip it. The first two imitate a click by setting the toggle state
    // silently and then calling onClick once, so the handler sees the new state as it would after
    // a real click.
    const Step steps[] {
        { [&]
          { extraControlsButton (e).setToggleState (true, juce::dontSendNotification); extraControlsButton (e).onClick(); },
          "-", true },
        { [&]
          { extraControlsButton (e).setToggleState (false, juce::dontSendNotification); extraControlsButton (e).onClick(); },
          "+", false },
        { [&]
          { e.handleCommandMessage (commands::toggleExtraControls); },
          "-", true },
        { [&]
          { e.handleCommandMessage (commands::toggleExtraControls); },
          "+", false },
    };

    for (size_t i = 0; i < std::size (steps); ++i)
    {
        steps[i].act();
        EXPECT_EQ (extraControlsButton (e).getButtonText(), steps[i].text) << i;
        EXPECT_EQ (extraControlsPanel (e).isVisible(), steps[i].visible) << i;
        EXPECT_EQ (extraControlsButton (e).getToggleState(), steps[i].visible) << i;
        EXPECT_FLOAT_EQ (extraControlsPanel (e).getAlpha(), 1.0f) << i; // headless: no fade
    }
}

TEST_F (PanelsFixture, OpeningTheExtraControlsSyncsThemWithTheParameters)
{
    auto& e = open();
    // The parameter moves while the panel is still closed, and the button is read after the
    // opening.
    setNormalised ("wetPolarity", 1.0f);
    e.setExtraControlsOpen (true);
    EXPECT_TRUE (polarityButton (e).getToggleState());
}

// The processor's raw values and the values the knobs must show for them. The two differ when a
// raw value lies outside the knob's range or is not finite.
struct TuningCase
{
    float bite, drive; // the processor's values
    double shownBite, shownDrive;
};

class TuningPanelShows : public PanelsFixture, public ::testing::WithParamInterface<TuningCase>
{
};

// Sets the processor first and opens the panel second, so the knobs have to fetch their values on
// opening. Reading the processor again afterwards shows whether a clamped value leaked back: with
// 30 set, the knob shows 20 and the processor must still answer 30.
TEST_P (TuningPanelShows, TheProcessorsValuesAndWritesNothingBack)
{
    const auto& c = GetParam();
    auto& e = open();
    processor->setBiteDriveFactor (c.bite);
    processor->setDriveCurveTop (c.drive);

    e.handleCommandMessage (commands::toggleTuningPanel);

    EXPECT_TRUE (e.isTuningPanelOpen());
    EXPECT_TRUE (tuningPanel (e).isVisible());
    EXPECT_DOUBLE_EQ (biteSatKnob (e).getValue(), c.shownBite);
    EXPECT_DOUBLE_EQ (driveSatKnob (e).getValue(), c.shownDrive);

    // The NaN row would fail a plain ==, so two NaNs count as the same here. Infinity equals
    // itself and needs no special case.
    const auto same = [] (float a, float b)
    { return (std::isnan (a) && std::isnan (b)) || a == b; };
    EXPECT_TRUE (same (processor->getBiteDriveFactor(), c.bite));
    EXPECT_TRUE (same (processor->getDriveCurveTop(), c.drive));

    e.toggleTuningPanel();
    EXPECT_FALSE (e.isTuningPanelOpen());
    EXPECT_FALSE (tuningPanel (e).isVisible());
}

// The rows pin the ranges at 0 to 20 for bite and 0.25 to 20 for drive: 30 shows as 20, 0.1 as
// 0.25 and -2 as 0. Values that are not finite fall back to 2.5 and 7.5 instead of being clamped,
// so infinity shows 7.5 and not 20.
INSTANTIATE_TEST_SUITE_P (Panels, TuningPanelShows,
                          ::testing::Values (TuningCase { 3.0f, 9.0f, 3.0, 9.0 },
                                             TuningCase { 30.0f, 0.1f, 20.0, 0.25 },
                                             TuningCase { -2.0f, 25.0f, 0.0, 20.0 },
                                             TuningCase { nan, inf, 2.5, 7.5 }),
                          [] (const ::testing::TestParamInfo<TuningCase>& testInfo)
                          { return korva::test::caseName ("bite", testInfo.param.bite, "drive", testInfo.param.drive); });

TEST_F (PanelsFixture, TuningKnobsClampAndNeverWriteNonFiniteValues)
{
    auto& e = open();

    // A knob, the value given to it, and the processor value that must follow. The value is read
    // from the processor, so a knob that clamps its own display alone would not pass.
    struct Case
    {
        InteractiveSlider* knob;
        double value;
        std::function<float()> read;
        float expected;
    };

    // The rows share one processor and run in order. The NaN row expects 12.5 because the row
    // before it left 12.5 there and NaN must not replace it, so these two have to stay together.
    const Case cases[] {
        { &biteSatKnob (e), 4.0, [&]
          { return processor->getBiteDriveFactor(); },
          4.0f },
        { &biteSatKnob (e), 40.0, [&]
          { return processor->getBiteDriveFactor(); },
          20.0f },
        { &driveSatKnob (e), 0.0, [&]
          { return processor->getDriveCurveTop(); },
          0.25f },
        { &driveSatKnob (e), 12.5, [&]
          { return processor->getDriveCurveTop(); },
          12.5f },
        { &driveSatKnob (e), (double) nan, [&]
          { return processor->getDriveCurveTop(); },
          12.5f },
    };

    for (const auto& c : cases)
    {
        // Synchronous notification is needed because the processor is read on the next line; an
        // asynchronous one would still show the old value.
        c.knob->setValue (c.value, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (c.read(), c.expected) << c.value;
    }

    EXPECT_EQ (biteSatKnob (e).getTextFromValue (2.5), "2.50x");
}

TEST_F (PanelsFixture, SetValueMsClampsToTheDelayRange)
{
    auto& e = open();

    // The range is 0 to 6 ms: 7.5 comes back as 6, -1 as 0, and 3 passes unchanged. Both the
    // parameter and the control are read, so neither can be clamped without the other.
    for (auto [request, expected] : { std::pair { 7.5f, 6.0f }, { -1.0f, 0.0f }, { 3.0f, 3.0f } })
    {
        phaseDelayControl (e).setValueMs (request);
        EXPECT_NEAR (plain ("msDelayForPhase"), expected, 1.0e-4f) << request;
        EXPECT_NEAR (phaseDelayControl (e).getValueMs(), expected, 1.0e-4f) << request;
    }
}

// Walks the caption through its states: touched while dragging, holding for 1500 ms after the
// release, fadingBack for 250 ms, then idle. The drag is imitated by calling the knob's callbacks
// directly, and time by passing chosen times to tick().
TEST_F (PanelsFixture, TheMixCaptionFollowsADragThenHoldsAndFadesBackToItsName)
{
    auto& e = open();
    auto& knob = mixKnob (e);
    auto& caption = mixValuePopup (e);

    knob.onDragStart();
    EXPECT_EQ (caption.overlayState, SmallKnobTextOverlay::touched);
    knob.setValue (42.0, juce::sendNotificationSync);
    EXPECT_EQ (caption.overrideText, "42%"); // live while dragged
    knob.onDragEnd();
    ASSERT_EQ (caption.overlayState, SmallKnobTextOverlay::holding);

    // The times below are counted from the start the caption itself recorded at release, so the
    // result does not depend on what its clock reads.
    const auto released = caption.holdStartTime;
    caption.tick (released + 1499);
    EXPECT_EQ (caption.overlayState, SmallKnobTextOverlay::holding);
    caption.tick (released + 1500);
    EXPECT_EQ (caption.overlayState, SmallKnobTextOverlay::fadingBack);
    // The fade runs from 1500 to 1750 ms after the release, so 1625 is 125 of 250 ms in and the
    // mix has dropped to half.
    caption.tick (released + 1625);
    EXPECT_NEAR (caption.overlayMix, 0.5f, 0.01f);
    caption.tick (released + 1750);
    EXPECT_EQ (caption.overlayState, SmallKnobTextOverlay::idle);
    EXPECT_FLOAT_EQ (caption.overlayMix, 0.0f); // the name "mix" again
    EXPECT_EQ (caption.knobName, "mix");

    // A second drag within the hold starts again from the live value.
    knob.onDragStart();
    knob.onDragEnd();
    const auto second = caption.holdStartTime;
    caption.tick (second + 1000);
    knob.onDragStart();
    EXPECT_EQ (caption.overlayState, SmallKnobTextOverlay::touched);
    // 1600 ms after the second release is beyond the 1500 ms hold. A caption still counting from
    // that release would start to fade here in the middle of the new drag.
    caption.tick (second + 1600);
    EXPECT_EQ (caption.overlayState, SmallKnobTextOverlay::touched);

    // A change that is not a drag leaves an idle caption alone.
    caption.overlayState = SmallKnobTextOverlay::idle;
    // The value has to differ from the 42 set during the drag, because a JUCE slider given the
    // value it already has notifies nobody and the check would prove nothing.
    knob.setValue (10.0, juce::sendNotificationSync);
    EXPECT_EQ (caption.overlayState, SmallKnobTextOverlay::idle);
}

//==============================================================================
// Slot highlight.

struct HighlightCase
{
    // 0 means A and 1 means B, whichever is active. In the rows below any other index picks the
    // slot that is not active: -1 with A active gives B, and 7 with B active gives A.
    int slot;
    bool slotAActive;
    bool expectB;
};

class SlotHighlight : public PanelsFixture, public ::testing::WithParamInterface<HighlightCase>
{
};

TEST_P (SlotHighlight, PulsesTheSlotTheIndexNames)
{
    const auto& c = GetParam();
    // Done before the editor opens, so the editor is built with the case's slot already active.
    if (! c.slotAActive)
        processor->switchToSlotB();
    auto& e = open();

    e.moveSlotHighlight (c.slot);

    auto& o = highlightOverlay (e);
    const auto& target = c.expectB ? slotBButton (e) : slotAButton (e);
    // Bounds are relative to a parent, so equal bounds put the overlay on the button only together
    // with the equal parent checked next.
    EXPECT_EQ (o.getBounds(), target.getBounds());
    EXPECT_EQ (o.getParentComponent(), target.getParentComponent());
    EXPECT_TRUE (o.isVisible());
    EXPECT_EQ (o.pulsesLeft, 2);
    EXPECT_FLOAT_EQ (o.peakAlpha, 0.4f);
    EXPECT_EQ (o.fadeInMs, 60);
    EXPECT_EQ (o.fadeOutMs, 260);
}

INSTANTIATE_TEST_SUITE_P (Panels, SlotHighlight,
                          ::testing::Values (HighlightCase { 0, true, false }, HighlightCase { 1, true, true },
                                             HighlightCase { 0, false, false }, HighlightCase { 1, false, true },
                                             HighlightCase { -1, true, true }, HighlightCase { -1, false, false },
                                             HighlightCase { 2, true, true }, HighlightCase { 7, false, false }),
                          [] (const ::testing::TestParamInfo<HighlightCase>& testInfo)
                          { return korva::test::caseName ("slot", testInfo.param.slot, testInfo.param.slotAActive ? "fromA" : "fromB"); });

//==============================================================================
// Under Xvfb: fades and focus.

TEST_F (PanelsFixture, OnScreenTheInformationPanelFadesAndABackgroundClickTakesNoFocus)
{
    KORVA_REQUIRE_DISPLAY();
    auto& e = open();
    showOnDesktop();

    infoPanel (e).setAlpha (0.3f); // as if a fade had been cut short
    e.toggleInfoPanel();
    EXPECT_TRUE (infoPanel (e).isVisible());
    EXPECT_TRUE (e.isFading());
    clock.now += 100; // the fade in is linear over 200 ms
    tick();
    // Halfway through the 200 ms the alpha is 0.5, which shows that the fade starts from 0.
    // Starting from the leftover 0.3 it would be 0.65 here.
    EXPECT_NEAR (infoPanel (e).getAlpha(), 0.5f, 0.01f);
    clock.now += 100;
    tick();
    EXPECT_FALSE (e.isFading());
    EXPECT_FLOAT_EQ (infoPanel (e).getAlpha(), 1.0f);

    // The closing click: a proxy fades for 200 ms, the panel is hidden at once, no focus
    // is taken.
    e.unfocusAllComponents();
    e.mouseDown (clickAt (background()));
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return ! infoPanel (e).isVisible(); }));
    EXPECT_FALSE (e.isInfoPanelOpen());
    // One millisecond short of the fade's 200, so it must still be running; the single millisecond
    // added below ends it.
    clock.now += 199;
    tick();
    EXPECT_TRUE (e.isFading()); // the proxy
    // The panel keeps full alpha although it is hidden, because the proxy is what fades.
    EXPECT_FLOAT_EQ (infoPanel (e).getAlpha(), 1.0f);
    // Focus was cleared before the click, so any focus found here would have come from the click.
    EXPECT_FALSE (e.hasKeyboardFocus (true));
    clock.now += 1;
    tick();
    EXPECT_FALSE (e.isFading());

    // With the panel closed a background click gives the editor the keys.
    clock.now += 10;
    e.mouseDown (clickAt (background()));
    // Focus arrives through the window system and may take a while. The result of the wait is
    // ignored because the expectation after it gives the verdict.
    pumpMessagesUntil ([&]
                       { return e.hasKeyboardFocus (true); },
                       500);
    EXPECT_TRUE (e.hasKeyboardFocus (true));

    // The proxy fade leaves the panel itself at alpha 0 when it ends, so a reopened
    // panel fades in again.
    e.toggleInfoPanel();
    EXPECT_TRUE (infoPanel (e).isVisible());
    EXPECT_TRUE (e.isFading());
    clock.now += 200;
    tick();
    EXPECT_FALSE (e.isFading());
    EXPECT_FLOAT_EQ (infoPanel (e).getAlpha(), 1.0f);
    e.toggleInfoPanel();
}

// Reopens the panel while the proxy of the previous closing is still fading. The end of that older
// fade must not touch the panel, which is visible again by then.
TEST_F (PanelsFixture, OnScreenAPanelReopenedDuringItsFadeOutStaysOpen)
{
    KORVA_REQUIRE_DISPLAY();
    auto& e = open();
    showOnDesktop();

    e.toggleInfoPanel();
    e.toggleInfoPanel(); // fading out through a proxy
    ASSERT_TRUE (e.isFading());
    e.toggleInfoPanel(); // open again at once

    // This is when the abandoned fade-out would have ended. Had it still been in force, it would
    // have left the open panel at alpha 0.
    clock.now += 200;
    tick();
    EXPECT_FALSE (e.isFading());
    EXPECT_TRUE (infoPanel (e).isVisible());
    EXPECT_TRUE (e.isInfoPanelOpen());
    EXPECT_FLOAT_EQ (infoPanel (e).getAlpha(), 1.0f);
    e.toggleInfoPanel();
}

TEST_F (PanelsFixture, OnScreenTheExtraControlsFadeOutThroughAProxy)
{
    KORVA_REQUIRE_DISPLAY();
    auto& e = open();
    showOnDesktop();

    e.setExtraControlsOpen (true);
    // isShowing() needs a visible chain up to a real window, where isVisible() reads the
    // component's own flag, so this check has meaning on screen.
    EXPECT_TRUE (extraControlsPanel (e).isShowing());
    e.setExtraControlsOpen (false);
    EXPECT_FALSE (extraControlsPanel (e).isVisible());
    EXPECT_TRUE (e.isFading());
    // As with the information panel, the proxy carries the fade and the hidden panel stays at full
    // alpha, ready for the next opening.
    EXPECT_FLOAT_EQ (extraControlsPanel (e).getAlpha(), 1.0f);
    clock.now += 200;
    tick();
    EXPECT_FALSE (e.isFading());
}

} // namespace
