#include "EditorTestSupport.h"

#include <thread>

using namespace korva::editortest;
using korva::test::pumpMessagesUntil;

namespace
{

/** A call-out box as the browser and the slot menu make one: over a parent component,
    with the editor listening to it. Built with a parent, it has no self-closing timer. */
struct StandInCallout
{
    juce::Component content;
    std::unique_ptr<juce::CallOutBox> box;
    juce::LookAndFeel_V4 look;

    StandInCallout (juce::Component& parent, KorvaAudioProcessorEditor& editor)
    {
        content.setSize (120, 80);
        box = std::make_unique<juce::CallOutBox> (content, juce::Rectangle<int> (200, 40, 20, 10), &parent);
        box->setLookAndFeel (&look);
        box->addComponentListener (&editor);
    }

    ~StandInCallout()
    {
        if (box != nullptr)
            box->setLookAndFeel (nullptr);
    }

    bool usesOwnLook() const { return &box->getLookAndFeel() == &look; }
};

bool hoverLocked (BarButton& b) { return (bool) b.getProperties().getWithDefault ("menuHoverLock", false); }

void lockHeader (KorvaAudioProcessorEditor& e)
{
    for (auto* b : { &e.previousPresetButton, &e.presetDisplay, &e.nextPresetButton })
        b->getProperties().set ("menuHoverLock", true);
}

TEST_F (EditorFixture, DismissingThePresetBrowserClosesItAtOnceAndLiftsTheLocks)
{
    auto& e = openEditor();
    StandInCallout browser (e, e);
    e.presetCalloutHolder = browser.box.get();
    lockHeader (e);

    e.dismissPresetCallouts();

    EXPECT_EQ (e.presetCalloutHolder.get(), nullptr);
    EXPECT_FALSE (browser.usesOwnLook());
    for (auto* b : { &e.previousPresetButton, &e.presetDisplay, &e.nextPresetButton })
        EXPECT_FALSE (hoverLocked (*b));
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return ! browser.box->isVisible(); }));
}

TEST_F (EditorFixture, DismissingTheSlotMenuStopsClicksAtOnceAndClosesItAfterTheFade)
{
    auto& e = openEditor();
    auto now = std::make_shared<juce::uint32> (100000u);
    e.useClock ([now]
                { return *now; });
    StandInCallout menu (e, e);
    e.stateMenuHolder = menu.box.get();
    e.dismissStateContextMenu();

    EXPECT_EQ (e.stateMenuHolder.get(), nullptr);
    bool selfClicks = true, childClicks = true;
    menu.box->getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_FALSE (selfClicks);
    EXPECT_FALSE (childClicks);
    EXPECT_TRUE (menu.usesOwnLook());

    // A second request during the fade does nothing.
    e.dismissStateContextMenu();

    // The box is closed once the fade has run, 250 ms after the request on the
    // editor's clock, and not before.
    *now += 249;
    tick();
    EXPECT_TRUE (menu.usesOwnLook());
    *now += 1;
    tick();
    EXPECT_FALSE (menu.usesOwnLook());
}

TEST_F (EditorFixture, HidingTheEditorClosesAFadingSlotMenuAtOnce)
{
    KORVA_REQUIRE_DISPLAY();
    auto& e = openEditor();
    auto now = std::make_shared<juce::uint32> (100000u);
    e.useClock ([now]
                { return *now; });
    showOnDesktop();
    StandInCallout menu (e, e);
    e.stateMenuHolder = menu.box.get();
    e.dismissStateContextMenu();
    ASSERT_TRUE (menu.usesOwnLook()); // fading, on a clock that does not move

    // Hidden, the editor's timer stops and nothing would tick the fade.
    e.setVisible (false);
    EXPECT_FALSE (menu.usesOwnLook());
    EXPECT_FALSE (e.isFading());
}

TEST_F (EditorFixture, ADismissalFromAWorkerThreadClosesTheBrowserOnTheMessageThread)
{
    auto& e = openEditor();
    StandInCallout browser (e, e);
    e.presetCalloutHolder = browser.box.get();

    std::thread worker ([&]
                        { e.dismissPresetCallouts(); });
    worker.join();

    EXPECT_EQ (e.presetCalloutHolder.get(), browser.box.get()); // nothing touched off the message thread
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return e.presetCalloutHolder.get() == nullptr; }));
    EXPECT_FALSE (browser.usesOwnLook());
}

TEST_F (EditorFixture, ACalloutDeletedByItsOwnMeansEmptiesItsHolder)
{
    auto& e = openEditor();
    {
        StandInCallout browser (e, e);
        StandInCallout menu (e, e);
        e.presetCalloutHolder = browser.box.get();
        e.stateMenuHolder = menu.box.get();
        lockHeader (e);
    }

    EXPECT_EQ (e.presetCalloutHolder.get(), nullptr);
    EXPECT_EQ (e.stateMenuHolder.get(), nullptr);
    EXPECT_FALSE (hoverLocked (e.presetDisplay));

    // Later dismissals find nothing to close.
    e.dismissPresetCallouts();
    e.dismissStateContextMenu();
}

TEST_F (EditorFixture, ClearingTheLocksWaitsWhileTheBrowserShows)
{
    KORVA_REQUIRE_DISPLAY();
    auto& e = openEditor();
    showOnDesktop();
    StandInCallout browser (e, e);
    e.presetCalloutHolder = browser.box.get();
    ASSERT_TRUE (browser.box->isShowing());
    lockHeader (e);

    e.clearMenuHoverLocks();
    EXPECT_TRUE (hoverLocked (e.presetDisplay));

    browser.box->setVisible (false);
    e.clearMenuHoverLocks();
    EXPECT_FALSE (hoverLocked (e.presetDisplay));
    EXPECT_FALSE (hoverLocked (e.previousPresetButton));
}

TEST_F (EditorFixture, OnlyTheHeaderButtonUnderTheMouseKeepsItsHover)
{
    // The pointer is the X server's, shared by every program on it.
    KORVA_RUN_ON_PRIVATE_DISPLAY();
    auto& e = openEditor();
    showOnDesktop();

    for (auto* b : { &e.previousPresetButton, &e.presetDisplay, &e.nextPresetButton })
        b->setHoverTarget (1.0f);

    const auto target = e.presetDisplay.getScreenBounds().getCentre();
    juce::Desktop::setMousePosition (target);
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt() == target; }));

    e.recheckHeaderHover();

    EXPECT_FLOAT_EQ (e.presetDisplay.hoverTo, 1.0f);
    EXPECT_FLOAT_EQ (e.previousPresetButton.hoverTo, 0.0f);
    EXPECT_FLOAT_EQ (e.nextPresetButton.hoverTo, 0.0f);
}

TEST_F (EditorFixture, ACalloutShowingOrHidingLiftsTheLocksShortlyAfter)
{
    auto& e = openEditor();
    StandInCallout menu (e, e);
    lockHeader (e);

    menu.box->setVisible (false); // the editor hears of it as the box's listener

    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return ! hoverLocked (e.presetDisplay); }));
}

} // namespace
