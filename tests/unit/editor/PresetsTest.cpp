/*
 * Runs the real editor's preset handling from files on disk to the label on the preset display,
 * along with the dialogs and the browser box that sit over the editor. Preset files go into the
 * user folder, a scan turns the folders into the editor's list, and a load by id puts a preset
 * into the processor's active slot and relabels the display. Tests that write presets behind an
 * open editor call rebuildPresetList() before they rely on the list. Dialogs opened through the
 * fixture fade on a clock the test steps, while the browser closes through the message queue and
 * has to be waited for.
 */
#include "EditorParts.h"
#include "EditorTestSupport.h"
#include "support/ShownSlot.h"

#include "editor/presets/MenuCallOutBox.h"
#include "editor/presets/PresetBrowser.h"
#include "state/PresetManager.h"
#include "ui/dialogs/DialogContents.h"
#include "ui/dialogs/DialogFactory.h"
#include "unit/flows/FlowsTestSupport.h"
#include "unit/toolkit/SyntheticInput.h"

#include <string>
#include <unistd.h>

using namespace korva::editortest;
using namespace korva::editorparts;
using korva::state::SlotId;
using korva::test::shownSlot;
using ZovDialog::EmbeddedDialogHost;
using RowKind = ZovDialog::PresetCalloutContent::RowKind;

namespace
{
/** The real editor with its dialogs, its browser and its preset folder at hand. */
class EditorPresetsFixture : public EditorFixture
{
protected:
    // The base teardown comes first, so messages still queued after it run here and not in the
    // next test.
    void TearDown() override
    {
        EditorFixture::TearDown();
        korva::test::pumpMessagesFor (5);
    }

    PresetManager& manager() { return *processor->getPresetManager(); }

    /** Opens a notice over the editor, with its fade on the test's clock. */
    EmbeddedDialogHost& openNotice (std::vector<int>* results = nullptr)
    {
        // The callback keeps the bare pointer, so a vector passed in has to outlive the dialog.
        ZovDialog::Factory::showConfirm (editor.get(), "Title", "Message", "OK", {},
                                         [results] (int code)
                                         {
                                             if (results != nullptr)
                                                 results->push_back (code);
                                         });
        // The newest dialog is the last in the list, and it has to be there as soon as showConfirm
        // returns. Its fade is then handed to the test's clock, without which closeDialog() could
        // not run it to its end.
        auto& host = *editor->dialogs().hosts().back();
        fade.drive (host);
        return host;
    }

    /** Ends a dialog with a result and runs its closing fade to the end. */
    void closeDialog (EmbeddedDialogHost& host, int result)
    {
        // This starts the closing, and the host leaves the stack when the fade has ended. The
        // single 250 ms step covers the whole fade, so the caller should not use its host
        // reference afterwards.
        host.closeFunction (result);
        fade.step (host, 250.0);
    }

    // Gives null when no dialog is open, when the top one is not an EmbeddedDialogHost, or when
    // its content is of another type. A dynamic_cast of a null pointer is null, so the empty stack
    // needs no check of its own.
    template <typename ContentType>
    ContentType* topContent() const
    {
        auto* host = editor->dialogs().top();
        auto* dialogHost = dynamic_cast<EmbeddedDialogHost*> (host);
        return dialogHost != nullptr ? dynamic_cast<ContentType*> (dialogHost->content.get()) : nullptr;
    }

    // A dialog must be open, since the top is dereferenced without a check. A top of another type
    // makes the reference cast throw std::bad_cast.
    EmbeddedDialogHost& topHost() const { return dynamic_cast<EmbeddedDialogHost&> (*editor->dialogs().top()); }

    //==============================================================================
    juce::CallOutBox* browser() const { return dynamic_cast<juce::CallOutBox*> (editor->presetBrowser()); }

    // The browser must be open. The reference belongs to the current box and is not to be kept
    // past its closing, because the next opening has its own content.
    ZovDialog::PresetCalloutContent& browserContent() const
    {
        return dynamic_cast<ZovDialog::PresetCalloutContent&> (
            dynamic_cast<korva::presets::MenuCallOutBox&> (*browser()).getContent());
    }

    // Gives an index into the rows visible now, or -1 when none matches, so it has to be asked
    // again once the rows change. The save and delete rows are looked up with an empty key, and
    // there the kind tells them apart.
    int browserRow (const juce::String& key, RowKind kind = RowKind::preset) const
    {
        const auto& rows = browserContent().visibleRows;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].kind == kind && rows[i].key == key)
                return (int) i;
        return -1;
    }

    /** Clicks a browser row as the mouse would, on the framework's row component. */
    void clickBrowserRow (int row)
    {
        auto& c = browserContent();
        // A JUCE list box keeps components for the rows near the visible part, so the row has to
        // be scrolled into view before its component can be found.
        c.list.scrollToEnsureRowIsOnscreen (row);
        auto* viewed = c.list.getViewport()->getViewedComponent();
        // Rows are stacked from the top at a fixed height, so row 3 starts at three row heights,
        // and 5 pixels further in lies inside it. If no row component is there, the answer is null
        // or the viewed component itself, and both are refused next.
        auto* rowComponent = viewed->getComponentAt (5, row * ZovDialog::PresetCalloutContent::rowHeight + 5);
        // An ASSERT in a helper returns from the helper alone, so the calling test carries on
        // after the failure is recorded.
        ASSERT_TRUE (rowComponent != nullptr && rowComponent != viewed) << "row " << row << " is not on screen";
        rowComponent->mouseDown (korva::test::leftButton (*rowComponent));
        // The press may already have closed the browser and taken the row component with it. The
        // release is sent while the box is still there and skipped otherwise.
        if (browser() != nullptr)
            rowComponent->mouseUp (korva::test::leftButton (*rowComponent));
    }

    /** Writes a user preset with the given drive and returns its file. */
    juce::File writeUserPreset (const juce::String& relativePath, float drive)
    {
        // A preset file is saved from the current parameters, so the drive is changed for the save
        // and put back afterwards. The other parameters go into the file as they stand.
        const auto before = plain ("korvaDrive");
        korva::test::setPlainValue (params(), "korvaDrive", drive);
        const auto file = manager().userDir.getChildFile (relativePath);
        // The path may name a category, as "Bass/Fat.zov" does, and that folder has to exist
        // before the save.
        file.getParentDirectory().createDirectory();
        EXPECT_EQ (manager().savePresetFile (file).code, 0) << relativePath;
        korva::test::setPlainValue (params(), "korvaDrive", before);
        return file;
    }

    // Blanks at either end of the label are dropped, so this cannot tell "Lead" from "Lead ".
    // Tests that care about such names compare ids.
    juce::String shownPresetName() const { return presetDisplay (*editor).getButtonText().trim(); }

    // Shared by openNotice(), which connects a dialog to it, and closeDialog(), which moves it.
    korva::test::ManualFadeClock fade;
};

//==============================================================================
TEST_F (EditorPresetsFixture, TheEditorIsTheDialogsStackOwner)
{
    auto& e = openEditor();
    auto& host = openNotice();

    // Addresses are compared, not contents: both calls have to give the very same list and not
    // equal copies.
    EXPECT_EQ (&e.getDialogHosts(), &e.dialogs().hosts());
    EXPECT_EQ (e.dialogs().openCount(), 1);
    EXPECT_EQ (e.dialogs().top(), &host);
    EXPECT_EQ (host.getParentComponent(), &e);
    EXPECT_EQ (host.getBounds(), e.getLocalBounds());

    closeDialog (host, 1);
    EXPECT_EQ (e.dialogs().openCount(), 0);
    EXPECT_TRUE (e.dialogs().hosts().empty());
    EXPECT_EQ (e.dialogs().top(), nullptr);
}

TEST_F (EditorPresetsFixture, WithADialogOpenNoShortcutActs)
{
    auto& e = openEditor();
    const auto press = [&e] (const juce::KeyPress& key)
    { return e.handleKey (key); };
    // The character is passed as the key's text as well as its code, as a typed letter has both.
    // The shifted arrows have no text.
    const auto letter = [] (char c)
    { return juce::KeyPress (c, {}, (juce::juce_wchar) c); };
    const auto shifted = [] (int code)
    { return juce::KeyPress (code, juce::ModifierKeys::shiftModifier, 0); };

    auto& host = openNotice();
    // Taken after the dialog opened, so the later comparison covers what the keys did and nothing
    // before them.
    const auto idsBefore = processor->getSlotPresetIds();

    const juce::KeyPress keys[] { letter ('a'), letter ('B'), letter ('c'), letter ('i'), letter ('p'), letter ('g'),
                                  shifted (juce::KeyPress::rightKey), shifted (juce::KeyPress::leftKey) };

    for (const auto& key : keys)
    {
        SCOPED_TRACE (key.getTextDescription());
        EXPECT_FALSE (press (key));
        // An action that a key posted instead of doing at once gets its chance to run here, before
        // the state is checked.
        korva::test::pumpMessagesFor (5);
    }

    EXPECT_TRUE (processor->isSlotAActive());
    EXPECT_EQ (shownSlot (e), SlotId::A);
    EXPECT_LE (param ("bypassOn").getValue(), 0.5f);
    EXPECT_FALSE (extraControlsButton (e).getToggleState());
    EXPECT_EQ (e.presetBrowser(), nullptr);
    EXPECT_EQ (processor->getSlotPresetIds(), idsBefore);
    EXPECT_EQ (e.dialogs().openCount(), 1);

    // Once the dialog has gone the same keys act again.
    closeDialog (host, 0);
    ASSERT_EQ (e.dialogs().openCount(), 0);
    // One of the keys refused above now returns true and switches bypass on, so it was the dialog
    // that held it back.
    EXPECT_TRUE (press (letter ('B')));
    EXPECT_GT (param ("bypassOn").getValue(), 0.5f);
}

TEST_F (EditorPresetsFixture, TheBypassDimIsHiddenUnderADialogAndBackAtOnceAfterTheLastCloses)
{
    // bypassedAtOpening is the state in which the editor opens, bypassed the one in force when the
    // last dialog closes. The dim has to follow the second, which is why two of the rows change it
    // in between.
    struct Case
    {
        const char* name;
        bool bypassedAtOpening, bypassed;
    };

    const Case cases[] {
        { "bypassed", true, true },
        { "not bypassed", false, false },
        { "bypass switched on under the dialog", false, true },
        { "bypass switched off under the dialog", true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setNormalised ("bypassOn", c.bypassedAtOpening ? 1.0f : 0.0f);
        auto& e = openEditor();
        tick();
        ASSERT_EQ (bypassOverlay (e).isVisible(), c.bypassedAtOpening);

        // Two dialogs are needed to show that closing one is not enough: the dim must stay hidden
        // until none is left.
        auto& first = openNotice();
        auto& second = openNotice();
        EXPECT_FALSE (bypassOverlay (e).isVisible());

        // The editor's own refresh and restacking keep it hidden while a dialog is open,
        // whatever bypass does meanwhile.
        setNormalised ("bypassOn", c.bypassed ? 1.0f : 0.0f);
        korva::test::flushPostedCalls();
        tick();
        e.restackOverlays();
        EXPECT_FALSE (bypassOverlay (e).isVisible());

        closeDialog (second, 1);
        EXPECT_EQ (e.dialogs().openCount(), 1);
        EXPECT_FALSE (bypassOverlay (e).isVisible());

        // The overlay's start time comes from the running millisecond counter and cannot be known
        // in advance. Readings before and after the close give the bounds it has to lie between.
        const auto lastCloseFrom = juce::Time::getMillisecondCounter();
        closeDialog (first, 1);
        const auto lastCloseTo = juce::Time::getMillisecondCounter();
        ASSERT_EQ (e.dialogs().openCount(), 0);
        EXPECT_EQ (bypassOverlay (e).isVisible(), c.bypassed);

        if (c.bypassed)
        {
            // A hold from 0 that reaches the bypass strength and stays there.
            EXPECT_EQ (bypassOverlay (e).fadeMode, (int) EphemeralOverlay::hold);
            const auto start = bypassOverlay (e).phaseStartMs; // when the last dialog closed
            EXPECT_GE (start, lastCloseFrom);
            EXPECT_LE (start, lastCloseTo);
            bypassOverlay (e).tick (start + 250);
            // JUCE stores a component's alpha in 8 bits, so a difference of one step, 1/255, is
            // allowed.
            EXPECT_NEAR (bypassOverlay (e).getAlpha(), DialogStack::bypassPeakAlpha, 1.0f / 255.0f);
            bypassOverlay (e).tick (start + 5000);
            EXPECT_NEAR (bypassOverlay (e).getAlpha(), DialogStack::bypassPeakAlpha, 1.0f / 255.0f);

            // In its place in front of the pedal, under the header.
            EXPECT_GT (e.getIndexOfChildComponent (&bypassOverlay (e)), e.getIndexOfChildComponent (&driveKnob (e)));
            EXPECT_LT (e.getIndexOfChildComponent (&bypassOverlay (e)), e.getIndexOfChildComponent (&presetDisplay (e)));
        }

        // Each case sets bypass before opening, so the editor has to go for the next case to start
        // with a new one.
        editor.reset();
    }
}

TEST_F (EditorPresetsFixture, ClosingTheEditorWithADialogFadingOutLeavesTheBypassDimAlone)
{
    setNormalised ("bypassOn", 1.0f);
    auto& e = openEditor();
    auto& host = openNotice();
    // A SafePointer turns null when its component is deleted, so the host can still be asked about
    // after the editor is gone.
    juce::Component::SafePointer<juce::Component> weakHost (&host);
    host.closeFunction (1); // the fade starts and is left running

    editor.reset();

    // Checked with no message pumped since the reset, so the host has to be deleted along with the
    // editor and not by a later message.
    EXPECT_EQ (weakHost.getComponent(), nullptr);
    korva::test::pumpMessagesFor (300); // the fade's timer and posted calls find nothing
    // The reference dangles by now; it is named to quiet the unused warning and must not be read.
    juce::ignoreUnused (e);
}

//==============================================================================
TEST_F (EditorPresetsFixture, TheListIsTheScannedPresetFolder)
{
    auto& e = openEditor();
    writeUserPreset ("Bass/Fat.zov", 6.0f);

    e.rebuildPresetList();

    ASSERT_FALSE (e.presets().empty());
    std::vector<juce::String> ids;
    for (const auto& entry : e.presets())
        ids.push_back (entry.id);

    // A fresh scan of the same folder is the yardstick, for order as well as contents. Two equally
    // wrong lists would still match, so two known ids are looked for afterwards. An id is the path
    // below the presets root without its extension, so Bass/Fat.zov in the user folder becomes
    // User/Bass/Fat.
    const auto expected = korva::presets::scanPresetFolder (manager().presetsRoot);
    ASSERT_EQ (e.presets().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (e.presets()[i].id, expected[i].id);

    EXPECT_NE (std::find (ids.begin(), ids.end(), "Factory/Heat"), ids.end());
    EXPECT_NE (std::find (ids.begin(), ids.end(), "User/Bass/Fat"), ids.end());
}

TEST_F (EditorPresetsFixture, NextAndPreviousFindTheExactIdBeforeOneThatDiffersInCase)
{
    // On Linux both files are there and both are listed, next to each other.
    writeUserPreset ("abc.zov", 3.0f);
    // The two files hold different drives, 3 and 7, so the parameter tells which one was really
    // loaded.
    writeUserPreset ("ABC.zov", 7.0f);
    auto& e = openEditor();
    e.rebuildPresetList();

    const auto lower = korva::presets::findPresetIndex (e.presets(), "User/abc");
    const auto upper = korva::presets::findPresetIndex (e.presets(), "User/ABC");
    ASSERT_GE (lower, 0);
    ASSERT_GE (upper, 0);
    ASSERT_EQ (std::abs (lower - upper), 1);

    // Which of the two comes first is left open; the smaller index is taken as the first.
    const auto first = e.presets()[(size_t) juce::jmin (lower, upper)].id;
    const auto second = e.presets()[(size_t) juce::jmax (lower, upper)].id;
    // The list wraps round: with five presets and the pair at 3 and 4, the one after is (4 + 1) %
    // 5 = 0.
    const auto after = e.presets()[((size_t) juce::jmax (lower, upper) + 1) % e.presets().size()].id;

    e.loadPresetByName (first);
    ASSERT_EQ (processor->getSlotsView().presetId (SlotId::A), first);

    // A step starts from the position of the loaded id. A lookup that ignored case could find the
    // twin instead, and the arrows could then get stuck on the pair.
    e.buttonClicked (&nextPresetButton (e));
    EXPECT_EQ (processor->getSlotsView().presetId (SlotId::A), second);
    EXPECT_FLOAT_EQ (plain ("korvaDrive"), second == "User/abc" ? 3.0f : 7.0f);

    e.buttonClicked (&nextPresetButton (e));
    EXPECT_EQ (processor->getSlotsView().presetId (SlotId::A), after);

    e.buttonClicked (&previousPresetButton (e));
    e.buttonClicked (&previousPresetButton (e));
    EXPECT_EQ (processor->getSlotsView().presetId (SlotId::A), first);
}

//==============================================================================
TEST_F (EditorPresetsFixture, TheBrowserShowsTheListWithTheActiveSlotsPresetCurrent)
{
    writeUserPreset ("Mine.zov", 6.0f);
    auto& e = openEditor();
    e.loadPresetByName ("User/Mine");

    e.showPresetCalloutMenu();

    ASSERT_NE (browser(), nullptr);
    EXPECT_TRUE (browser()->isCurrentlyModal());
    EXPECT_FALSE (e.presets().empty());
    // Kept as a pointer to compare after the reopening. The same address then shows that both
    // boxes work on one object and not on copies.
    const auto* expanded = browserContent().expandedState; // the editor's, kept between openings
    EXPECT_NE (expanded, nullptr);
    EXPECT_TRUE (browserContent().canDeleteCurrent);

    const auto current = browserContent().firstVisibleCurrentRow();
    ASSERT_GE (current, 0);
    EXPECT_EQ (browserContent().visibleRows[(size_t) current].key, "User/Mine");
    EXPECT_GE (browserRow ("Factory/Heat"), 0);

    // A closing editor opens nothing.
    e.dismissPresetCallouts();
    // The box goes away through the message queue. The check that a closing editor opens nothing
    // would be worthless with the old box still up.
    ASSERT_TRUE (korva::test::pumpMessagesUntil ([this]
                                                 { return browser() == nullptr; }));
    e.markClosing (true);
    e.showPresetCalloutMenu();
    EXPECT_EQ (browser(), nullptr);
    e.markClosing (false);

    // Opened again, the browser shows the categories as they were left.
    e.showPresetCalloutMenu();
    ASSERT_NE (browser(), nullptr);
    EXPECT_EQ (browserContent().expandedState, expanded);
}

TEST_F (EditorPresetsFixture, TheDisplayAndThePKeyOpenTheBrowserAndThePKeyClosesIt)
{
    auto& e = openEditor();
    // The editor keeps the clock function beyond the end of this test body, until teardown.
    // Sharing ownership of the number keeps it alive that long, which a captured reference to a
    // local would not.
    auto now = std::make_shared<juce::uint32> (100000u);
    e.useClock ([now]
                { return *now; });

    e.buttonClicked (&presetDisplay (e));
    ASSERT_NE (browser(), nullptr);
    for (auto* button : { &previousPresetButton (e), &presetDisplay (e), &nextPresetButton (e) })
        EXPECT_TRUE ((bool) button->getProperties()["menuHoverLock"]);

    e.handleCommandMessage (korva::commands::presetBrowser);
    EXPECT_EQ (browser(), nullptr);
    korva::test::flushPostedCalls();

    // Past the guard against reopening at once, the key opens it again.
    *now += korva::commands::PresetBrowserToggleGuard::reopenGuardMs + 1;
    EXPECT_TRUE (e.handleKey (juce::KeyPress ('p', {}, 'p')));
    EXPECT_NE (browser(), nullptr);
}

TEST_F (EditorPresetsFixture, ClosingTheEditorWithTheBrowserAndDialogsOpen)
{
    auto& e = openEditor();
    e.doSavePreset();
    openNotice();
    e.showPresetCalloutMenu();
    // browser() asks the editor, which is about to go, so the box is watched through its own
    // pointer.
    juce::Component::SafePointer<juce::Component> box (browser());
    ASSERT_NE (box.getComponent(), nullptr);

    editor.reset();

    // The box goes too, though its parent went first (a component does not delete its
    // children); late fades and repositioning calls find nothing.
    EXPECT_TRUE (korva::test::pumpMessagesUntil ([&]
                                                 { return box == nullptr; }));
    korva::test::pumpMessagesFor (300);
}

TEST_F (EditorPresetsFixture, ALoadFromABrowserRowRelabelsThePresetDisplay)
{
    auto& e = openEditor();
    ASSERT_EQ (shownPresetName(), "Default");

    e.showPresetCalloutMenu();
    ASSERT_NE (browser(), nullptr);
    clickBrowserRow (browserRow ("Factory/Heat"));

    EXPECT_EQ (shownPresetName(), "Heat");
    EXPECT_EQ (processor->getSlotsView().presetId (SlotId::A), "Factory/Heat");
    // Index 0 is slot A. The slot's id is read by two routes, and both have to name the new
    // preset.
    EXPECT_EQ (processor->getSlotPresetIds()[0], "Factory/Heat");
    EXPECT_FLOAT_EQ (plain ("korvaDrive"), 4.8f);
    // A load also sets what the slot is compared with, so a freshly loaded preset does not count
    // as edited.
    EXPECT_FALSE (processor->getSlotsView().isEdited (SlotId::A));
    EXPECT_TRUE (presetFlashOverlay (e).isVisible());
    EXPECT_TRUE (korva::test::pumpMessagesUntil ([this]
                                                 { return browser() == nullptr; }));
}

TEST_F (EditorPresetsFixture, TheSaveRowAsksForANameAndSavesIt)
{
    auto& e = openEditor();
    korva::test::setPlainValue (params(), "korvaDrive", 6.5f);

    e.showPresetCalloutMenu();
    clickBrowserRow (browserRow ({}, RowKind::savePreset));

    auto* nameDialog = topContent<ZovDialog::PresetNameContent>();
    ASSERT_NE (nameDialog, nullptr);
    EXPECT_EQ (nameDialog->textEditor.getText(), "My Preset");

    nameDialog->textEditor.setText ("Crunch");
    // The fade is not stepped before the checks below, so the save has to happen as the dialog is
    // told to close and not when it has faded out.
    topHost().closeFunction (1);

    EXPECT_TRUE (manager().userDir.getChildFile ("Crunch.zov").existsAsFile());
    EXPECT_EQ (processor->getSlotsView().presetId (SlotId::A), "User/Crunch");
    EXPECT_EQ (shownPresetName(), "Crunch");
    EXPECT_GE (korva::presets::findPresetIndex (e.presets(), "User/Crunch"), 0);
}

TEST_F (EditorPresetsFixture, TheDeleteRowAsksAndDeletesTheCurrentUserPreset)
{
    const auto file = writeUserPreset ("Mine.zov", 6.0f);
    auto& e = openEditor();
    // The delete row acts on the active slot's preset, so the new file has to be loaded first.
    e.loadPresetByName ("User/Mine");

    e.showPresetCalloutMenu();
    clickBrowserRow (browserRow ({}, RowKind::deleteCurrent));

    auto* question = topContent<ZovDialog::ConfirmContent>();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->messageLabel.getText(), "Are you sure you want to permanently delete\n\"Mine\"?");

    topHost().closeFunction (1);

    EXPECT_FALSE (file.exists());
    // With its file gone the slot must not keep the old id; it falls back to Factory/Default, and
    // the display follows.
    EXPECT_EQ (processor->getSlotsView().presetId (SlotId::A), "Factory/Default");
    EXPECT_EQ (shownPresetName(), "Default");
    EXPECT_LT (korva::presets::findPresetIndex (e.presets(), "User/Mine"), 0);
}

TEST_F (EditorPresetsFixture, ALoadNamesTheProcessorsActiveSlot)
{
    writeUserPreset ("Fat.zov", 6.0f);
    auto& e = openEditor();
    ASSERT_EQ (shownSlot (e), SlotId::A);

    // The host makes B the active slot before the editor has followed.
    processor->switchToSlotB();
    ASSERT_FALSE (processor->isSlotAActive());
    e.loadPresetByName ("User/Fat");

    // Index 1 is slot B. The editor last showed A, so a load that went by the editor's view would
    // have put the name into A, which is what the last two checks rule out.
    EXPECT_EQ (processor->getSlotPresetIds()[1], "User/Fat");
    EXPECT_EQ (processor->getSlotsView().presetId (SlotId::B), "User/Fat");
    EXPECT_NE (processor->getSlotPresetIds()[0], "User/Fat");
    EXPECT_NE (processor->getSlotsView().presetId (SlotId::A), "User/Fat");
}

} // namespace

//==============================================================================
// Every preset the list shows is one the arrows land on: a pack dropped into the
// Presets folder and names with a blank at an end included, each in its place.
TEST_F (EditorPresetsFixture, TheArrowsStepThroughEveryListedPreset)
{
    // These names differ by a blank before the extension. An id that was trimmed somewhere would
    // make the two collide, and the arrows would miss one.
    writeUserPreset ("Lead.zov", 2.0f);
    writeUserPreset ("Lead .zov", 8.0f);
    const auto pack = manager().presetsRoot.getChildFile ("Artist");
    ASSERT_TRUE (pack.createDirectory());
    // The helper writes below the user folder, so the pack's preset is saved there and then moved
    // into its place.
    ASSERT_TRUE (writeUserPreset ("Grit.zov", 4.0f).moveFileTo (pack.getChildFile ("Grit.zov")));

    auto& e = openEditor();
    e.rebuildPresetList();
    // A copy, so the expected order stays fixed even if the editor rebuilds its list during the
    // stepping.
    const auto list = e.presets();
    ASSERT_GE (korva::presets::findPresetIndex (list, "Artist/Grit"), 0);
    ASSERT_GE (korva::presets::findPresetIndex (list, "User/Lead "), 0);

    e.loadPresetByName (list.front().id);

    // The last step is equal to the list's size and so checks the wrap: with four presets the
    // steps land on 1, 2, 3 and then 0 again.
    for (size_t step = 1; step <= list.size(); ++step)
    {
        e.buttonClicked (&nextPresetButton (e));
        ASSERT_EQ (processor->getSlotsView().presetId (SlotId::A), list[step % list.size()].id) << step;
        ASSERT_EQ (e.dialogs().openCount(), 0) << step;
    }
}

// A list that a bound of the scan cut short says so in the browser's warning line,
// instead of hiding presets without a word; a whole list shows no warning.
TEST_F (EditorPresetsFixture, AListTheScanCutShortSaysSoInTheBrowsersWarningLine)
{
    ASSERT_FALSE (PresetManager::factoryPresetUpdateFailed.load());
    auto& e = openEditor();

    e.showPresetCalloutMenu();
    ASSERT_NE (browser(), nullptr);
    EXPECT_FALSE (browserContent().warningLabel.isVisible());
    e.dismissPresetCallouts();
    ASSERT_TRUE (korva::test::pumpMessagesUntil ([this]
                                                 { return browser() == nullptr; }));

    // A chain of folders, each reached from the last by a link with a long name: its
    // last preset lies deeper than a path can name.
    const auto chain = home.home().getChildFile ("Chain");
    const std::string longName (250, 'a');
    // 18 folders are joined by 17 links. Each hop adds 250 characters and a slash, so the full
    // path gets 17 * 251 = 4267 characters, more than the 4096 Linux allows. A single name of 250
    // stays within the usual limit of 255.
    constexpr int levels = 18;

    for (int i = 0; i < levels; ++i)
    {
        const auto folder = chain.getChildFile ("L" + juce::String (i));
        ASSERT_TRUE (folder.createDirectory());

        // The last folder has no link onwards; it takes the preset instead.
        if (i + 1 < levels)
        {
            // A relative target is resolved from the folder that holds the link, so "../L1" inside
            // L0 leads to its neighbour L1.
            ASSERT_EQ (::symlink (("../L" + std::to_string (i + 1)).c_str(),
                                  (folder.getFullPathName().toStdString() + "/" + longName).c_str()),
                       0);
        }
    }

    ASSERT_TRUE (writeUserPreset ("Deep.zov", 3.0f).moveFileTo (chain.getChildFile ("L" + juce::String (levels - 1)).getChildFile ("Deep.zov")));
    // The chain was built in the test's home folder; this link makes its first folder appear as a
    // category among the user presets. It comes last, when the whole chain and its preset are in
    // place.
    ASSERT_TRUE (chain.getChildFile ("L0").createSymbolicLink (manager().userDir.getChildFile ("Chain"), true));

    e.rebuildPresetList();
    e.showPresetCalloutMenu();
    ASSERT_NE (browser(), nullptr);
    EXPECT_TRUE (browserContent().warningLabel.isVisible());
    EXPECT_EQ (browserContent().warningLabel.getText(), ZovDialog::PresetCalloutContent::incompleteListText);
}

// The scan that builds the list also clears away what a save killed half-way left in
// the preset folders, once it is surely nobody's write in progress.
TEST_F (EditorPresetsFixture, BuildingTheListClearsAwayWhatAKilledSaveLeftBehind)
{
    const auto stale = manager().userDir.getChildFile ("korva_temp0123abcd.tmp");
    const auto fresh = manager().userDir.getChildFile ("korva_temp4567.tmp");
    ASSERT_TRUE (stale.replaceWithText ("half a preset"));
    ASSERT_TRUE (fresh.replaceWithText ("a write in progress"));
    // Both files follow the same name pattern, so age is what separates them: one is set back five
    // minutes, the other has just been written and might still be in use.
    ASSERT_TRUE (stale.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (5)));

    auto& e = openEditor();
    e.rebuildPresetList();

    EXPECT_FALSE (stale.exists());
    EXPECT_TRUE (fresh.existsAsFile());
}
