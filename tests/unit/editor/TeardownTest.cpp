#include "EditorTestSupport.h"
#include "unit/toolkit/SyntheticInput.h"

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
    openEditor();
    auto& delay = param ("msDelayForPhase");
    GestureLog log;
    delay.addListener (&log);

    auto& control = part<MsDelayForPhaseControl> ("phaseDelayControl");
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
    auto& slotA = part<BarButton> ("slotAButton");
    slotA.onContextMenu (korva::test::rightButton (slotA));
    juce::Component::SafePointer<juce::Component> menu (e.slotMenu());
    ASSERT_NE (menu.getComponent(), nullptr);
    // The menu's look, kept alive past the editor, which shares it.
    const auto look = getSharedCalloutLookAndFeel();
    ASSERT_EQ (&menu->getLookAndFeel(), look.get());

    // Hung elsewhere, the menu is out of reach of the editor's sweep of its own children
    // on the way out: only the dismissal can close it.
    juce::Component elsewhere;
    elsewhere.setSize (400, 300);
    elsewhere.addChildComponent (*menu);

    editor.reset();

    ASSERT_NE (menu.getComponent(), nullptr);
    EXPECT_NE (&menu->getLookAndFeel(), look.get()); // closed at once, not after 250 ms
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return menu == nullptr; }));
}

TEST_F (EditorFixture, WhileClosingTheDismissalResetsTheHeaderHoverAtOnce)
{
    auto& e = openEditor();
    const auto headerButtons = { &part<BarButton> ("previousPresetButton"), &part<BarButton> ("presetDisplay"),
                                 &part<BarButton> ("nextPresetButton") };
    for (auto* b : headerButtons)
    {
        b->getProperties().set ("menuHoverLock", true);
        b->setHoverTarget (1.0f);
        ASSERT_TRUE (b->hoverAnimating);
    }

    e.markClosing (true); // as the destructor sets it before dismissing
    e.dismissPresetCallouts();

    for (auto* b : headerButtons)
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
    // Each menu opened as the user opens it, then hung elsewhere: out of reach of the
    // editor's sweep of its own children, only the dismissals on the way out let go of it.
    using Opener = juce::Component* (*) (KorvaAudioProcessorEditor&);
    const std::pair<const char*, Opener> menus[] = {
        { "browser", [] (KorvaAudioProcessorEditor& e)
          {
              e.showPresetCalloutMenu();
              return e.presetBrowser();
          } },
        { "slot menu", [] (KorvaAudioProcessorEditor& e)
          {
              auto& slotB = requireById<BarButton> (e, "slotBButton");
              slotB.onContextMenu (korva::test::rightButton (slotB));
              return e.slotMenu();
          } },
    };

    for (auto [name, open] : menus)
    {
        SCOPED_TRACE (name);
        juce::Component::SafePointer<juce::Component> box (open (openEditor()));
        ASSERT_NE (box.getComponent(), nullptr);
        juce::Component elsewhere;
        elsewhere.setSize (400, 300);
        elsewhere.addChildComponent (*box);

        ASSERT_TRUE (closeEditorOnWorkerThread());

        // Were the editor still a listener of the box, these would call into freed memory
        // (the address sanitizer stage reports it), and at last the box's deletion would.
        if (box != nullptr)
        {
            box->setVisible (false);
            box->setBounds (0, 0, 50, 50);
        }
        ASSERT_TRUE (pumpMessagesUntil ([&]
                                        { return box == nullptr; },
                                        2000));
    }
}

TEST_F (EditorFixture, DestroyedOnAWorkerThreadWhileAnotherEditorTogglesShortcuts)
{
    KorvaAudioProcessor otherProcessor;
    KorvaAudioProcessorEditor other (otherProcessor);
    auto& shortcuts = requireById<juce::Button> (other, "shortcutsButton");

    for (int round = 0; round < 5; ++round)
    {
        openEditor();

        // The message thread walks the subscription list again and again meanwhile.
        ASSERT_TRUE (closeEditorOnWorkerThread ([&]
                                                { other.buttonClicked (&shortcuts); }))
            << "round " << round;
    }

    // The closed editors left the list: a toggle now leaves this processor alone.
    processor->setUiShortcutsFlags (1);
    other.buttonClicked (&shortcuts);
    other.buttonClicked (&shortcuts);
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
