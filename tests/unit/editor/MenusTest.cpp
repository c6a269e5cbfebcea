#include "EditorParts.h"
#include "EditorTestSupport.h"
#include "unit/toolkit/SyntheticInput.h"

#include <thread>

using namespace korva::editortest;
using namespace korva::editorparts;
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

using OpenedBox = juce::Component::SafePointer<juce::Component>;

/** The browser's box, opened by a click on the preset display. */
OpenedBox openBrowser (KorvaAudioProcessorEditor& e)
{
    e.buttonClicked (&presetDisplay (e));
    return e.presetBrowser();
}

/** The slot menu's box, opened by a right-click on slot A. */
OpenedBox openSlotMenu (KorvaAudioProcessorEditor& e)
{
    juce::Component& slotA = slotAButton (e);
    slotA.mouseDown (korva::test::rightButton (slotA));
    slotA.mouseUp (korva::test::rightButton (slotA));
    return e.slotMenu();
}

bool hoverLocked (BarButton& b) { return (bool) b.getProperties().getWithDefault ("menuHoverLock", false); }

void lockHeader (KorvaAudioProcessorEditor& e)
{
    for (auto* b : { &previousPresetButton (e), &presetDisplay (e), &nextPresetButton (e) })
        b->getProperties().set ("menuHoverLock", true);
}

TEST_F (EditorFixture, DismissingThePresetBrowserClosesItAtOnceAndLiftsTheLocks)
{
    auto& e = openEditor();
    StandInCallout browser (e, e);
    e.holdPresetBrowser (browser.box.get());
    lockHeader (e);

    e.dismissPresetCallouts();

    EXPECT_EQ (e.presetBrowser(), nullptr);
    EXPECT_FALSE (browser.usesOwnLook());
    for (auto* b : { &previousPresetButton (e), &presetDisplay (e), &nextPresetButton (e) })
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
    e.holdSlotMenu (menu.box.get());
    e.dismissStateContextMenu();

    EXPECT_EQ (e.slotMenu(), nullptr);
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
    e.holdSlotMenu (menu.box.get());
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
    e.holdPresetBrowser (browser.box.get());

    std::thread worker ([&]
                        { e.dismissPresetCallouts(); });
    worker.join();

    EXPECT_EQ (e.presetBrowser(), browser.box.get()); // nothing touched off the message thread
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return e.presetBrowser() == nullptr; }));
    EXPECT_FALSE (browser.usesOwnLook());
}

TEST_F (EditorFixture, ACalloutDeletedByItsOwnMeansEmptiesItsHolder)
{
    auto& e = openEditor();
    // Each box deleted by other means than the editor's own dismissal.
    auto browser = openBrowser (e);
    ASSERT_NE (browser.getComponent(), nullptr);
    lockHeader (e);
    delete browser.getComponent();
    EXPECT_EQ (e.presetBrowser(), nullptr);
    EXPECT_FALSE (hoverLocked (presetDisplay (e)));

    auto menu = openSlotMenu (e);
    ASSERT_NE (menu.getComponent(), nullptr);
    delete menu.getComponent();
    EXPECT_EQ (e.slotMenu(), nullptr);

    // Later dismissals find nothing to close.
    e.dismissPresetCallouts();
    e.dismissStateContextMenu();
}

TEST_F (EditorFixture, ClearingTheLocksWaitsWhileTheBrowserShows)
{
    KORVA_REQUIRE_DISPLAY();
    auto& e = openEditor();
    showOnDesktop();
    auto browser = openBrowser (e);
    ASSERT_NE (browser.getComponent(), nullptr);
    ASSERT_TRUE (browser->isShowing());
    lockHeader (e);

    e.clearMenuHoverLocks();
    EXPECT_TRUE (hoverLocked (presetDisplay (e)));

    browser->setVisible (false);
    e.clearMenuHoverLocks();
    EXPECT_FALSE (hoverLocked (presetDisplay (e)));
    EXPECT_FALSE (hoverLocked (previousPresetButton (e)));
}

TEST_F (EditorFixture, OnlyTheHeaderButtonUnderTheMouseKeepsItsHover)
{
    // The pointer is the X server's, shared by every program on it.
    KORVA_RUN_ON_PRIVATE_DISPLAY();
    auto& e = openEditor();
    showOnDesktop();

    for (auto* b : { &previousPresetButton (e), &presetDisplay (e), &nextPresetButton (e) })
        b->setHoverTarget (1.0f);

    const auto target = presetDisplay (e).getScreenBounds().getCentre();
    juce::Desktop::setMousePosition (target);
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt() == target; }));

    e.recheckHeaderHover();

    EXPECT_FLOAT_EQ (presetDisplay (e).hoverTo, 1.0f);
    EXPECT_FLOAT_EQ (previousPresetButton (e).hoverTo, 0.0f);
    EXPECT_FLOAT_EQ (nextPresetButton (e).hoverTo, 0.0f);
}

TEST_F (EditorFixture, ACalloutShowingOrHidingLiftsTheLocksShortlyAfter)
{
    auto& e = openEditor();
    StandInCallout menu (e, e);
    lockHeader (e);

    menu.box->setVisible (false); // the editor hears of it as the box's listener

    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return ! hoverLocked (presetDisplay (e)); }));
}

} // namespace
