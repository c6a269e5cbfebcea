/*
 * Sends key presses and shortcuts-button clicks straight to an editor and checks what they change:
 * the active slot, the bypass parameter, button states, and the shortcuts switch with its
 * preference file. A press returns whether the editor took the key, so a refused key is checked
 * together with state that had to stay as it was. No message loop is run between an action and its
 * checks, so each effect has to be in place when the call returns.
 */
#include "EditorParts.h"
#include "EditorTestSupport.h"
#include "support/ShownSlot.h"
#include "ui/dialogs/DialogFactory.h"

using namespace korva::editortest;
using namespace korva::editorparts;
using korva::state::SlotId;
using korva::test::shownSlot;

namespace
{

/** Presses a key on the editor as the framework would: through its key listeners. */
bool press (KorvaAudioProcessorEditor& e, const juce::KeyPress& key) { return e.handleKey (key); }

juce::KeyPress letter (char c, int mods = 0) { return juce::KeyPress (c, juce::ModifierKeys (mods), (juce::juce_wchar) c); }

TEST_F (EditorFixture, LetterKeysRunTheirCommands)
{
    auto& e = openEditor();

    // Slot A is active in a new editor, so this key moves to B. It is sent in lower case and the
    // next two as capitals: both forms run commands.
    EXPECT_TRUE (press (e, letter ('a')));
    EXPECT_FALSE (processor->isSlotAActive());
    EXPECT_EQ (shownSlot (e), SlotId::B);

    EXPECT_TRUE (press (e, letter ('B')));
    EXPECT_GT (param ("bypassOn").getValue(), 0.5f);

    EXPECT_TRUE (press (e, letter ('I')));
    EXPECT_TRUE (extraControlsButton (e).getToggleState());
}

TEST_F (EditorFixture, ControlCDoesNotCopyTheSlot)
{
    auto& e = openEditor();
    // Gives slot A a name of its own before the ids are read, so a copy into the other slot would
    // show up in the comparison below.
    processor->setSlotPresetName (SlotId::A, "User/Mine");
    const auto before = processor->getSlotPresetIds();

    EXPECT_FALSE (press (e, letter ('c', juce::ModifierKeys::ctrlModifier)));
    EXPECT_FALSE (press (e, letter ('c', juce::ModifierKeys::altModifier)));
    EXPECT_EQ (processor->getSlotPresetIds(), before);
    EXPECT_FALSE (highlightOverlay (e).isVisible());
}

TEST_F (EditorFixture, NoShortcutWhileADialogIsOpen)
{
    auto& e = openEditor();
    ZovDialog::Factory::showConfirm (&e, "Title", "Message", "OK", {}, [] (int) {});
    ASSERT_EQ (e.dialogs().openCount(), 1);

    EXPECT_FALSE (press (e, letter ('A')));
    EXPECT_TRUE (processor->isSlotAActive());
    EXPECT_EQ (shownSlot (e), SlotId::A);
}

TEST_F (EditorFixture, ShortcutsOffLeaveOnlyTheTuningKey)
{
    auto& e = openEditor();
    // 2 is the switch's off state and 3 its on state, as the button test below shows.
    processor->setUiShortcutsFlags (2);

    EXPECT_FALSE (press (e, letter ('A')));
    EXPECT_TRUE (processor->isSlotAActive());
    EXPECT_TRUE (press (e, letter ('G')));
}

TEST_F (EditorFixture, ShortcutsButtonTogglesTheSwitchAndWritesTheFile)
{
    auto& e = openEditor();
    ASSERT_TRUE (processor->areUiShortcutsOn());

    e.buttonClicked (&shortcutsButton (e));
    EXPECT_EQ (processor->getUiShortcutsFlags(), 2);
    EXPECT_FALSE (shortcutsButton (e).getToggleState());
    EXPECT_EQ (zovUiShortcuts::getShortcutPreferenceFile ("KORVA").loadFileAsString(), "0\n");
    EXPECT_EQ (shortcutsButton (e).customFillColour.getARGB(), 0xff2d2d2du);

    e.buttonClicked (&shortcutsButton (e));
    EXPECT_EQ (processor->getUiShortcutsFlags(), 3);
    EXPECT_EQ (zovUiShortcuts::getShortcutPreferenceFile ("KORVA").loadFileAsString(), "1\n");
    EXPECT_EQ (shortcutsButton (e).customFillColour.getARGB(), 0xffd368acu);
}

TEST_F (EditorFixture, AToggleInOneEditorRestylesTheOther)
{
    // Declared before `second`, so it outlives the editor built on it: locals are destroyed in
    // reverse order.
    KorvaAudioProcessor secondProcessor;
    auto& first = openEditor();
    KorvaAudioProcessorEditor second (secondProcessor);

    first.buttonClicked (&shortcutsButton (first));

    EXPECT_EQ (secondProcessor.getUiShortcutsFlags(), 2);
    EXPECT_FALSE (shortcutsButton (second).getToggleState());
}

} // namespace
