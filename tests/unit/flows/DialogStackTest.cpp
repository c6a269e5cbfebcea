/*
 * Opens confirm notices over a test editor and steps their fades on a manual clock, to check how
 * the dialog stack passes the backdrop, the front position, the keyboard focus and the bypass dim
 * from one host to the next. Closing a dialog reports its result and starts a fade; the host stays
 * in the stack until that fade ends and is then destroyed. A raw host pointer is therefore good
 * only until the step that completes the fade, which is why tests that look beyond it hold a
 * SafePointer.
 */
#include "FlowsTestSupport.h"
#include "support/PrivateDisplay.h"

#include <algorithm>
#include <thread>

using namespace korva::test;
using ZovDialog::EmbeddedDialogHost;

namespace
{
/** Opens a notice over the editor and returns its host, with its fade on the clock. */
EmbeddedDialogHost* openNotice (StackEditor& editor, ManualFadeClock& clock, std::vector<int>* results = nullptr)
{
    ZovDialog::Factory::showConfirm (&editor, "Title", "Message", "OK", "Cancel",
                                     [results] (int code)
                                     {
                                         // The callback keeps only the pointer, so a caller's
                                         // vector has to outlive the dialog.
                                         if (results != nullptr)
                                             results->push_back (code);
                                     });

    // The stack owns the host and the newest one is at the back, so this must be read before
    // another dialog opens. The returned pointer does not own anything.
    auto* host = editor.stack.hosts().back().get();
    clock.drive (*host);
    return host;
}

/** Runs a host's opening fade to its end. */
void finishFade (ManualFadeClock& clock, zovrin::ui::ModalTransitionHost& host)
{
    // A fade takes 250 ms, so one step of that length completes it; tests that look at the middle
    // use two steps of 125.
    clock.step (host, 250.0);
}

// The easing curve of the fades, for progress t from 0 to 1, which it does not clamp. It is slow
// at both ends: 0.25 gives 2.5 * 0.0625 = 0.15625, and 0.5 gives exactly 0.5.
float smoothstep (double t)
{
    return (float) ((3.0 - 2.0 * t) * t * t);
}

} // namespace

//==============================================================================
TEST (DialogStack, OpeningPushesTheHostAndMakesItTheTop)
{
    StackEditor editor;
    ManualFadeClock clock;

    auto* first = openNotice (editor, clock);
    auto* second = openNotice (editor, clock);

    EXPECT_EQ (editor.stack.openCount(), 2);
    EXPECT_EQ (editor.stack.top(), second);
    // JUCE paints children in order, so the last child is the one in front.
    EXPECT_EQ (editor.getChildComponent (editor.getNumChildComponents() - 1), second);
    EXPECT_EQ (second->getBounds(), juce::Rectangle<int> (0, 0, 512, 528));
    EXPECT_NE (first, second);
}

TEST (DialogStack, ClosingTheTopOfTwoHandsTheBackdropDownWithoutAChangeOfDim)
{
    StackEditor editor;
    ManualFadeClock clock;

    auto* lower = openNotice (editor, clock);
    finishFade (clock, *lower);
    auto* upper = openNotice (editor, clock);
    finishFade (clock, *upper);

    // Of two open dialogs only the upper paints the backdrop; if both did, the editor would be
    // darkened twice.
    ASSERT_FALSE (lower->paintsBackdrop);
    ASSERT_TRUE (upper->paintsBackdrop);
    ASSERT_FLOAT_EQ (upper->dim, 1.0f);

    upper->closeFunction (1);

    EXPECT_TRUE (upper->closing);
    // The handover happens within the close call, before any fade time passes. The lower host
    // takes the backdrop at full dim and also starts from full dim, so there is no frame in which
    // the editor flashes bright.
    EXPECT_FALSE (upper->paintsBackdrop);
    EXPECT_TRUE (lower->paintsBackdrop);
    EXPECT_FLOAT_EQ (lower->dim, 1.0f);
    EXPECT_FLOAT_EQ (lower->dimFrom, 1.0f);
    EXPECT_FALSE (upper->contentLayer->isEnabled());

    // Half-way through the closing fade the upper body fades, the backdrop stays.
    clock.step (*upper, 125.0);
    // The tolerance is one step of 1/255 because JUCE stores a component's alpha in 8 bits.
    EXPECT_NEAR (upper->contentLayer->getAlpha(), 1.0f - smoothstep (0.5), 1.0f / 255.0f);
    EXPECT_FLOAT_EQ (lower->dim, 1.0f);
    // A closing host still counts as open and as the top until its fade has ended.
    EXPECT_EQ (editor.stack.openCount(), 2);
    EXPECT_EQ (editor.stack.top(), upper);

    // The next step completes the 250 ms and deletes the host, so the raw pointer may not be used
    // after it.
    juce::Component::SafePointer<juce::Component> upperRef (upper);
    clock.step (*upper, 125.0);

    EXPECT_EQ (upperRef, nullptr);
    EXPECT_EQ (editor.stack.openCount(), 1);
    EXPECT_EQ (editor.stack.top(), lower);
    EXPECT_EQ (editor.getChildComponent (editor.getNumChildComponents() - 1), lower);
    EXPECT_FLOAT_EQ (lower->dim, 1.0f);
}

TEST (DialogStack, ClosingTheOnlyDialogFadesItsDimToZeroAndEmptiesTheStack)
{
    StackEditor editor;
    ManualFadeClock clock;
    std::vector<int> results;

    auto* host = openNotice (editor, clock, &results);
    finishFade (clock, *host);

    host->closeFunction (0);
    EXPECT_EQ (results, std::vector<int> { 0 });
    // With no dialog below to take the backdrop, the closing host keeps it and fades the dim along
    // with itself.
    EXPECT_TRUE (host->paintsBackdrop);

    clock.step (*host, 125.0);
    EXPECT_NEAR (host->dim, 1.0f - smoothstep (0.5), 1.0e-4f);

    clock.step (*host, 125.0);
    EXPECT_EQ (editor.stack.openCount(), 0);
    EXPECT_EQ (editor.stack.top(), nullptr);
    EXPECT_TRUE (editor.stack.hosts().empty());
    EXPECT_EQ (editor.getNumChildComponents(), 1); // only the bypass layer is left
}

TEST (DialogStack, TwoCloseRequestsStartOneFadeAndDestroyOnce)
{
    StackEditor editor;
    ManualFadeClock clock;
    std::vector<int> results;

    auto* other = openNotice (editor, clock);
    auto* host = openNotice (editor, clock, &results);
    finishFade (clock, *host);

    host->closeFunction (1);
    const auto fadeStart = host->fadeStartMs;

    // Moves the time on without ticking the host, so the repeated requests arrive 100 ms into a
    // fade that is still running.
    clock.now += 100.0;
    host->closeFunction (0);               // the once-flag: no second result
    editor.stack.releaseDialogHost (host); // a second release of a closing host
    EXPECT_EQ (host->fadeStartMs, fadeStart);
    EXPECT_EQ (results, std::vector<int> { 1 });

    juce::Component::SafePointer<juce::Component> hostRef (host);
    // 100 + 150 ms completes the fade counted from the first close. Had a later request restarted
    // it, only 150 ms would have passed and the host would still exist.
    clock.step (*host, 150.0);
    ASSERT_EQ (hostRef, nullptr);
    EXPECT_EQ (editor.stack.hosts().size(), 1u);
    EXPECT_EQ (editor.stack.hosts().back().get(), other);

    // Destroying what is no longer in the stack changes nothing.
    juce::Component stranger;
    editor.stack.destroyDialogHost (&stranger);
    editor.stack.destroyDialogHost (nullptr);
    EXPECT_EQ (editor.stack.hosts().size(), 1u);
    EXPECT_EQ (editor.stack.openCount(), 1);
}

TEST (DialogStack, TheEditorDeletedMidFadeTurnsTheFadeEndIntoNothing)
{
    auto editor = std::make_unique<StackEditor>();
    ManualFadeClock clock;

    auto* host = openNotice (*editor, clock);
    finishFade (clock, *host);
    host->closeFunction (1);

    // The callback is copied because the original is a member of the host and is destroyed with
    // it; the copy plays the part of a fade end that arrives too late.
    auto fadeFinished = host->onFadeOutFinished;
    ASSERT_TRUE (fadeFinished != nullptr);

    juce::Component::SafePointer<juce::Component> hostRef (host);
    editor.reset();

    EXPECT_EQ (hostRef, nullptr); // the host went with the editor
    fadeFinished();               // finds neither and does nothing
}

TEST (DialogStack, AReleaseFromAWorkerThreadFadesOnTheMessageThread)
{
    StackEditor editor;
    ManualFadeClock clock;

    auto* host = openNotice (editor, clock);
    finishFade (clock, *host);

    std::thread worker ([&editor, host]
                        { editor.stack.releaseDialogHost (host); });
    worker.join();

    // Joining the worker does not run the message loop, so the posted release cannot have started
    // yet and this check does not depend on timing.
    EXPECT_FALSE (host->closing); // posted, not yet run
    ASSERT_TRUE (pumpMessagesUntil ([host]
                                    { return host->closing; }));

    // A destroy from a worker thread also fades out first.
    auto* second = openNotice (editor, clock);
    finishFade (clock, *second);
    std::thread destroyer ([&editor, second]
                           { editor.stack.destroyDialogHost (second); });
    destroyer.join();

    ASSERT_TRUE (pumpMessagesUntil ([second]
                                    { return second->closing; }));

    // Still in the stack while it fades (the first host may be gone by now: moving the
    // shared clock on for the second one's opening also ended the first one's fade-out).
    const auto& hosts = editor.stack.hosts();
    EXPECT_TRUE (std::any_of (hosts.begin(), hosts.end(), [second] (const auto& h)
                              { return h.get() == second; }));
}

TEST (DialogStack, TheBypassDimIsHiddenWhileADialogIsOpenAndComesBackAfterTheLastCloses)
{
    struct Case
    {
        const char* name;
        bool bypassOn;
        bool dimShownAfter;
    };

    // The second row makes sure that closing the last dialog brings back the dim only when the
    // bypass is on, not every time.
    const Case cases[] {
        { "bypassed", true, true },
        { "not bypassed", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StackEditor editor;
        ManualFadeClock clock;

        editor.bypassOn = c.bypassOn;
        editor.bypassOverlay.setVisible (c.bypassOn);
        editor.bypassOverlay.setAlpha (c.bypassOn ? 0.72f : 0.0f);

        auto* first = openNotice (editor, clock);
        auto* second = openNotice (editor, clock);
        EXPECT_FALSE (editor.bypassOverlay.isVisible());

        // The first of two closes: a dialog is still open, the dim stays hidden.
        first->closeFunction (1);
        clock.step (*first, 250.0);
        EXPECT_EQ (editor.stack.openCount(), 1);
        EXPECT_FALSE (editor.bypassOverlay.isVisible());

        // A distinctive time, so the check of the phase start proves that the overlay was
        // restarted by this last close.
        editor.overlayNowMs = 90000;
        second->closeFunction (1);
        clock.step (*second, 250.0);
        ASSERT_EQ (editor.stack.openCount(), 0);

        EXPECT_EQ (editor.bypassOverlay.isVisible(), c.dimShownAfter);

        if (c.dimShownAfter)
        {
            // At once, as a hold: fades in from 0 and stays at the bypass strength.
            EXPECT_EQ (editor.bypassOverlay.fadeMode, (int) EphemeralOverlay::hold);
            EXPECT_EQ (editor.bypassOverlay.phaseStartMs, 90000u);
            EXPECT_FLOAT_EQ (editor.bypassOverlay.getAlpha(), 0.0f);

            // After 250 ms the overlay has reached its full 0.72. The tick at 5000 ms then shows
            // that a hold does not fade out again by itself.
            editor.bypassOverlay.tick (90000 + 250);
            EXPECT_NEAR (editor.bypassOverlay.getAlpha(), 0.72f, 1.0f / 255.0f);
            editor.bypassOverlay.tick (90000 + 5000);
            EXPECT_NEAR (editor.bypassOverlay.getAlpha(), 0.72f, 1.0f / 255.0f);
        }
    }
}

TEST (DialogStack, ClosingAllAtOnceRemovesEveryHostWithoutAFadeOrTheBypassDim)
{
    StackEditor editor;
    ManualFadeClock clock;
    // With the bypass on, an ordinary last close would bring the dim back, so a hidden overlay at
    // the end shows that this way of closing leaves it out.
    editor.bypassOn = true;

    std::vector<juce::Component::SafePointer<juce::Component>> hosts;
    hosts.emplace_back (openNotice (editor, clock));
    hosts.emplace_back (openNotice (editor, clock));

    editor.stack.closeAllAtOnce (true);

    for (auto& host : hosts)
        EXPECT_EQ (host, nullptr);

    EXPECT_EQ (editor.stack.openCount(), 0);
    EXPECT_EQ (editor.stack.top(), nullptr);
    EXPECT_EQ (editor.getNumChildComponents(), 1);
    EXPECT_FALSE (editor.bypassOverlay.isVisible());
}

// Focus needs a window: the case runs on an X server of its own.
TEST (DialogStack, AfterTheTopClosesTheLowerDialogHasTheKeyboardFocus)
{
    KORVA_RUN_ON_PRIVATE_DISPLAY()

    StackEditor editor;

    // A control of the editor that takes the focus when nothing gives it to the dialog.
    juce::TextButton control ("control");
    control.setWantsKeyboardFocus (true);
    editor.addAndMakeVisible (control);
    control.setBounds (0, 0, 40, 20);

    // JUCE gives keyboard focus only to components inside a showing window, so the editor needs a
    // desktop peer of its own.
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);
    editor.toFront (true);
    ASSERT_TRUE (pumpMessagesUntil ([&editor]
                                    { return editor.isShowing(); }));

    ManualFadeClock clock;
    auto* lower = openNotice (editor, clock);
    finishFade (clock, *lower);
    auto* upper = openNotice (editor, clock);
    finishFade (clock, *upper);

    // The upper dialog must really have the focus before it closes. Otherwise the last check could
    // pass simply because the lower one had never lost it. The argument true also accepts focus on
    // a child of the host.
    ASSERT_TRUE (pumpMessagesUntil ([upper]
                                    { return upper->hasKeyboardFocus (true); }));

    upper->closeFunction (1);
    clock.step (*upper, 250.0);

    EXPECT_TRUE (pumpMessagesUntil ([lower]
                                    { return lower->hasKeyboardFocus (true); }));
    editor.removeFromDesktop();
}
