/*
 * Exercises the modal dialogs that ZovDialog::Factory opens over an editor: fades, key handling,
 * delivery of the result code, refusals, layout, ticks and focus. Most tests open an OpenDialog
 * over a StandInEditor, act on the captured host or close function, then compare the recorded
 * results and the editor's hosts and released lists. Fade tests set a manual clock and call
 * timerCallback() themselves, so the alpha and dim they check do not depend on real time. Closes
 * requested by key or from another thread are posted, so those tests must run the message loop
 * before a result can appear.
 */
#include "DialogTestSupport.h"
#include "support/PrivateDisplay.h"

#include <thread>

using namespace korva::test;
using ZovDialog::EmbeddedDialogHost;
using ZovDialog::ZovModalContent;

namespace
{
/** A dialog body that records what the host asks of it. */
struct RecordingContent : ZovModalContent
{
    // The deletedFlag is shared with the test, so it can still be read once this object is gone.
    // Tests that do not care leave it null.
    explicit RecordingContent (bool confirmsOnReturn = true, std::shared_ptr<bool> deletedFlag = {})
        : returnConfirms (confirmsOnReturn), deleted (std::move (deletedFlag))
    {
        setSize (480, 384);
    }

    ~RecordingContent() override
    {
        if (deleted != nullptr)
            *deleted = true;
    }

    // Returning false makes the host leave a plain Return unconsumed and the dialog open; Ctrl or
    // Command with Return closes it regardless.
    bool handleReturnKey() override { return returnConfirms; }
    void tick (juce::uint32 nowMs) override { ticks.push_back (nowMs); }

    bool returnConfirms;
    std::shared_ptr<bool> deleted;
    std::vector<juce::uint32> ticks;
};

/** One dialog opened over a stand-in editor, with its results and close function. */
struct OpenDialog
{
    // Both callbacks capture this, so an OpenDialog must stay at its address and outlive any
    // result still to be delivered. The shown callback runs before showOwnedModal returns, which
    // is why tests can use host straight after construction.
    explicit OpenDialog (StandInEditor& editorToUse, std::unique_ptr<ZovModalContent> content = std::make_unique<RecordingContent>())
        : editor (editorToUse)
    {
        ZovDialog::Factory::showOwnedModal (
            &editor, std::move (content),
            [this] (ZovModalContent*, juce::Component* shownHost, std::function<void (int)> closeFunction)
            {
                // Stays null if the shown component is of another type or the dialog was refused.
                host = dynamic_cast<EmbeddedDialogHost*> (shownHost);
                close = std::move (closeFunction);
            },
            [this] (ZovModalContent*, int code)
            {
                results.push_back (code);
                // Recorded beside each code, so a test can tell which thread delivered the result
                // and not just that it came.
                onMessageThread.push_back (juce::MessageManager::getInstance()->isThisTheMessageThread());
            });
    }

    StandInEditor& editor;
    // Not owned: the editor's hosts list holds the dialog, so this pointer dangles once the editor
    // is destroyed.
    EmbeddedDialogHost* host = nullptr;
    std::function<void (int)> close;
    std::vector<int> results;
    std::vector<bool> onMessageThread;
};

// Valid only for t from 0 to 1, so callers clamp first. For example 0.4 gives (3 - 0.8) * 0.16 =
// 0.352, while an unclamped 1.6 would give -0.512.
float smoothstep (double t)
{
    return (float) ((3.0 - 2.0 * t) * t * t);
}

juce::uint8 backdropAlphaAt (zovrin::ui::ModalTransitionHost& host, int x, int y)
{
    // The host alone, without its body: only the veil is drawn.
    host.contentLayer->setVisible (false);
    // The host is not opaque, so the snapshot has an alpha channel and the pixel's alpha is the
    // strength of the veil itself.
    auto image = host.createComponentSnapshot (host.getLocalBounds());
    host.contentLayer->setVisible (true);
    return image.getPixelAt (x, y).getAlpha();
}
} // namespace

//==============================================================================
TEST (DialogOpening, DimAndBodyFadeInWithSmoothstepOver250ms)
{
    StandInEditor editor;
    OpenDialog dialog (editor);
    ASSERT_NE (dialog.host, nullptr);

    ManualHiResClock clock;
    driveFade (*dialog.host, clock);
    // Read after driveFade, so that an elapsed time of 0 is the start of the fade.
    const auto start = clock.now;

    for (const double elapsed : { 0.0, 40.0, 125.0, 200.0, 250.0, 400.0 })
    {
        SCOPED_TRACE (elapsed);
        clock.now = start + elapsed;
        // Called directly instead of waiting for the timer. The 400 ms step therefore still runs
        // after the timer has stopped, and shows that a late callback leaves both values at 1.
        dialog.host->timerCallback();

        const auto expected = smoothstep (juce::jlimit (0.0, 1.0, elapsed / 250.0));
        EXPECT_NEAR (dialog.host->contentLayer->getAlpha(), expected, 1.0f / 255.0f); // alpha is stored in 8 bits
        // Unlike the component's alpha, dim is kept as a float, so a much tighter tolerance holds.
        EXPECT_NEAR (dialog.host->dim, expected, 1e-6f);
        // The host has both a juce::Timer and a juce::MultiTimer base, so the call must name the
        // one it means. The Timer runs the fade and must stop on the callback that reaches 250 ms.
        EXPECT_EQ (dialog.host->juce::Timer::isTimerRunning(), elapsed < 250.0);
    }
}

TEST (DialogOpening, HostCoversTheEditorOnTopAndIsPushedOnTheStack)
{
    StandInEditor editor;
    editor.setVisible (true);
    juce::Component underneath;
    editor.addAndMakeVisible (underneath);
    underneath.setBounds (editor.getLocalBounds());
    OpenDialog dialog (editor);

    ASSERT_EQ (editor.hosts.size(), 1u);
    EXPECT_EQ (editor.hosts.front().get(), dialog.host);
    EXPECT_EQ (editor.refreshCount, 1);
    EXPECT_EQ (editor.getChildren().getLast(), dialog.host);
    EXPECT_EQ (dialog.host->getBounds(), editor.getLocalBounds());
    EXPECT_TRUE (dialog.host->isVisible());
    EXPECT_TRUE (dialog.host->paintsBackdrop);
    EXPECT_TRUE (dialog.host->getWantsKeyboardFocus());
    EXPECT_FALSE (dialog.host->getMouseClickGrabsKeyboardFocus());
    EXPECT_FALSE (dialog.host->isOpaque());
    // The body is 480 by 384 and centred, so (10, 10) lies outside it. The hit lands on the
    // full-size content layer, which keeps the click from the component underneath.
    EXPECT_EQ (editor.getComponentAt (10, 10), dialog.host->contentLayer.get()); // the editor below takes no clicks
}

TEST (DialogOpening, BackdropIsA55PercentBlackVeilDrawnOnlyByItsOwner)
{
    StandInEditor editor;
    OpenDialog dialog (editor);
    auto& host = *dialog.host;

    struct Case
    {
        float dim;
        bool paintsBackdrop;
        int alpha;
    };
    // Full dim gives 0.55 * 255 = 140.25, stored as 140, and half dim gives 70. A host that does
    // not own the backdrop draws none whatever its dim, and a negative dim draws nothing instead
    // of wrapping round to a strong veil.
    for (const auto& c : { Case { 1.0f, true, 140 }, Case { 0.5f, true, 70 }, Case { 0.0f, true, 0 },
                           Case { 1.0f, false, 0 }, Case { -0.5f, true, 0 } })
    {
        SCOPED_TRACE (juce::String (c.dim) + (c.paintsBackdrop ? " painting" : " not painting"));
        host.dim = c.dim;
        host.paintsBackdrop = c.paintsBackdrop;
        EXPECT_EQ (backdropAlphaAt (host, 3, 3), c.alpha);
    }
}

TEST (DialogOpening, SecondDialogTakesOverTheBackdropAtTheDimReached)
{
    struct Case
    {
        double firstElapsed;
        float dimAtHandOver;
    };

    // The first dialog is either fully open or half way: 125 ms is t = 0.5, where smoothstep is
    // also 0.5.
    for (const auto& c : { Case { 250.0, 1.0f }, Case { 125.0, 0.5f } })
    {
        SCOPED_TRACE (c.firstElapsed);
        StandInEditor editor;
        ManualHiResClock clock;

        OpenDialog first (editor);
        driveFade (*first.host, clock);
        clock.now += c.firstElapsed;
        first.host->timerCallback();

        OpenDialog second (editor);
        ASSERT_NE (second.host, nullptr);

        // Just one host may paint the veil. Two full 55% veils on top of each other would cover
        // about 80% (1 - 0.45 * 0.45), so the screen would darken with each dialog opened.
        EXPECT_FALSE (first.host->paintsBackdrop);
        EXPECT_TRUE (second.host->paintsBackdrop);
        // The new host starts from the dim already reached, so the veil does not jump at the
        // hand-over, while its own body starts fully transparent.
        EXPECT_NEAR (second.host->dimFrom, c.dimAtHandOver, 1e-6f);
        EXPECT_NEAR (second.host->dim, c.dimAtHandOver, 1e-6f);
        EXPECT_FLOAT_EQ (second.host->contentLayer->getAlpha(), 0.0f);

        // The veil rises from where the first one was to full; the body fades in.
        driveFade (*second.host, clock);
        const auto start = clock.now;
        for (const double elapsed : { 0.0, 100.0, 250.0 })
        {
            clock.now = start + elapsed;
            second.host->timerCallback();
            const auto s = smoothstep (elapsed / 250.0);
            // From a hand-over at 0.5, the dim after 100 ms is 0.5 + 0.5 * 0.352 = 0.676. From 1.0
            // it stays at 1.0 throughout.
            EXPECT_NEAR (second.host->dim, c.dimAtHandOver + (1.0f - c.dimAtHandOver) * s, 1e-6f);
            EXPECT_NEAR (second.host->contentLayer->getAlpha(), s, 1.0f / 255.0f);
        }

        EXPECT_EQ (editor.getChildren().getLast(), second.host);
    }
}

TEST (DialogClosing, ClosingFadeLowersBodyAndDimFromWhereTheyWere)
{
    StandInEditor editor;
    OpenDialog dialog (editor);
    auto& host = *dialog.host;
    ManualHiResClock clock;
    driveFade (host, clock);

    // Closed half way through the opening fade, the way the editor's stack starts it.
    clock.now += 125.0;
    host.timerCallback();

    int finishedCalls = 0;
    // The starting alpha and dim are captured before startFade(), so the closing fade begins at
    // the current levels. Starting from 1 would make a half-open dialog flash brighter before it
    // fades.
    host.closing = true;
    host.closeStartAlpha = host.contentLayer->getAlpha();
    host.dimFrom = host.dim;
    host.onFadeOutFinished = [&finishedCalls]
    { ++finishedCalls; };
    host.startFade();
    const auto start = clock.now;
    // Read back from the host and not written as 0.5, because the layer's alpha has already been
    // rounded to 8 bits.
    const auto alphaAtClose = host.closeStartAlpha;

    for (const double elapsed : { 0.0, 100.0, 249.0, 250.0, 300.0 })
    {
        SCOPED_TRACE (elapsed);
        clock.now = start + elapsed;
        host.timerCallback();

        const auto s = smoothstep (juce::jmin (1.0, elapsed / 250.0));
        EXPECT_NEAR (host.contentLayer->getAlpha(), (1.0f - s) * alphaAtClose, 1.0f / 255.0f);
        // At 100 ms the dim is (1 - 0.352) * 0.5 = 0.324. The closing fade takes the full 250 ms
        // even though it starts half way down.
        EXPECT_NEAR (host.dim, (1.0f - s) * 0.5f, 1e-6f);
        // The callback must not fire at 249 ms, must fire at 250 ms, and must not fire again when
        // the timer callback runs once more at 300 ms.
        EXPECT_EQ (finishedCalls, elapsed >= 250.0 ? 1 : 0);
    }

    EXPECT_FALSE (host.juce::Timer::isTimerRunning());
    // The host drops the callback after using it, which also releases whatever it captured.
    EXPECT_FALSE (host.onFadeOutFinished);
}

//==============================================================================
TEST (DialogKeys, EscapeReturnAndModifiedReturnGiveTheirCodes)
{
    using juce::KeyPress;
    using juce::ModifierKeys;

    struct Case
    {
        const char* name;
        bool returnConfirms;
        KeyPress key;
        bool consumed;
        // Empty when the key must not close the dialog; its size is also the number of releases
        // expected.
        std::vector<int> results;
    };
    // Return asks the content first, but Ctrl or Command with Return skips that question and gives
    // 1. JUCE treats commandModifier as Ctrl except on Apple platforms, so the two modifier rows
    // differ only there.
    const Case cases[] = {
        { "Escape", true, key (KeyPress::escapeKey), true, { 0 } },
        { "Return", true, key (KeyPress::returnKey), true, { 1 } },
        { "Return refused by the content", false, key (KeyPress::returnKey), false, {} },
        { "Ctrl+Return refused by the content", false, key (KeyPress::returnKey, ModifierKeys::ctrlModifier), true, { 1 } },
        { "Command+Return refused by the content", false, key (KeyPress::returnKey, ModifierKeys::commandModifier), true, { 1 } },
        { "Escape refused Return", false, key (KeyPress::escapeKey), true, { 0 } },
        { "a letter", true, key ('a'), false, {} },
        { "Space", true, key (KeyPress::spaceKey), false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StandInEditor editor;
        OpenDialog dialog (editor, std::make_unique<RecordingContent> (c.returnConfirms));

        // A false return lets the key travel on to other handlers, so refused and unrelated keys
        // must not be reported as consumed.
        EXPECT_EQ (dialog.host->keyPressed (c.key), c.consumed);
        EXPECT_TRUE (dialog.results.empty()); // delivered from the message loop
        flushPostedCalls();

        EXPECT_EQ (dialog.results, c.results);
        EXPECT_EQ (editor.released.size(), c.results.size());
    }
}

TEST (DialogKeys, KeysDuringTheClosingFadeAreSwallowed)
{
    StandInEditor editor;
    OpenDialog dialog (editor);
    dialog.host->closing = true;

    EXPECT_TRUE (dialog.host->keyPressed (key (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (dialog.host->keyPressed (key (juce::KeyPress::returnKey)));
    // A letter is normally left unconsumed, but during the closing fade it is taken too, so typing
    // does not leak to the editor behind a dialog on its way out.
    EXPECT_TRUE (dialog.host->keyPressed (key ('x')));
    flushPostedCalls();
    EXPECT_TRUE (dialog.results.empty());
}

TEST (DialogKeys, ReturnWithoutContentIsNotTaken)
{
    // With no content there is nobody to accept Return, so it is passed on. Escape never consults
    // the content and is consumed even though no close function has been set.
    EmbeddedDialogHost host (nullptr);
    EXPECT_FALSE (host.keyPressed (key (juce::KeyPress::returnKey)));
    EXPECT_TRUE (host.keyPressed (key (juce::KeyPress::escapeKey))); // taken, with nobody to tell
}

//==============================================================================
TEST (DialogResult, EscapeTwiceQuicklyDeliversOneResult)
{
    StandInEditor editor;
    OpenDialog dialog (editor);

    // Three closes are requested before the message loop runs. The first one decides the code, and
    // the later ones must add neither a result nor a second release.
    dialog.host->keyPressed (key (juce::KeyPress::escapeKey));
    dialog.host->keyPressed (key (juce::KeyPress::escapeKey));
    dialog.host->keyPressed (key (juce::KeyPress::returnKey));
    flushPostedCalls();

    EXPECT_EQ (dialog.results, std::vector<int> { 0 });
    EXPECT_EQ (editor.released, std::vector<juce::Component*> { dialog.host });
}

TEST (DialogResult, EveryCopyOfTheCloseFunctionSharesOneCall)
{
    StandInEditor editor;
    OpenDialog dialog (editor);
    const auto copy = dialog.close;

    copy (1); // on the message thread: delivered at once
    EXPECT_EQ (dialog.results, std::vector<int> { 1 });

    // Three other routes to the same close: the original function, the host's own copy and the
    // posted request. A flag held separately in each copy would let these through.
    dialog.close (0);
    dialog.host->closeFunction (0);
    dialog.host->requestCloseAsync (0);
    flushPostedCalls();

    EXPECT_EQ (dialog.results, std::vector<int> { 1 });
    EXPECT_EQ (editor.released.size(), 1u);
}

TEST (DialogResult, CloseFromAWorkerThreadIsDeliveredOnceOnTheMessageThread)
{
    StandInEditor editor;
    OpenDialog dialog (editor);

    // Each thread gets its own copy of the function, made here before the thread starts, so the
    // threads share only the state behind the copies.
    std::thread first ([close = dialog.close]
                       { close (1); });
    std::thread second ([close = dialog.close]
                        { close (0); });
    first.join();
    second.join();

    // Both threads have finished, yet nothing is delivered until the message loop runs.
    EXPECT_TRUE (dialog.results.empty());
    EXPECT_TRUE (pumpMessagesUntil ([&]
                                    { return ! dialog.results.empty(); }));
    // Gives the losing thread's call a chance to arrive, so that a second delivery would be seen
    // by the size check.
    flushPostedCalls();

    ASSERT_EQ (dialog.results.size(), 1u);
    // Which thread wins depends on scheduling, so either code is right, but only one may arrive.
    EXPECT_TRUE (dialog.results[0] == 0 || dialog.results[0] == 1);
    EXPECT_EQ (dialog.onMessageThread, std::vector<bool> { true });
    EXPECT_EQ (editor.released.size(), 1u);
}

TEST (DialogResult, CloseAfterTheEditorHasGoneDoesNothing)
{
    std::function<void (int)> keptOnMessageThread, keptForWorker;
    std::vector<int> results;

    {
        auto editor = std::make_unique<StandInEditor>();

        // Two dialogs are opened because each close function delivers once. Using one for both
        // calls could let the second stay silent merely because the first had used it up.
        for (auto* kept : { &keptOnMessageThread, &keptForWorker })
            ZovDialog::Factory::showOwnedModal (
                editor.get(), std::make_unique<RecordingContent>(),
                [kept] (ZovModalContent*, juce::Component*, std::function<void (int)> close)
                { *kept = std::move (close); },
                [&results] (ZovModalContent*, int code)
                { results.push_back (code); });
    }

    keptOnMessageThread (1);
    std::thread worker ([&]
                        { keptForWorker (1); });
    worker.join();
    flushPostedCalls();

    EXPECT_TRUE (results.empty());
}

TEST (DialogResult, PostedCloseFindsTheEditorGoneAndDoesNothing)
{
    std::vector<int> results;
    auto editor = std::make_unique<StandInEditor>();
    OpenDialog dialog (*editor);

    // Here the editor is still alive when close is called, so the check that it exists has to be
    // made when the posted call runs, not only when it is posted. Joining first guarantees that
    // order.
    std::thread worker ([close = dialog.close]
                        { close (1); });
    worker.join();
    editor.reset(); // before the posted call runs
    flushPostedCalls();

    // Only results may be read here: the dialog's editor reference and host pointer dangle after
    // the reset.
    EXPECT_TRUE (dialog.results.empty());
}

TEST (DialogResult, ResultCallbackThatDeletesTheEditorIsSafe)
{
    auto editor = std::make_unique<StandInEditor>();
    int results = 0;

    ZovDialog::Factory::showOwnedModal (
        editor.get(), std::make_unique<RecordingContent>(), {},
        [&] (ZovModalContent*, int)
        { ++results; editor.reset(); });

    ASSERT_NE (editor, nullptr);
    // The callback destroys the editor, and with it the host whose closeFunction is being called.
    // After the result is delivered, the close path must not touch either without checking that it
    // still exists.
    editor->hosts.back()->closeFunction (1);

    EXPECT_EQ (results, 1);
    EXPECT_EQ (editor, nullptr);
}

TEST (DialogResult, ResultCallbackCanOpenTheNextDialogOverTheClosingOne)
{
    // The preset flows ask a follow-up question from a result (a name, then "overwrite?").
    StandInEditor editor;
    ManualHiResClock clock;
    std::unique_ptr<OpenDialog> followUp;

    EmbeddedDialogHost* first = nullptr;
    ZovDialog::Factory::showOwnedModal (
        &editor, std::make_unique<RecordingContent>(),
        [&] (ZovModalContent*, juce::Component* host, std::function<void (int)>)
        { first = dynamic_cast<EmbeddedDialogHost*> (host); },
        [&] (ZovModalContent*, int)
        { followUp = std::make_unique<OpenDialog> (editor); });

    // Brings the first dialog to full dim, so the follow-up should take over a complete veil, with
    // dim at 1.
    driveFade (*first, clock);
    clock.now += 250.0;
    first->timerCallback();

    first->closeFunction (1);
    ASSERT_NE (followUp, nullptr);

    // The result came first, then the release: the follow-up already holds the backdrop.
    EXPECT_EQ (editor.released, std::vector<juce::Component*> { first });
    EXPECT_FALSE (first->paintsBackdrop);
    EXPECT_TRUE (followUp->host->paintsBackdrop);
    EXPECT_FLOAT_EQ (followUp->host->dim, 1.0f);
    EXPECT_EQ (editor.getChildren().getLast(), followUp->host);
}

//==============================================================================
TEST (DialogRefusal, NothingIsShownAndTheContentIsDeleted)
{
    struct Case
    {
        const char* name;
        bool plainParent;
        bool nullEditor;
        bool nullContent;
        bool fromWorker;
    };
    // Each row breaks one condition for opening and keeps the others valid, so a refusal can be
    // put down to that condition.
    const Case cases[] = {
        { "no editor", false, true, false, false },
        { "a parent without a dialog stack", true, false, false, false },
        { "no content", false, false, true, false },
        { "off the message thread", false, false, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StandInEditor editor;
        juce::Component plainParent;
        auto deleted = std::make_shared<bool> (false);
        std::unique_ptr<ZovModalContent> content;
        if (! c.nullContent)
            content = std::make_unique<RecordingContent> (true, deleted);

        juce::Component* parent = c.nullEditor ? nullptr : (c.plainParent ? &plainParent : static_cast<juce::Component*> (&editor));
        bool shown = false, resulted = false;
        auto open = [&]
        {
            // Ownership passes to the factory even when it refuses, so it must delete the content
            // itself; neither callback will run to tell the caller.
            ZovDialog::Factory::showOwnedModal (
                parent, std::move (content),
                [&] (ZovModalContent*, juce::Component*, std::function<void (int)>)
                { shown = true; },
                [&] (ZovModalContent*, int)
                { resulted = true; });
        };

        if (c.fromWorker)
            std::thread (open).join();
        else
            open();

        EXPECT_FALSE (shown);
        EXPECT_FALSE (resulted);
        EXPECT_TRUE (editor.hosts.empty());
        EXPECT_EQ (editor.getNumChildComponents(), 0);
        EXPECT_EQ (plainParent.getNumChildComponents(), 0);
        // Without content there was nothing to delete and the flag stays false. In the other rows
        // it must be true as soon as the call has returned or the worker has been joined.
        EXPECT_EQ (*deleted, ! c.nullContent);
    }
}

//==============================================================================
TEST (DialogLayout, ContentIsCentredAtItsOwnSizeOrTheDefault)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> expected;
    };
    // The expected positions follow from a 512 by 528 editor: a width of 480 leaves (512 - 480) /
    // 2 = 16, and a width of 301 leaves 105.5, cut to 105. Width and height fall back to the
    // default separately, so 0 by 200 becomes 480 by 200.
    const Case cases[] = {
        { 0, 0, { 16, 72, 480, 384 } }, // unsized: the default size
        { 480, 384, { 16, 72, 480, 384 } },
        { 480, 180, { 16, 174, 480, 180 } },
        { 301, 101, { 105, 213, 301, 101 } }, // odd sizes: integer halves
        { 0, 200, { 16, 164, 480, 200 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected.toString());
        StandInEditor editor;
        auto content = std::make_unique<ZovModalContent>();
        content->setSize (c.w, c.h);
        OpenDialog dialog (editor, std::move (content));

        EXPECT_EQ (dialog.host->contentLayer->getBounds(), editor.getLocalBounds());
        EXPECT_EQ (dialog.host->content->getBounds(), c.expected);
        // The body sits inside the content layer, so fading the layer's alpha fades the body with
        // it.
        EXPECT_EQ (dialog.host->content->getParentComponent(), dialog.host->contentLayer.get());
        EXPECT_TRUE (dialog.host->content->isVisible());
    }
}

TEST (DialogTick, ContentIsTickedEvery16msWithTheMillisecondCounter)
{
    StandInEditor editor;
    auto content = std::make_unique<RecordingContent>();
    // Taken before the content is moved into the dialog; it is usable only while the host keeps
    // the content alive.
    auto* recording = content.get();
    OpenDialog dialog (editor, std::move (content));

    EXPECT_TRUE (dialog.host->juce::MultiTimer::isTimerRunning (EmbeddedDialogHost::tickTimerId));
    EXPECT_EQ (dialog.host->juce::MultiTimer::getTimerInterval (EmbeddedDialogHost::tickTimerId), 16);

    // Replaced before the message loop runs, so no tick can have recorded the real counter and the
    // first entry must be this value.
    dialog.host->tickClock.source = []
    { return juce::uint32 (123456); };
    EXPECT_TRUE (pumpMessagesUntil ([&]
                                    { return ! recording->ticks.empty(); }));
    EXPECT_EQ (recording->ticks.front(), 123456u);
}

//==============================================================================
TEST (DialogFocus, OpenedDialogHasTheKeyboardFocusInAWindow)
{
    KORVA_RUN_ON_PRIVATE_DISPLAY()

    ShownEditor shown;
    ASSERT_TRUE (shown.waitUntilShowing());
    OpenDialog dialog (shown.editor);

    // False asks for focus on the host itself, not on a child, since it is the host's keyPressed
    // that handles Escape and Return.
    EXPECT_TRUE (pumpMessagesUntil ([&]
                                    { return dialog.host->hasKeyboardFocus (false); }));

    // A key reaches the host the way the window delivers it.
    shown.editor.getPeer()->handleKeyPress (key (juce::KeyPress::escapeKey));
    EXPECT_TRUE (pumpMessagesUntil ([&]
                                    { return ! dialog.results.empty(); }));
    EXPECT_EQ (dialog.results, std::vector<int> { 0 });
}
