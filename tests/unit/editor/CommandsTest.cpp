/*
 * Sends command ids and button clicks to the editor and checks both what they do to the processor
 * and what the editor then shows. Direct calls to handleCommandMessage() or buttonClicked() are
 * checked straight afterwards, while clicks posted with triggerClick() and pages opened by another
 * process are awaited by pumping messages. The processor decides which slot is active, and the
 * slot cases check that the editor follows it even when a switch is refused.
 */
#include "EditorTestSupport.h"
#include "support/ShownSlot.h"

#include "editor/SiteLinks.h"

using namespace korva::editortest;
using korva::state::SlotId;
using korva::test::pumpMessagesUntil;
using korva::test::shownSlot;
using Editor = KorvaAudioProcessorEditor;
namespace commands = korva::commands;

namespace
{

TEST_F (EditorFixture, SwitchCommandAlternatesTheSlotsAndRelabels)
{
    auto& e = openEditor();
    // Gives B a name unlike A's, so the label tells which slot it came from. The display shows the
    // part after the slash with a space on either side: "User/Other" becomes " Other ".
    processor->setSlotPresetName (SlotId::B, "User/Other");

    auto& slotA = part<BarButton> ("slotAButton");
    auto& slotB = part<BarButton> ("slotBButton");
    auto& display = part<BarButton> ("presetDisplay");

    e.handleCommandMessage (commands::switchSlot);
    EXPECT_FALSE (processor->isSlotAActive());
    EXPECT_EQ (shownSlot (e), SlotId::B);
    EXPECT_TRUE (slotB.showAsOn);
    EXPECT_FALSE (slotA.showAsOn);
    EXPECT_EQ (display.getButtonText(), " Other ");

    e.handleCommandMessage (commands::switchSlot);
    EXPECT_TRUE (processor->isSlotAActive());
    EXPECT_EQ (shownSlot (e), SlotId::A);
    EXPECT_TRUE (slotA.showAsOn);
    EXPECT_EQ (display.getButtonText(), " Default ");
}

TEST_F (EditorFixture, SlotButtonsShowTheSlotTheProcessorHasActive)
{
    auto& e = openEditor();
    auto& slotA = part<BarButton> ("slotAButton");
    auto& slotB = part<BarButton> ("slotBButton");

    slotB.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return shownSlot (e) == SlotId::B; }));
    EXPECT_FALSE (processor->isSlotAActive());

    e.buttonClicked (&slotA);
    EXPECT_EQ (shownSlot (e), SlotId::A);
    EXPECT_TRUE (slotA.showAsOn);
    EXPECT_FALSE (slotB.showAsOn);

    // A switch that fails (B's snapshot cannot be applied) leaves A active: the editor
    // shows A, not the B it asked for, by button and by command.
    processor->getSlots().setStoredSnapshotUnchecked (korva::state::SlotId::B, juce::MemoryBlock ("junk", 4));
    // Starts from A, so an editor that relabelled itself without looking at the result of the
    // switch would show B here.
    e.buttonClicked (&slotB);
    EXPECT_TRUE (processor->isSlotAActive());
    EXPECT_EQ (shownSlot (e), SlotId::A);
    EXPECT_TRUE (slotA.showAsOn);
    EXPECT_FALSE (slotB.showAsOn);

    e.handleCommandMessage (korva::commands::switchSlot);
    EXPECT_TRUE (processor->isSlotAActive());
    EXPECT_EQ (shownSlot (e), SlotId::A);
    EXPECT_FALSE (slotB.showAsOn);
}

TEST_F (EditorFixture, BypassCommandTogglesInsideOneGesture)
{
    openEditor();
    struct Log : juce::AudioProcessorParameter::Listener
    {
        // Values and gestures go into one list, so their order is checked as well as their number.
        juce::StringArray events;
        void parameterValueChanged (int, float v) override { events.add ("value " + juce::String (v)); }
        void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }
    } log;
    param ("bypassOn").addListener (&log);

    editor->handleCommandMessage (commands::toggleBypass);
    editor->handleCommandMessage (commands::toggleBypass);

    param ("bypassOn").removeListener (&log);
    // Each toggle must give exactly three entries: the value is written once, and a host that
    // records automation sees it between the begin and the end of a gesture.
    EXPECT_EQ (log.events, juce::StringArray ({ "begin", "value 1", "end", "begin", "value 0", "end" }));
}

TEST_F (EditorFixture, CopyCommandCopiesAndPulsesTheOtherSlotTwice)
{
    auto& e = openEditor();
    processor->setSlotPresetName (SlotId::A, "User/Source");
    korva::test::setPlainValue (params(), "korvaDrive", 8.0f);

    e.handleCommandMessage (commands::copySlotToOther);

    // Index 1 is slot B, the target of the copy because A is the active slot.
    EXPECT_EQ (processor->getSlotPresetIds()[1], "User/Source");
    EXPECT_EQ (processor->getSlotsView().presetId (SlotId::B), "User/Source");
    EXPECT_TRUE (processor->getSlotsView().hasBaseline (SlotId::B));
    auto& highlight = part<EphemeralOverlay> ("highlightOverlay");
    EXPECT_TRUE (highlight.isVisible());
    EXPECT_EQ (highlight.getBounds(), part<juce::Component> ("slotBButton").getBounds());
    EXPECT_EQ (highlight.pulsesLeft, 2);
    EXPECT_FLOAT_EQ (highlight.peakAlpha, 0.4f);
}

TEST_F (EditorFixture, AFailedCopyShowsNoSuccessPulse)
{
    auto& e = openEditor();
    const auto idsBefore = processor->getSlotPresetIds();

    // A live state too large for a slot snapshot: the copy is refused.
    params().state.setProperty ("oversized", juce::String::repeatedString ("x", 1100000), nullptr);
    // The refusal must leave no trace: no highlight, the same preset ids in both slots and A still
    // shown.
    e.handleCommandMessage (commands::copySlotToOther);

    EXPECT_FALSE (part<juce::Component> ("highlightOverlay").isVisible());
    EXPECT_EQ (processor->getSlotPresetIds(), idsBefore);
    EXPECT_EQ (shownSlot (e), SlotId::A);
}

TEST_F (EditorFixture, UnusedCommandIdsChangeNothing)
{
    auto& e = openEditor();
    juce::MemoryBlock before;
    processor->getStateInformation (before);

    // Covers ids above base, the one just below it, and 0 and -1. An id that is given a command
    // later has to leave this list.
    for (int id : { commands::base + 4, commands::base + 5, commands::base + 6, commands::base + 7,
                    commands::base + 8, commands::base + 13, commands::base - 1, 0, -1 })
        e.handleCommandMessage (id);

    juce::MemoryBlock after;
    processor->getStateInformation (after);
    EXPECT_EQ (before, after);
    EXPECT_FALSE (part<juce::Component> ("highlightOverlay").isVisible());
    EXPECT_EQ (shownSlot (e), SlotId::A);
    EXPECT_FALSE (part<juce::Button> ("extraControlsButton").getToggleState());
}

TEST_F (EditorFixture, ExtraControlsCommandFlipsThePlusButton)
{
    auto& e = openEditor();
    auto& plus = part<juce::Button> ("extraControlsButton");
    e.handleCommandMessage (commands::toggleExtraControls);
    EXPECT_TRUE (plus.getToggleState());
    e.handleCommandMessage (commands::toggleExtraControls);
    EXPECT_FALSE (plus.getToggleState());
}

TEST_F (EditorFixture, ClosingTheBrowserByCommandGuardsAgainstReopeningFor220Ms)
{
    auto& e = openEditor();
    e.showPresetCalloutMenu();
    ASSERT_NE (e.presetBrowser(), nullptr);

    // The guard ends 220 ms after the moment of closing, and that moment lies between the two
    // clock readings. With readings of 1000 and 1003, the guard must end between 1220 and 1223,
    // however slow the run is.
    const auto before = juce::Time::getMillisecondCounter();
    e.handleCommandMessage (commands::presetBrowser);
    const auto after = juce::Time::getMillisecondCounter();

    EXPECT_EQ (e.presetBrowser(), nullptr);
    EXPECT_GE (e.presetBrowserReopenGuardUntilMs(), before + 220);
    EXPECT_LE (e.presetBrowserReopenGuardUntilMs(), after + 220);
}

TEST_F (EditorFixture, ButtonClicksFlashTheButtonButTheDisplayDoesNot)
{
    auto& e = openEditor();
    auto& highlight = part<EphemeralOverlay> ("highlightOverlay");
    auto& polarity = part<juce::Button> ("polarityButton");

    e.buttonClicked (&part<juce::Button> ("presetDisplay"));
    EXPECT_FALSE (highlight.isVisible());

    e.buttonClicked (&polarity);
    EXPECT_TRUE (highlight.isVisible());
    // Bounds are relative to the parent, so the highlight covers the polarity button only if it is
    // a child of the same panel. Equal bounds under another parent would put it elsewhere.
    EXPECT_EQ (highlight.getParentComponent(), &part<juce::Component> ("extraControlsPanel"));
    EXPECT_EQ (highlight.getBounds(), polarity.getBounds());
    EXPECT_FLOAT_EQ (highlight.peakAlpha, 0.4f);
    EXPECT_EQ (highlight.pulsesLeft, 1);
}

TEST_F (EditorFixture, AFlashOverAnOpenDialogLeavesTheDialogOnTop)
{
    auto& e = openEditor();
    openDialogHosts (1);

    e.flashHighlightFrame (part<juce::Component> ("slotAButton"), 0.4f);

    // JUCE paints children in index order, so the last index is the front. The dialog must still
    // hold that place after the highlight has been shown.
    EXPECT_EQ (e.getIndexOfChildComponent (e.dialogs().top()), e.getNumChildComponents() - 1);
}

TEST_F (EditorFixture, WebButtonsOpenTheSiteInTheDefaultBrowser)
{
    // A stand-in for the desktop's opener that records what it was asked to open.
    const auto bin = home.home().getChildFile ("bin");
    ASSERT_TRUE (bin.createDirectory());
    const auto record = home.home().getChildFile ("opened.txt");
    const auto opener = bin.getChildFile ("xdg-open");
    // Appends its first argument as one line, so the record lists the opened addresses in order.
    // The path stands between single quotes in the script and must not contain one itself.
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record.getFullPathName() + "'\n",
                                         false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));

    const juce::String oldPath = std::getenv ("PATH");
    ::setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);

    auto& e = openEditor();
    e.buttonClicked (&part<juce::Button> ("manualButton"));
    // The opener runs as a process of its own, so the record fills at some later moment. The line
    // feed is written last and shows that the line is complete; waiting for it before the second
    // click fixes the order of the two lines.
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return record.loadFileAsString().contains ("\n"); },
                                    5000));
    e.buttonClicked (&part<juce::Button> ("websiteButton"));
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return juce::StringArray::fromLines (record.loadFileAsString().trim()).size() == 2; },
                                    5000));

    ::setenv ("PATH", oldPath.toRawUTF8(), 1);

    const auto lines = juce::StringArray::fromLines (record.loadFileAsString().trim());
    EXPECT_EQ (lines[0], korva::site::manualPage().toString (false));
    EXPECT_EQ (lines[1], korva::site::productPage().toString (false));
    EXPECT_TRUE (lines[0].startsWith ("https://") && lines[0].endsWith ("/manuals/"));
    EXPECT_TRUE (lines[1].startsWith ("https://") && lines[1].endsWith ("/KORVA"));
}

} // namespace
