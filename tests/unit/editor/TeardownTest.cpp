#include "EditorTestSupport.h"

#include <vector>

using korva::state::SlotId;

using namespace korva::editortest;
using korva::test::pumpMessagesUntil;

namespace
{

juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, juce::Point<float> down)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, down, now, 1, false);
}

TEST_F (EditorFixture, ClosingMidDelayDragEndsTheHostGestureFirst)
{
    auto& e = openEditor();
    auto& delay = param ("msDelayForPhase");
    GestureLog log;
    delay.addListener (&log);

    auto& control = e.phaseDelayControl;
    const juce::Point<float> start { 30.0f, 16.0f };
    control.mouseDown (mouseAt (control, start, start));
    control.mouseDrag (mouseAt (control, start.translated (0.0f, -40.0f), start));
    ASSERT_TRUE (control.isDragging());
    ASSERT_EQ (log.count ("begin"), 1);
    ASSERT_GT (plain ("msDelayForPhase"), 0.0f);

    editor.reset();

    EXPECT_EQ (log.count ("end"), 1);
    EXPECT_EQ (log.events.back(), "end");
    delay.removeListener (&log);
}

TEST_F (EditorFixture, ClosingWithDialogsOpenDeletesEveryHost)
{
    openEditor();
    const auto hosts = openDialogHosts (3);

    editor.reset();

    for (auto& host : hosts)
        EXPECT_EQ (host.getComponent(), nullptr);
}

TEST_F (EditorFixture, ClosingWithTheSlotMenuOpenClosesItWithoutAFade)
{
    auto& e = openEditor();
    juce::Component elsewhere;
    elsewhere.setSize (400, 300);
    juce::Component content;
    content.setSize (100, 60);
    juce::LookAndFeel_V4 look;
    juce::CallOutBox menu (content, { 100, 20, 10, 10 }, &elsewhere);
    menu.setLookAndFeel (&look);
    menu.addComponentListener (&e);
    e.stateMenuHolder = &menu;

    editor.reset();

    EXPECT_NE (&menu.getLookAndFeel(), &look); // closed at once, not after 250 ms
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return ! menu.isVisible(); }));
}

TEST_F (EditorFixture, WhileClosingTheDismissalResetsTheHeaderHoverAtOnce)
{
    auto& e = openEditor();
    for (auto* b : { &e.previousPresetButton, &e.presetDisplay, &e.nextPresetButton })
    {
        b->getProperties().set ("menuHoverLock", true);
        b->setHoverTarget (1.0f);
        ASSERT_TRUE (b->hoverAnimating);
    }

    e.isClosing = true; // as the destructor sets it before dismissing
    e.dismissPresetCallouts();

    for (auto* b : { &e.previousPresetButton, &e.presetDisplay, &e.nextPresetButton })
    {
        EXPECT_FALSE (b->hoverAnimating);
        EXPECT_FALSE (b->isTimerRunning());
        EXPECT_FLOAT_EQ (b->hoverAmount, 0.0f);
        EXPECT_FLOAT_EQ (b->hoverTo, 0.0f);
        EXPECT_FALSE ((bool) b->getProperties()["menuHoverLock"]);
    }
}

TEST_F (EditorFixture, DestroyedOnAWorkerThreadWhileTheMessageThreadRuns)
{
    auto& e = openEditor();
    e.setVisible (true);
    ASSERT_TRUE (closeEditorOnWorkerThread());

    // Nothing posted by or for the editor runs into freed memory afterwards.
    korva::test::pumpMessagesFor (50);
}

TEST_F (EditorFixture, DestroyedOnAWorkerThreadWithMenusOpenLeavesNoBoxListeningToIt)
{
    auto& e = openEditor();
    juce::Component elsewhere;
    elsewhere.setSize (400, 300);
    juce::Component browserContent, menuContent;
    browserContent.setSize (100, 60);
    menuContent.setSize (100, 60);
    juce::CallOutBox browser (browserContent, { 100, 20, 10, 10 }, &elsewhere);
    juce::CallOutBox menu (menuContent, { 100, 20, 10, 10 }, &elsewhere);
    for (auto* box : { &browser, &menu })
        box->addComponentListener (&e);
    e.presetCalloutHolder = &browser;
    e.stateMenuHolder = &menu;

    ASSERT_TRUE (closeEditorOnWorkerThread());

    // Were the editor still a listener of either box, these would call into freed memory
    // (the address sanitizer stage reports it).
    browser.setVisible (false);
    menu.setVisible (false);
    browser.setBounds (0, 0, 50, 50);
    korva::test::pumpMessagesFor (50);
}

TEST_F (EditorFixture, DestroyedOnAWorkerThreadWhileAnotherEditorTogglesShortcuts)
{
    KorvaAudioProcessor otherProcessor;
    KorvaAudioProcessorEditor other (otherProcessor);

    for (int round = 0; round < 5; ++round)
    {
        openEditor();

        // The message thread walks the subscription list again and again meanwhile.
        ASSERT_TRUE (closeEditorOnWorkerThread ([&]
                                                { other.buttonClicked (&other.shortcutsButton); }))
            << "round " << round;
    }

    // The closed editors left the list: a toggle now leaves this processor alone.
    processor->setUiShortcutsFlags (1);
    other.buttonClicked (&other.shortcutsButton);
    other.buttonClicked (&other.shortcutsButton);
    EXPECT_EQ (processor->getUiShortcutsFlags(), 1);
}

TEST_F (EditorFixture, EditorsComeAndGoWithoutLeavingListeners)
{
    for (int i = 0; i < 5; ++i)
    {
        openEditor();
        editor.reset();
    }

    // The processor's change messages reach no editor that is gone. The processor does
    // not show who listens to it, so this test asserts nothing itself: it exists for the
    // address sanitizer stage, which reports a message delivered to a freed editor (a
    // Release build may carry on through one unnoticed).
    processor->setSlotPresetName (SlotId::A, "User/After");
    processor->sendSynchronousChangeMessage();
}

} // namespace
