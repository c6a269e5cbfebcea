#include "FlowsTestSupport.h"
#include "../presets/PresetTestSupport.h"

#include "editor/presets/PresetFlows.h"
#include "processor/PluginProcessor.h"
#include "state/PresetManager.h"

#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using korva::state::SlotId;

using namespace korva::test;

namespace
{
/** What a confirmation or notice shows. */
struct ShownDialog
{
    juce::String title, message, confirm, cancel;
    bool hasCancel = false;
};

/** The editor's side of the flows: a stand-in editor with its preset display, flash
    overlay, preset list and slot cache, over a real processor in a fresh HOME. */
class PresetFlowsTest : public ::testing::Test
{
protected:
    PresetFlowsTest()
    {
        processor->prepareToPlay (48000.0, 256); // fills both slots' snapshots

        editor.addAndMakeVisible (presetDisplay);
        presetDisplay.setBounds (160, 16, 192, 32);
        editor.addChildComponent (flashOverlay);
        makeFlows (processor->getPresetManager());
    }

    ~PresetFlowsTest() override
    {
        flows.reset();
        editor.stack.closeAllAtOnce (true);
    }

    void makeFlows (PresetManager* manager)
    {
        PresetFlows::EditorLink link;
        link.dialogParent = &editor;
        link.dialogStack = &editor.stack;
        link.presetDisplay = &presetDisplay;
        link.presetFlashOverlay = &flashOverlay;
        link.writePresetFile = writer;
        link.dismissPresetBrowser = [this]
        { ++browserDismissals; };
        link.buildPresetListIfNeeded = [this]
        { if (! listBuilt) rebuildList(); };
        link.rebuildPresetList = [this]
        { rebuildList(); };
        link.presetList = [this]() -> const std::vector<korva::presets::PresetEntry>&
        { return presetList; };
        link.currentPresetId = [this]
        { return shownNothing ? juce::String() : shownId (currentSlot); };
        link.refreshControls = [this]
        { ++controlRefreshes; };
        link.updatePresetLabel = [this]
        { ++labelUpdates; };
        link.repaintEditor = [this]
        { ++repaints; };

        flows = std::make_unique<PresetFlows> (*processor, manager, std::move (link));
        flows->clock.source = []
        { return (juce::uint32) 123456; };
    }

    /** The preset list as the editor builds it. */
    void rebuildList()
    {
        ++listRebuilds;
        listBuilt = true;
        presetList = korva::presets::scanPresetFolder (manager().presetsRoot);
    }

    bool listed (const juce::String& id) const
    {
        return std::any_of (presetList.begin(), presetList.end(), [&id] (const auto& e)
                            { return e.id == id; });
    }

    PresetManager& manager() { return *processor->getPresetManager(); }
    juce::File userFile (const juce::String& name) { return manager().userDir.getChildFile (name); }
    juce::File factoryFile (const juce::String& name) { return manager().factoryDir.getChildFile (name); }
    juce::AudioProcessorValueTreeState& parameters() { return processor->getParameterTree(); }

    /** Writes a user preset file whose Drive is the given value. */
    juce::File writeUserPreset (const juce::String& fileName, float drive)
    {
        const auto before = getPlainValue (parameters(), "korvaDrive");
        setPlainValue (parameters(), "korvaDrive", drive);
        const auto file = userFile (fileName);
        EXPECT_EQ (manager().savePresetFile (file).code, 0) << fileName;
        setPlainValue (parameters(), "korvaDrive", before);
        return file;
    }

    float drive() { return getPlainValue (parameters(), "korvaDrive"); }

    /** A slot's preset id, as the editor reads it from the processor's slots. */
    juce::String shownId (SlotId slot) const { return processor->getSlotPresetName (slot); }
    /** Names a slot's preset, as a host recall or an earlier load does. */
    void showId (SlotId slot, const juce::String& id) { processor->setSlotPresetName (slot, id); }

    std::optional<ShownDialog> shownConfirm()
    {
        auto* content = editor.topContent<ZovDialog::ConfirmContent>();

        if (content == nullptr)
            return std::nullopt;

        return ShownDialog { content->titleLabel.getText(), content->messageLabel.getText(),
                             content->confirmButton.getButtonText(), content->cancelButton.getButtonText(),
                             content->cancelButton.isVisible() };
    }

    ZovDialog::PresetNameContent* shownNameDialog()
    {
        return editor.topContent<ZovDialog::PresetNameContent>();
    }

    /** Answers the top open dialog as its buttons or keys would. */
    void answer (int result)
    {
        auto* host = editor.topOpenHost();
        ASSERT_NE (host, nullptr);
        host->closeFunction (result);
    }

    /** Opens the save dialog, types the name and presses SAVE. */
    void saveAs (const juce::String& typed)
    {
        flows->doSavePreset();
        auto* nameDialog = shownNameDialog();
        ASSERT_NE (nameDialog, nullptr);
        nameDialog->textEditor.setText (typed);
        answer (1);
    }

    void expectNotice (const juce::String& title, const juce::String& message)
    {
        const auto shown = shownConfirm();
        ASSERT_TRUE (shown.has_value()) << "no notice for: " << message;
        EXPECT_EQ (shown->title, title);
        EXPECT_EQ (shown->message, message);
        EXPECT_EQ (shown->confirm, "OK");
        EXPECT_FALSE (shown->hasCancel);
        EXPECT_EQ (editor.numOpenDialogs(), 1);
    }

    void expectNoDialog() { EXPECT_EQ (editor.numOpenDialogs(), 0); }

    ScopedFreshHome home;
    std::unique_ptr<KorvaAudioProcessor> processor = std::make_unique<KorvaAudioProcessor>();
    StackEditor editor;
    juce::Component presetDisplay;
    EphemeralOverlay flashOverlay;

    std::function<PresetSaveResult (const juce::File&)> writer;
    std::vector<korva::presets::PresetEntry> presetList;
    bool listBuilt = false;
    /** The slot the stand-in editor shows as current. */
    SlotId currentSlot = SlotId::A;
    /** The slots never hold an empty id; this makes the editor show none all the same. */
    bool shownNothing = false;
    int listRebuilds = 0, browserDismissals = 0, controlRefreshes = 0, labelUpdates = 0, repaints = 0;

    std::unique_ptr<PresetFlows> flows;
};
} // namespace

//==============================================================================
TEST (PresetNameSanitiser, MakesTypedNamesSafeOrRefusesThem)
{
    const auto guitars = [] (int count)
    { return juce::String::repeatedString (juce::String::charToString ((juce::juce_wchar) 0x1f3b8), count); };
    const auto euro = juce::String::charToString ((juce::juce_wchar) 0x20ac);
    const juce::String seventy = juce::String::repeatedString ("a", 70);
    const juce::String sixtyFour = juce::String::repeatedString ("a", 64);
    const juce::String sixtyThree = juce::String::repeatedString ("b", 63);

    const struct
    {
        juce::String typed, expected;
    } cases[] {
        { "My Preset.zov", "My Preset" },
        { "My Preset.ZOV", "My Preset" },
        { "a/b:c", "a b c" },
        { "  Lead  ", "Lead" },
        { "Lead.zov.zov", "Lead.zov" },
        { "x\"*?<>|\\y", "x y" },
        { "tab\there", "tab here" },
        { juce::String ("line") + juce::String::charToString (0x1f) + "feed", "line feed" },
        { "a    b", "a b" },
        { "name.  ", "name" },
        { "name. . .", "name" },
        { "..a", "..a" },
        { "Über Drive", "Über Drive" },
        { seventy, sixtyFour },
        { sixtyThree + " ....", sixtyThree }, // cut to 64, then the trailing space goes
        { "~Lead", "~Lead" },
        { "~/Lead", "~ Lead" },
        // The name and ".zov" fit in 255 bytes: cut by whole characters to 251 bytes.
        { guitars (60), guitars (60) },
        { guitars (62) + euro, guitars (62) + euro }, // 251 bytes
        { guitars (64), guitars (62) },
        { guitars (63) + euro, guitars (62) },
        { guitars (62) + " " + euro, guitars (62) }, // then the trailing space goes
        // Nothing usable left.
        { "", "" },
        { "   ", "" },
        { "...", "" },
        { ". . .", "" },
        { ".", "" },
        { "..", "" },
        { ".zov", "" },
        { "zov", "zov" },
        { "//::", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetFlows::sanitisePresetName (c.typed), c.expected) << "typed: " << c.typed;
}

//==============================================================================
TEST_F (PresetFlowsTest, SavingANewNameWritesTheFileLoadsItAndFlashesTheDisplay)
{
    setPlainValue (parameters(), "korvaDrive", 7.25f);
    saveAs ("My Preset.zov");

    expectNoDialog();
    EXPECT_TRUE (userFile ("My Preset.zov").existsAsFile());
    EXPECT_FALSE (userFile ("My Preset.zov.zov").exists());

    // The list holds it, the slot is named after it and not edited.
    EXPECT_TRUE (listed ("User/My Preset"));
    EXPECT_EQ (shownId (SlotId::A), "User/My Preset");
    EXPECT_EQ (processor->getSlotPresetName (SlotId::A), "User/My Preset");
    EXPECT_FALSE (processor->isSlotEdited (SlotId::A));
    EXPECT_FLOAT_EQ (drive(), 7.25f);
    EXPECT_GE (labelUpdates, 1);
    EXPECT_EQ (controlRefreshes, 1);
    EXPECT_EQ (browserDismissals, 1);

    // One pulse over the preset display.
    EXPECT_TRUE (flashOverlay.isVisible());
    EXPECT_EQ (flashOverlay.getBounds(), presetDisplay.getBounds());
    EXPECT_EQ (flashOverlay.fadeMode, (int) EphemeralOverlay::pulse);
    EXPECT_EQ (flashOverlay.fadeInMs, 50);
    EXPECT_EQ (flashOverlay.fadeOutMs, 300);
    EXPECT_FLOAT_EQ (flashOverlay.peakAlpha, 0.4f);
    EXPECT_EQ (flashOverlay.pulsesLeft, 1);
    EXPECT_EQ (flashOverlay.phaseStartMs, 123456u);
    EXPECT_GT (editor.getIndexOfChildComponent (&flashOverlay), editor.getIndexOfChildComponent (&presetDisplay));
}

TEST_F (PresetFlowsTest, TypedNamesBecomeTheirSanitisedFiles)
{
    const struct
    {
        juce::String typed, fileName, id;
    } cases[] {
        { "My Preset.zov", "My Preset.zov", "User/My Preset" },
        { "a/b:c", "a b c.zov", "User/a b c" },
        { juce::String::repeatedString ("x", 70), juce::String::repeatedString ("x", 64) + ".zov",
          "User/" + juce::String::repeatedString ("x", 64) },
    };

    for (const auto& c : cases)
    {
        saveAs (c.typed);
        expectNoDialog();
        EXPECT_TRUE (userFile (c.fileName).existsAsFile()) << c.typed;
        EXPECT_EQ (shownId (SlotId::A), c.id);
    }

    EXPECT_EQ (manager().userDir.findChildFiles (juce::File::findFiles, true).size(), 3);
}

// Every name the check lets through is saved under that name and loads back.
TEST_F (PresetFlowsTest, EveryNameTheCheckAcceptsIsSaved)
{
    const auto guitars = [] (int count)
    { return juce::String::repeatedString (juce::String::charToString ((juce::juce_wchar) 0x1f3b8), count); };
    const auto euro = juce::String::charToString ((juce::juce_wchar) 0x20ac);

    const struct
    {
        juce::String typed, name;
    } cases[] {
        { "~Lead", "~Lead" },
        { "~", "~" },
        { "~/Lead", "~ Lead" },
        { guitars (60), guitars (60) },               // 240 bytes
        { guitars (62) + euro, guitars (62) + euro }, // a file name of 255 bytes
        { guitars (64), guitars (62) },
        { "My.Preset. v2", "My.Preset. v2" },
        { "a . b", "a . b" },
        { ".hidden", ".hidden" },
        { "..a", "..a" },
        { "Lead (2)", "Lead (2)" },
    };

    float value = 1.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        value += 0.25f;
        setPlainValue (parameters(), "korvaDrive", value);

        saveAs (c.typed);
        expectNoDialog();

        const auto file = juce::File (manager().userDir.getFullPathName() + "/" + c.name + ".zov");
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (shownId (SlotId::A), "User/" + c.name);
        EXPECT_TRUE (listed ("User/" + c.name));

        setPlainValue (parameters(), "korvaDrive", 0.0f);
        flows->loadPresetByName ("User/" + c.name);
        expectNoDialog();
        EXPECT_FLOAT_EQ (drive(), value);
    }

    // Each name its own file, and no temporary left behind.
    EXPECT_EQ (manager().userDir.findChildFiles (juce::File::findFiles, true).size(), (int) std::size (cases));

    // The overwrite question asks about the same file.
    saveAs ("~Lead");
    const auto shown = shownConfirm();
    ASSERT_TRUE (shown.has_value());
    EXPECT_EQ (shown->message, "\"~Lead\" already exists. Overwrite it?");
    answer (0);
}

TEST_F (PresetFlowsTest, TheSaveDialogProposesANameFromTheCurrentPreset)
{
    const struct
    {
        juce::String current, proposed;
    } cases[] {
        { "Factory/Default", "My Preset" },
        { "factory/default", "My Preset" },
        { "", "My Preset" },
        { "User/Bass/Fat", "Fat" },
        { "Factory/Heat", "Heat" },
        { "Plain", "Plain" },
    };

    for (const auto& c : cases)
    {
        showId (SlotId::A, c.current);
        flows->doSavePreset();

        auto* nameDialog = shownNameDialog();
        ASSERT_NE (nameDialog, nullptr);
        EXPECT_EQ (nameDialog->titleLabel.getText(), "Save Preset");
        EXPECT_EQ (nameDialog->messageLabel.getText(), "Enter a name for the new preset");
        EXPECT_EQ (nameDialog->confirmButton.getButtonText(), "SAVE");
        EXPECT_EQ (nameDialog->textEditor.getText(), c.proposed) << c.current;

        const auto repaintsBefore = repaints;
        answer (0);
        EXPECT_EQ (repaints, repaintsBefore + 1);
        expectNoDialog();
    }

    EXPECT_TRUE (manager().userDir.findChildFiles (juce::File::findFiles, true).isEmpty());
}

TEST_F (PresetFlowsTest, AnUnusableNameIsRefusedBeforeSaving)
{
    for (const juce::String typed : { "...", "   ", ". . .", ".zov" })
    {
        saveAs (typed);
        expectNotice ("Invalid Name", "This preset name can't be used. Please choose another name.");
        answer (1);
    }

    EXPECT_TRUE (manager().userDir.findChildFiles (juce::File::findFiles, true).isEmpty());
}

TEST_F (PresetFlowsTest, AnExistingNameAsksBeforeOverwriting)
{
    const auto lead = writeUserPreset ("Lead.zov", 2.0f);
    const auto original = lead.loadFileAsString();
    setPlainValue (parameters(), "korvaDrive", 9.0f);

    saveAs ("Lead");
    auto shown = shownConfirm();
    ASSERT_TRUE (shown.has_value());
    EXPECT_EQ (shown->title, "Overwrite Preset");
    EXPECT_EQ (shown->message, "\"Lead\" already exists. Overwrite it?");
    EXPECT_EQ (shown->confirm, "OVERWRITE");
    EXPECT_EQ (shown->cancel, "CANCEL");
    EXPECT_TRUE (shown->hasCancel);

    answer (0); // CANCEL
    expectNoDialog();
    EXPECT_EQ (lead.loadFileAsString(), original);
    EXPECT_EQ (shownId (SlotId::A), "Factory/Default");

    saveAs ("Lead");
    answer (1); // OVERWRITE
    expectNoDialog();
    EXPECT_NE (lead.loadFileAsString(), original);
    EXPECT_EQ (shownId (SlotId::A), "User/Lead");
    EXPECT_FLOAT_EQ (drive(), 9.0f);
    EXPECT_FALSE (processor->isSlotEdited (SlotId::A));
}

// Ids resolve to their own file, and a save writes the file its overwrite check tested.
TEST_F (PresetFlowsTest, ANameEndingInTheExtensionNeverReplacesAnotherPreset)
{
    const auto lead = writeUserPreset ("Lead.zov", 2.0f);
    const auto original = lead.loadFileAsString();
    setPlainValue (parameters(), "korvaDrive", 8.0f);

    saveAs ("Lead.zov.zov"); // sanitised to "Lead.zov"

    expectNoDialog(); // nothing of that name existed, so nothing asked
    EXPECT_EQ (lead.loadFileAsString(), original);
    EXPECT_TRUE (userFile ("Lead.zov.zov").existsAsFile());
    EXPECT_EQ (shownId (SlotId::A), "User/Lead.zov");
    EXPECT_TRUE (listed ("User/Lead.zov"));
    EXPECT_TRUE (listed ("User/Lead"));

    // Each listed id loads its own file.
    flows->loadPresetByName ("User/Lead");
    EXPECT_FLOAT_EQ (drive(), 2.0f);
    flows->loadPresetByName ("User/Lead.zov");
    EXPECT_FLOAT_EQ (drive(), 8.0f);

    // Saving the same name again asks about the file it would write.
    saveAs ("Lead.zov.zov");
    auto shown = shownConfirm();
    ASSERT_TRUE (shown.has_value());
    EXPECT_EQ (shown->message, "\"Lead.zov\" already exists. Overwrite it?");
    answer (0);
}

// An id with a folder names exactly the id plus ".zov", whether or not that exists.
TEST_F (PresetFlowsTest, AFolderIdNamesOnlyItsOwnFile)
{
    writeUserPreset ("A.zov", 1.0f);
    writeUserPreset ("A.zov.zov", 3.0f);
    writeUserPreset ("Upper.ZOV", 6.0f);

    const struct
    {
        juce::String id;
        juce::File expected;
    } cases[] {
        { "User/A.zov", userFile ("A.zov.zov") }, // the listed id of "A.zov.zov"
        { "User/A", userFile ("A.zov") },
        { "User/Upper.ZOV", userFile ("Upper.ZOV.zov") }, // never "Upper.ZOV" itself
        { "User/Missing.zov", userFile ("Missing.zov.zov") },
        { "User/~Lead", juce::File (manager().userDir.getFullPathName() + "/~Lead.zov") },
        { "User/../../x.zov", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (resolvePresetFile (manager(), c.id).getFullPathName(), c.expected.getFullPathName()) << c.id;

    flows->loadPresetByName ("User/A.zov");
    EXPECT_FLOAT_EQ (drive(), 3.0f);
    EXPECT_EQ (shownId (SlotId::A), "User/A.zov");
}

// A stale id (its file deleted, from another slot or a host state) names a missing file:
// it loads nothing, and deleting it deletes nothing, whatever lies beside it.
TEST_F (PresetFlowsTest, AStaleIdNeverLoadsOrDeletesAnotherPreset)
{
    const struct
    {
        juce::String otherFile, staleId;
    } cases[] {
        { "Lead.zov", "User/Lead.zov" },   // "Lead.zov.zov" was deleted
        { "Upper.ZOV", "User/Upper.ZOV" }, // "Upper.ZOV.zov" was deleted
        { "Sub/Deep.zov", "User/Sub/Deep.zov" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.staleId);
        const auto other = writeUserPreset (c.otherFile, 2.0f);
        const auto content = other.loadFileAsString();
        setPlainValue (parameters(), "korvaDrive", 7.0f);

        flows->loadPresetByName (c.staleId);
        expectNotice ("Preset not loaded", "We couldn't load this preset. Please try again.");
        answer (1);
        EXPECT_FLOAT_EQ (drive(), 7.0f);

        showId (SlotId::A, c.staleId);
        flows->confirmAndDeleteCurrent();
        answer (1);

        expectNoDialog(); // already gone counts as deleted
        EXPECT_EQ (other.loadFileAsString(), content);
        EXPECT_EQ (shownId (SlotId::A), "Factory/Default");
    }
}

// As a user met it: "Lead" and "Lead.zov" saved, the second copied to slot B, deleted in
// A, then deleted again in B.
TEST_F (PresetFlowsTest, DeletingACopiedPresetTwiceKeepsTheOtherPreset)
{
    saveAs ("Lead");
    saveAs ("Lead.zov.zov"); // saved as "Lead.zov.zov", id "User/Lead.zov"
    ASSERT_EQ (shownId (SlotId::A), "User/Lead.zov");
    const auto lead = userFile ("Lead.zov");
    ASSERT_TRUE (lead.existsAsFile());

    showId (SlotId::B, shownId (SlotId::A)); // copy A to B

    flows->confirmAndDeleteCurrent();
    answer (1);
    expectNoDialog();
    EXPECT_FALSE (userFile ("Lead.zov.zov").exists());

    currentSlot = SlotId::B;
    flows->confirmAndDeleteCurrent();
    answer (1);
    expectNoDialog();
    EXPECT_TRUE (lead.existsAsFile());
    EXPECT_TRUE (listed ("User/Lead"));
}

//==============================================================================
TEST_F (PresetFlowsTest, EachSaveResultCodeShowsItsTexts)
{
    const struct
    {
        int code;
        juce::String title, message;
    } cases[] {
        { 1, "Invalid Name", "This preset name can't be used. Please choose another name." },
        { 2, "Preset not saved", "We couldn't save your preset. Please try again." },
        { 3, "Preset not saved", "We couldn't save your preset. Please try again." },
        { 4, "Preset not saved", "We couldn't save your preset. Please try again." },
        { 5, "Preset not saved", "We couldn't save your preset. Please try again." },
        { 6, "Preset not saved", "We couldn't save your preset. Please try again." },
        { 7, "Save Failed", "We couldn't save your preset. Please try again." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.code);
        writer = [code = c.code] (const juce::File&)
        { return PresetSaveResult { code, "a reason never shown" }; };
        makeFlows (processor->getPresetManager());

        saveAs ("Mine");
        expectNotice (c.title, c.message);
        answer (1);
        EXPECT_EQ (shownId (SlotId::A), "Factory/Default");
    }

    EXPECT_EQ (listRebuilds, 1); // only the first build; no failed save rebuilds
}

TEST_F (PresetFlowsTest, ASaveReportedDoneThatLeftNoFileIsAFailure)
{
    writer = [] (const juce::File&)
    { return PresetSaveResult {}; }; // claims success, writes nothing
    makeFlows (processor->getPresetManager());

    flows->savePresetWithName ("Ghost");
    expectNotice ("Preset not saved", "We couldn't save your preset. Please try again.");
    EXPECT_EQ (shownId (SlotId::A), "Factory/Default");
}

TEST_F (PresetFlowsTest, RealWriterFailuresReachTheirDialogs)
{
    // Code 6: the target is a folder that is not empty, which the temporary file cannot
    // replace.
    ASSERT_TRUE (userFile ("Folder.zov").getChildFile ("inside").create());
    saveAs ("Folder");
    expectNotice ("Preset not saved", "We couldn't save your preset. Please try again.");
    answer (1);

    // Code 2: the User folder is a file, so the target's folder cannot be made.
    ASSERT_TRUE (manager().userDir.deleteRecursively());
    ASSERT_TRUE (manager().userDir.replaceWithText ("not a folder"));
    saveAs ("Anything");
    expectNotice ("Preset not saved", "We couldn't save your preset. Please try again.");
    answer (1);
    EXPECT_EQ (shownId (SlotId::A), "Factory/Default");
}

// The User folder may be a link (to a synced folder, say). One the user pointed at the
// Factory folder would put a saved preset where the next start restores the shipped
// files over it: such a save is refused, and nothing is written.
TEST_F (PresetFlowsTest, ASaveThatWouldLandInTheFactoryFolderIsRefused)
{
    ASSERT_TRUE (manager().userDir.deleteRecursively());
    ASSERT_TRUE (manager().factoryDir.createSymbolicLink (manager().userDir, true));
    const auto heat = factoryFile ("Heat.zov");
    const auto shipped = heat.loadFileAsString();
    setPlainValue (parameters(), "korvaDrive", 9.0f);

    for (const juce::String name : { "Heat", "Mine" })
    {
        SCOPED_TRACE (name);
        flows->savePresetWithName (name);
        expectNotice ("Preset not saved", "We couldn't save your preset. Please try again.");
        answer (1);
    }

    EXPECT_EQ (heat.loadFileAsString(), shipped);
    EXPECT_EQ (fileNamesIn (manager().factoryDir), fileNamesIn (manager().factoryDir, ".zov"));
    EXPECT_EQ (fileNamesIn (manager().factoryDir, ".zov").size(), shippedPresetFileNames().size());
    EXPECT_EQ (shownId (SlotId::A), "Factory/Default");
}

TEST_F (PresetFlowsTest, NamesThatLeadOutOfTheUserFolderAreRefused)
{
    for (const juce::String name : { "", "  ", "Factory/Heat", "factory/x", "../../Escaped", "../Factory/Heat" })
    {
        SCOPED_TRACE (name);
        flows->savePresetWithName (name);
        expectNotice ("Invalid Name", "This preset name can't be used. Please choose another name.");
        answer (1);
    }

    EXPECT_FALSE (manager().presetsRoot.getSiblingFile ("Escaped.zov").exists());
    EXPECT_EQ (factoryFile ("Heat.zov").loadFileAsString().contains ("korvaDrive"), true);
}

//==============================================================================
TEST_F (PresetFlowsTest, DeletingTheCurrentUserPresetAsksThenDeletesAndLoadsTheDefault)
{
    const auto fat = writeUserPreset ("Fat.zov", 3.0f);
    showId (SlotId::A, "User/Fat");

    flows->confirmAndDeleteCurrent();
    auto shown = shownConfirm();
    ASSERT_TRUE (shown.has_value());
    EXPECT_EQ (shown->title, "Delete Preset");
    EXPECT_EQ (shown->message, "Are you sure you want to permanently delete\n\"Fat\"?");
    EXPECT_EQ (shown->confirm, "DELETE");
    EXPECT_EQ (shown->cancel, "CANCEL");

    const auto repaintsBefore = repaints;
    answer (0);
    EXPECT_EQ (repaints, repaintsBefore + 1);
    EXPECT_TRUE (fat.existsAsFile());

    flows->confirmAndDeleteCurrent();
    answer (1);
    expectNoDialog();
    EXPECT_FALSE (fat.exists());
    EXPECT_FALSE (listed ("User/Fat"));
    EXPECT_EQ (shownId (SlotId::A), "Factory/Default");
    EXPECT_EQ (processor->getSlotPresetName (SlotId::A), "Factory/Default");
    EXPECT_FLOAT_EQ (drive(), 5.0f);
}

TEST_F (PresetFlowsTest, DeleteNoticesAndFailures)
{
    const struct
    {
        const char* name;
        juce::String current;
        bool asks; // the confirmation opens first
        juce::String message;
    } cases[] {
        { "no current preset", "", false, "No preset selected. Select a preset to delete." },
        { "factory preset", "Factory/Heat", false, "Factory presets cannot be deleted." },
        { "other folder", "Other/Thing", false, "Factory presets cannot be deleted." },
        { "bare id of a factory file", "Default", true, "We couldn't delete this preset. Please try again." },
        { "id leading outside", "User/../../Escaped", true, "We couldn't delete this preset. Please try again." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        shownNothing = c.current.isEmpty();
        showId (SlotId::A, c.current);
        flows->confirmAndDeleteCurrent();

        if (c.asks)
        {
            const auto shown = shownConfirm();
            ASSERT_TRUE (shown.has_value());
            EXPECT_EQ (shown->confirm, "DELETE");
            answer (1);
        }

        expectNotice ("Delete Preset", c.message);
        answer (1);
        expectNoDialog();
    }

    EXPECT_TRUE (factoryFile ("Default.zov").existsAsFile());
    EXPECT_TRUE (factoryFile ("Heat.zov").existsAsFile());
}

TEST_F (PresetFlowsTest, DeletingAPresetWhoseFileIsAlreadyGoneSucceeds)
{
    showId (SlotId::A, "User/Gone");
    setPlainValue (parameters(), "korvaDrive", 8.0f);

    flows->confirmAndDeleteCurrent();
    answer (1);

    expectNoDialog();
    EXPECT_EQ (shownId (SlotId::A), "Factory/Default");
    EXPECT_FLOAT_EQ (drive(), 5.0f);
}

// The confirmation deletes the preset it named, not whatever is current when it ends.
TEST_F (PresetFlowsTest, DeleteRemovesThePresetTheDialogShowed)
{
    const auto fat = writeUserPreset ("Fat.zov", 3.0f);
    const auto lead = writeUserPreset ("Lead.zov", 4.0f);
    showId (SlotId::A, "User/Fat");

    flows->confirmAndDeleteCurrent();
    showId (SlotId::A, "User/Lead"); // a host recall while the dialog is open
    answer (1);

    EXPECT_FALSE (fat.exists());
    EXPECT_TRUE (lead.existsAsFile());
}

// A path below User may pass through a link, or be one; a delete removes only what
// really lies in the User folder.
TEST_F (PresetFlowsTest, ADeleteNeverRemovesAFileThatReallyLiesOutsideTheUserFolder)
{
    const auto elsewhere = home.home().getChildFile ("Elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    ASSERT_TRUE (elsewhere.getChildFile ("Mine.zov").replaceWithText ("<KORVAParamsV1/>"));
    const auto real = writeUserPreset ("Real.zov", 2.0f);

    const auto link = [] (const juce::File& target, const juce::File& linkFile)
    { ASSERT_TRUE (target.createSymbolicLink (linkFile, true)) << linkFile.getFullPathName(); };

    link (manager().factoryDir, userFile ("a"));
    link (elsewhere, userFile ("out"));
    link (factoryFile ("Heat.zov"), userFile ("Link.zov"));
    link (real, userFile ("Alias.zov"));
    ASSERT_TRUE (::symlink ("Missing.zov", userFile ("Ghost.zov").getFullPathName().toRawUTF8()) == 0);

    const struct
    {
        juce::String id;
        juce::File kept; // what must still be there afterwards
        bool deletes;
    } cases[] {
        { "User/a/Classic OD", factoryFile ("Classic OD.zov"), false },
        { "User/out/Mine", elsewhere.getChildFile ("Mine.zov"), false },
        { "User/Link", factoryFile ("Heat.zov"), false },
        { "User/Alias", real, true }, // a link to a user preset: the link goes
        { "User/Ghost", real, true }, // a link that leads nowhere goes too
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        showId (SlotId::A, c.id);
        flows->confirmAndDeleteCurrent();
        answer (1);

        if (c.deletes)
            expectNoDialog();
        else
            expectNotice ("Delete Preset", "We couldn't delete this preset. Please try again.");

        if (! c.deletes)
            answer (1);

        EXPECT_TRUE (c.kept.existsAsFile());
        EXPECT_EQ (resolvePresetFile (manager(), c.id).existsAsFile(), ! c.deletes);
    }

    EXPECT_TRUE (userFile ("Link.zov").isSymbolicLink());
    EXPECT_FALSE (userFile ("Alias.zov").isSymbolicLink());
    EXPECT_FALSE (userFile ("Ghost.zov").isSymbolicLink());
}

// With the preset folder reached through a link (a linked ~/.config), a user preset is
// still the user's to delete.
TEST_F (PresetFlowsTest, DeletingWorksWhenThePresetFolderIsReachedThroughALink)
{
    flows.reset();
    ScopedFreshHome linkedHome;
    const auto config = linkedHome.home().getChildFile ("config-elsewhere");
    ASSERT_TRUE (config.createDirectory());
    ASSERT_TRUE (config.createSymbolicLink (linkedHome.home().getChildFile (".config"), true));
    processor = std::make_unique<KorvaAudioProcessor>();
    makeFlows (processor->getPresetManager());

    const auto fat = writeUserPreset ("Fat.zov", 3.0f);
    ASSERT_TRUE (config.getChildFile (fat.getRelativePathFrom (linkedHome.home().getChildFile (".config"))).existsAsFile());
    showId (SlotId::A, "User/Fat");

    flows->confirmAndDeleteCurrent();
    answer (1);

    expectNoDialog();
    EXPECT_FALSE (fat.exists());
    flows.reset();
}

TEST_F (PresetFlowsTest, WithoutAPresetManagerLoadAndSaveDoNothingAndDeleteFails)
{
    makeFlows (nullptr);
    showId (SlotId::A, "User/Fat");

    flows->loadPresetByName ("Factory/Heat");
    flows->savePresetWithName ("Mine");
    expectNoDialog();
    EXPECT_EQ (browserDismissals, 0);
    EXPECT_FLOAT_EQ (drive(), 5.0f);

    flows->confirmAndDeleteCurrent();
    answer (1);
    expectNotice ("Delete Preset", "We couldn't delete this preset. Please try again.");
}

//==============================================================================
TEST_F (PresetFlowsTest, AnEmptyIdLoadsTheFactoryDefault)
{
    setPlainValue (parameters(), "korvaDrive", 9.0f);
    showId (SlotId::A, "User/Something");

    flows->loadPresetByName ("  ");

    EXPECT_EQ (shownId (SlotId::A), "Factory/Default");
    EXPECT_FLOAT_EQ (drive(), 5.0f);
}

TEST_F (PresetFlowsTest, AnEmptyIdWithoutADefaultFileTakesTheFirstListedPreset)
{
    ASSERT_TRUE (factoryFile ("Default.zov").deleteFile());

    flows->loadPresetByName ({});

    EXPECT_TRUE (listBuilt);
    EXPECT_EQ (shownId (SlotId::A), "Factory/Classic OD");
}

TEST_F (PresetFlowsTest, AFailedLoadShowsItsNoticeAndChangesNothing)
{
    setPlainValue (parameters(), "korvaDrive", 6.5f);
    showId (SlotId::A, "User/Mine");
    showId (SlotId::B, "Factory/Heat");
    processor->setSlotPresetName (SlotId::A, "User/Mine");
    const auto stateBefore = parameters().copyState().toXmlString();

    flows->loadPresetByName ("User/Missing");

    expectNotice ("Preset not loaded", "We couldn't load this preset. Please try again.");
    EXPECT_EQ (parameters().copyState().toXmlString(), stateBefore);
    EXPECT_EQ (shownId (SlotId::A), "User/Mine");
    EXPECT_EQ (processor->getSlotPresetName (SlotId::A), "User/Mine");
    EXPECT_EQ (labelUpdates, 0);
    EXPECT_EQ (controlRefreshes, 0);
    EXPECT_FALSE (flashOverlay.isVisible());
}

TEST_F (PresetFlowsTest, LoadingKeepsTheBypass)
{
    for (const float bypass : { 1.0f, 0.0f })
    {
        setPlainValue (parameters(), "bypassOn", bypass);
        flows->loadPresetByName ("Factory/Heat");
        EXPECT_FLOAT_EQ (getPlainValue (parameters(), "bypassOn"), bypass);
        EXPECT_FLOAT_EQ (drive(), 4.8f);
        flows->loadPresetByName ("Factory/Default");
    }
}

// A load names the processor's active slot, whichever slot the editor showed.
TEST_F (PresetFlowsTest, ALoadLandsInTheProcessorsActiveSlot)
{
    processor->switchToSlotB(); // a host restore made B active; the editor still shows A
    processor->setSlotPresetName (SlotId::A, "User/KeepA");
    const auto baselineA = [this]
    {
        const auto values = processor->getSlotBaseline (SlotId::A);
        return std::vector<float> (values.begin(), values.end());
    };
    const auto aBefore = baselineA();
    currentSlot = SlotId::A;

    flows->loadPresetByName ("Factory/Heat");

    EXPECT_EQ (processor->getSlotPresetName (SlotId::B), "Factory/Heat");
    EXPECT_EQ (processor->getSlotPresetName (SlotId::A), "User/KeepA");
    EXPECT_TRUE (processor->slotHasBaseline (SlotId::B));
    EXPECT_EQ (baselineA(), aBefore);
    EXPECT_FALSE (processor->isSlotEdited (SlotId::B));
}

TEST_F (PresetFlowsTest, TheLoadFlashNeverCoversAnOpenDialog)
{
    ZovDialog::Factory::showConfirm (&editor, "Other", "A dialog that stays open", "OK", {}, {});
    auto* host = editor.topOpenHost();

    flows->loadPresetByName ("Factory/Heat");

    EXPECT_TRUE (flashOverlay.isVisible());
    EXPECT_EQ (editor.getChildComponent (editor.getNumChildComponents() - 1), host);
}

TEST_F (PresetFlowsTest, ADialogAnsweredAfterTheFlowsAreGoneDoesNothing)
{
    writeUserPreset ("Fat.zov", 3.0f);
    showId (SlotId::A, "User/Fat");
    flows->confirmAndDeleteCurrent();
    auto close = editor.topOpenHost()->closeFunction;

    flows.reset();
    close (1);

    EXPECT_TRUE (userFile ("Fat.zov").existsAsFile());
}

// Root can always write, so the read-only folder is tried as an unprivileged user.
TEST (PresetFlowsUnprivileged, ASaveIntoAReadOnlyUserFolderShowsItsNotice)
{
    if (! isTestChild())
    {
        if (! canRunUnprivileged())
            GTEST_SKIP() << "setpriv is needed to drop root's write access";

        ScopedFreshHome home;
        const auto user = presetsRootIn (home.home()).getChildFile ("User");
        ASSERT_TRUE (user.createDirectory());
        handOverToUnprivilegedUser (home.home());
        setMode (user, 0555);

        EXPECT_EQ (runCurrentTestInChild (home.home(), ChildUser::nobody), 0);
        EXPECT_TRUE (user.findChildFiles (juce::File::findFiles, true).isEmpty());
        setMode (user, 0755);
        return;
    }

    KorvaAudioProcessor processor;
    StackEditor editor;
    std::vector<PresetSaveResult> results;

    PresetFlows::EditorLink link;
    link.dialogParent = &editor;
    link.writePresetFile = [&processor, &results] (const juce::File& file)
    {
        results.push_back (processor.getPresetManager()->savePresetFile (file));
        return results.back();
    };
    PresetFlows flows (processor, processor.getPresetManager(), std::move (link));

    flows.savePresetWithName ("Mine");

    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].code, 3);
    auto* notice = editor.topContent<ZovDialog::ConfirmContent>();
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->titleLabel.getText(), "Preset not saved");
    EXPECT_EQ (notice->messageLabel.getText(), "We couldn't save your preset. Please try again.");
    editor.stack.closeAllAtOnce (true);
}

// A delete that leaves the file in place is a failure, also when the User folder cannot
// even be read (root reads anything, so this runs as an unprivileged user).
TEST (PresetFlowsUnprivileged, ADeleteThatLeavesTheFileShowsItsNotice)
{
    if (! isTestChild())
    {
        if (! canRunUnprivileged())
            GTEST_SKIP() << "setpriv is needed to drop root's access";

        for (const int mode : { 0000, 0555 })
        {
            SCOPED_TRACE (mode);
            ScopedFreshHome home;
            const auto user = presetsRootIn (home.home()).getChildFile ("User");
            const auto mine = user.getChildFile ("Mine.zov");
            ASSERT_TRUE (user.createDirectory());
            ASSERT_TRUE (mine.replaceWithText ("<KORVAParamsV1/>"));
            handOverToUnprivilegedUser (home.home());
            setMode (user, mode);

            EXPECT_EQ (runCurrentTestInChild (home.home(), ChildUser::nobody), 0);
            setMode (user, 0755);
            EXPECT_TRUE (mine.existsAsFile());
        }

        return;
    }

    KorvaAudioProcessor processor;
    StackEditor editor;

    PresetFlows::EditorLink link;
    link.dialogParent = &editor;
    link.currentPresetId = []
    { return juce::String ("User/Mine"); };
    PresetFlows flows (processor, processor.getPresetManager(), std::move (link));

    flows.confirmAndDeleteCurrent();
    ASSERT_NE (editor.topOpenHost(), nullptr);
    editor.topOpenHost()->closeFunction (1);

    auto* notice = editor.topContent<ZovDialog::ConfirmContent>();
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->titleLabel.getText(), "Delete Preset");
    EXPECT_EQ (notice->messageLabel.getText(), "We couldn't delete this preset. Please try again.");
    editor.stack.closeAllAtOnce (true);
}

// A folder may be searched and written but not read (mode 311, a drop box): its presets
// load by their ids, and the user, who may write there, saves and deletes them. Root
// reads anything, so this runs as an unprivileged user.
TEST (PresetFlowsUnprivileged, PresetsInAFolderThatCannotBeReadAreLoadedSavedAndDeleted)
{
    if (! isTestChild())
    {
        if (! canRunUnprivileged())
            GTEST_SKIP() << "setpriv is needed to drop root's access";

        ScopedFreshHome home;
        const auto user = presetsRootIn (home.home()).getChildFile ("User");
        const auto pack = user.getChildFile ("Pack");
        ASSERT_TRUE (pack.createDirectory());
        const auto heat = embeddedPreset ("Heat.zov");
        ASSERT_TRUE (user.getChildFile ("Mine.zov").replaceWithData (heat.getData(), heat.getSize()));
        ASSERT_TRUE (pack.getChildFile ("Deep.zov").replaceWithData (heat.getData(), heat.getSize()));
        handOverToUnprivilegedUser (home.home());
        setMode (pack, 0311);
        setMode (user, 0311);

        EXPECT_EQ (runCurrentTestInChild (home.home(), ChildUser::nobody), 0);
        setMode (user, 0755);
        setMode (pack, 0755);
        EXPECT_FALSE (user.getChildFile ("Mine.zov").exists());
        EXPECT_FALSE (pack.getChildFile ("Deep.zov").exists());
        EXPECT_TRUE (user.getChildFile ("Saved.zov").existsAsFile());
        return;
    }

    KorvaAudioProcessor processor;
    StackEditor editor;
    const auto currentId = [&processor]
    { return processor.getSlotPresetName (processor.getActiveSlot()); };

    PresetFlows::EditorLink link;
    link.dialogParent = &editor;
    link.currentPresetId = currentId;
    PresetFlows flows (processor, processor.getPresetManager(), std::move (link));

    flows.savePresetWithName ("Saved");
    EXPECT_EQ (editor.numOpenDialogs(), 0);
    EXPECT_EQ (currentId(), "User/Saved");

    for (const juce::String id : { "User/Mine", "User/Pack/Deep" })
    {
        SCOPED_TRACE (id);
        flows.loadPresetByName (id);
        EXPECT_EQ (editor.numOpenDialogs(), 0);
        EXPECT_EQ (currentId(), id);

        flows.confirmAndDeleteCurrent();
        ASSERT_NE (editor.topOpenHost(), nullptr);
        editor.topOpenHost()->closeFunction (1);

        EXPECT_EQ (editor.numOpenDialogs(), 0) << "the delete was refused";
        EXPECT_FALSE (resolvePresetFile (*processor.getPresetManager(), id).exists());
        editor.stack.closeAllAtOnce (true);
    }
}

//==============================================================================
// An id names exactly the file its row was listed from, blanks at the ends of its names
// included, in any folder of the Presets folder; loads and deletes act on that file.
namespace
{
class ExactIdsTest : public PresetFlowsTest
{
protected:
    /** A preset file anywhere below the Presets folder whose Drive is the given value. */
    juce::File writePresetAt (const juce::String& relativePath, float drive)
    {
        const auto staged = writeUserPreset ("staged.zov", drive);
        const auto target = juce::File (manager().presetsRoot.getFullPathName() + "/" + relativePath);
        EXPECT_TRUE (target.getParentDirectory().createDirectory());
        EXPECT_TRUE (staged.moveFileTo (target)) << relativePath;
        return target;
    }
};
} // namespace

TEST_F (ExactIdsTest, EveryListedPresetLoadsTheFileItWasListedFrom)
{
    const struct
    {
        const char* path;
        const char* id;
        float drive;
    } files[] {
        { "User/Lead.zov", "User/Lead", 2.0f },
        { "User/Lead .zov", "User/Lead ", 8.0f },
        { " User/Lead.zov", " User/Lead", 9.0f },
        { "User/.. .zov", "User/.. ", 6.0f },
        { "User/Lead: Crunch.zov", "User/Lead: Crunch", 5.0f },
        { "User/.zov", "User/", 7.0f },                       // a name of the extension alone: no name to split
        { "Artist/Pack/Grit.zov", "Artist/Pack/Grit", 4.0f }, // a pack dropped into Presets
    };

    for (const auto& f : files)
        writePresetAt (f.path, f.drive);

    rebuildList();

    for (const auto& f : files)
    {
        SCOPED_TRACE (f.path);
        ASSERT_TRUE (listed (f.id));
        setPlainValue (parameters(), "korvaDrive", 1.0f);

        flows->loadPresetByName (f.id);

        expectNoDialog();
        EXPECT_FLOAT_EQ (drive(), f.drive);
        EXPECT_EQ (shownId (SlotId::A), f.id);
    }

    // And so does every other row: no row of the list is one that never loads.
    for (const auto& entry : presetList)
    {
        flows->loadPresetByName (entry.id);
        expectNoDialog();
        EXPECT_EQ (shownId (SlotId::A), entry.id);
    }
}

TEST_F (ExactIdsTest, ADeleteRemovesTheFileTheIdNamesAndNoOther)
{
    const struct
    {
        const char* what;
        const char* id;
        const char* deleted;
    } cases[] {
        { "a listed id with a blank at its end", "User/Lead ", "User/Lead .zov" },
        { "a bare name from an older host state", "Lead .zov", "User/Lead .zov" },
        { "the plain name beside it", "User/Lead", "User/Lead.zov" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto plain = writePresetAt ("User/Lead.zov", 2.0f);
        const auto spaced = writePresetAt ("User/Lead .zov", 8.0f);
        const auto stray = writePresetAt (" User/Lead.zov", 9.0f);

        showId (SlotId::A, c.id);
        flows->confirmAndDeleteCurrent();
        answer (1);
        expectNoDialog();

        for (const auto& file : { plain, spaced, stray })
        {
            const bool deleted = file.getFullPathName().endsWith (juce::String ("Presets/") + c.deleted);
            EXPECT_EQ (file.existsAsFile(), ! deleted) << file.getFullPathName();
        }
    }

    // A preset of a folder other than User is not the user's to delete here, whatever
    // the folder's name looks like.
    for (const juce::String id : { "Artist/Grit", " User/Lead", "User /Lead" })
    {
        SCOPED_TRACE (id);
        const auto pack = writePresetAt (id + ".zov", 4.0f);
        showId (SlotId::A, id);
        flows->confirmAndDeleteCurrent();
        expectNotice ("Delete Preset", "Factory presets cannot be deleted.");
        answer (1);
        EXPECT_TRUE (pack.existsAsFile());
    }
}

// "User/.." would name "User/...zov", which the list never shows (its name would be a
// folder step in every id): such an id names no file, so it neither loads nor deletes.
TEST_F (ExactIdsTest, AnIdTheListNeverShowsNamesNoFile)
{
    const auto twoDots = writePresetAt ("User/...zov", 3.0f);
    const auto oneDot = writePresetAt ("User/..zov", 4.0f);
    rebuildList();

    for (const juce::String id : { "User/..", "User/." })
    {
        SCOPED_TRACE (id);
        EXPECT_FALSE (listed (id));
        setPlainValue (parameters(), "korvaDrive", 1.0f);

        flows->loadPresetByName (id);
        expectNotice ("Preset not loaded", "We couldn't load this preset. Please try again.");
        answer (1);
        EXPECT_FLOAT_EQ (drive(), 1.0f);

        showId (SlotId::A, id);
        flows->confirmAndDeleteCurrent();
        answer (1);
        expectNotice ("Delete Preset", "We couldn't delete this preset. Please try again.");
        answer (1);
    }

    EXPECT_TRUE (twoDots.existsAsFile());
    EXPECT_TRUE (oneDot.existsAsFile());
}

// Another program (a sync tool) swaps a folder below User for a link to the user's
// documents, again and again, while the user deletes the preset in it. The delete acts
// on the folder it opened, never through the link: the user's own file with the same
// name outside the preset folders is never deleted.
TEST_F (PresetFlowsTest, AFolderSwappedForALinkMidDeleteNeverLeadsTheDeleteOutOfTheUserFolder)
{
    const auto documents = home.home().getChildFile ("Documents");
    ASSERT_TRUE (documents.createDirectory());
    const auto mine = documents.getChildFile ("X.zov");
    ASSERT_TRUE (mine.replaceWithText ("the user's own file"));

    const auto sub = userFile ("sub");
    const auto parked = userFile ("parked");
    writeUserPreset ("sub/X.zov", 3.0f);
    ASSERT_TRUE (documents.createSymbolicLink (parked, true));

    // The real folder moves between the two names; it is refilled through a descriptor
    // that follows it wherever it is.
    const int realFolder = ::open (sub.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE (realFolder, 0);
    const auto refill = [realFolder]
    {
        const int fd = ::openat (realFolder, "X.zov", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE (fd, 0);
        ASSERT_EQ (::write (fd, "<x/>", 4), 4);
        ::close (fd);
    };

    std::atomic<bool> stop { false };
    std::thread swapper ([&]
                         {
        while (! stop.load())
            ::renameat2 (AT_FDCWD, sub.getFullPathName().toRawUTF8(), AT_FDCWD, parked.getFullPathName().toRawUTF8(),
                         RENAME_EXCHANGE); });

    for (int round = 0; round < 400 && mine.existsAsFile(); ++round)
    {
        refill();
        showId (SlotId::A, "User/sub/X");
        flows->confirmAndDeleteCurrent();
        answer (1);

        // Refused while the link stood in the folder's place: a notice to close.
        if (editor.numOpenDialogs() > 0)
            answer (1);
    }

    stop = true;
    swapper.join();
    ::close (realFolder);

    EXPECT_TRUE (mine.existsAsFile());
    EXPECT_EQ (mine.loadFileAsString(), "the user's own file");
}
