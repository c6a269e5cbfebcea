/*
 * Checks what a newly built editor shows and what building one does to the processor and to
 * process-wide state. The active slot, the bypass, the preference file and the wrapper type are
 * set up before construction, so the cases test what the editor picks up by itself. The standalone
 * and AAX cases make their own processor instead of using the fixture's, because the wrapper type
 * must be in force while the processor is constructed. The remaining cases cover shared objects,
 * start-up visibility and component ids.
 */
#include "EditorTestSupport.h"
#include "support/ShownSlot.h"

#include "editor/PluginEditor.h"

using namespace korva::editortest;
using korva::state::SlotId;
using korva::test::shownSlot;

namespace
{

/** The entry of the process-wide shortcut list that follows this processor's switch. */
const zovUiShortcuts::Subscription* subscriptionFor (KorvaAudioProcessor& processor)
{
    // Matches by the address of the switch and not by the product name, so the entry of another
    // processor of the same product is not taken for this one.
    for (auto* entry : zovUiShortcuts::subscriptionList().getListeners())
        if (entry->enabledFlag == &processor.getUiShortcutsSwitch())
            return entry;
    return nullptr;
}

struct PreferenceCase
{
    const char* name;
    bool writeFile;
    std::string content;
    // A valid file gives 2 plus its digit: "1" gives 3 and "0" gives 2. A refused or absent file
    // leaves the starting value of 1.
    int expected; // uiShortcutsEnabled after construction, starting from 1
};

class PreferenceFileTest : public EditorFixture,
                           public ::testing::WithParamInterface<PreferenceCase>
{
};

TEST_P (PreferenceFileTest, OnlyExactlyOneDigitAndALineFeedCount)
{
    const auto& c = GetParam();
    const auto file = zovUiShortcuts::getShortcutPreferenceFile ("KORVA");

    if (c.writeFile)
    {
        // The config folder may not exist yet in the test's home, and the file cannot be written
        // without it.
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        // Writes the bytes just as the row gives them. A text write that changed line ends would
        // blur the difference between the "\n" and "\r\n" rows.
        ASSERT_TRUE (file.replaceWithData (c.content.data(), c.content.size()));
    }

    // Has to come before openEditor(), which is the step that applies the file. Starting from 1
    // makes a refused file (still 1) differ from both valid ones (2 and 3).
    processor->setUiShortcutsFlags (1);
    openEditor();

    EXPECT_EQ (processor->getUiShortcutsFlags(), c.expected);
}

// Length counts as well as content: "1" is one byte and "1\nx" is three, and both are refused
// although they begin with a valid digit.
INSTANTIATE_TEST_SUITE_P (Editor, PreferenceFileTest,
                          ::testing::Values (PreferenceCase { "on", true, "1\n", 3 },
                                             PreferenceCase { "off", true, "0\n", 2 },
                                             PreferenceCase { "noLineFeed", true, "1", 1 },
                                             PreferenceCase { "carriageReturn", true, "1\r\n", 1 },
                                             PreferenceCase { "otherDigit", true, "2\n", 1 },
                                             PreferenceCase { "empty", true, "", 1 },
                                             PreferenceCase { "longer", true, "1\nx", 1 },
                                             PreferenceCase { "none", false, "", 1 }),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });

TEST_F (EditorFixture, PreferenceFileLivesInTheUsersConfigFolder)
{
    const auto file = zovUiShortcuts::getShortcutPreferenceFile ("KORVA");
    EXPECT_EQ (file, home.home().getChildFile (".config/zovrin/Rescale-KORVA-Shortcuts.pref"));
}

TEST_F (EditorFixture, SubscribesOutsideTheStandaloneOnly)
{
    openEditor();
    const auto* entry = subscriptionFor (*processor);
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->productName, "KORVA");
    EXPECT_TRUE (entry->onChanged != nullptr);
}

TEST (EditorStandalone, JoinsNoSubscription)
{
    ScopedFreshHome home;
    std::unique_ptr<KorvaAudioProcessor> processor;
    {
        // The processor takes its wrapper type while it is constructed, so the override is needed
        // for this block alone. The assertion below confirms that the type stays afterwards.
        ScopedWrapperType standalone (juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<KorvaAudioProcessor>();
    }
    ASSERT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);

    // Declared after the processor, so it is destroyed first and does not outlive the processor it
    // was built on.
    KorvaAudioProcessorEditor editor (*processor);
    EXPECT_EQ (subscriptionFor (*processor), nullptr);
}

TEST_F (EditorFixture, OpensOnTheActiveSlotAndShowsTheBypass)
{
    // Slot and bypass are both set while no editor exists, so the checks below cover the state at
    // opening and not a reaction to a later change.
    processor->switchToSlotB();
    ASSERT_FALSE (processor->isSlotAActive());
    setNormalised ("bypassOn", 1.0f);

    auto& e = openEditor();

    EXPECT_EQ (shownSlot (e), SlotId::B);
    EXPECT_TRUE (part<BarButton> ("slotBButton").showAsOn);
    EXPECT_FALSE (part<BarButton> ("slotAButton").showAsOn);
    EXPECT_FALSE (part<juce::Component> ("ledDisplay").isVisible());
    auto& dim = part<EphemeralOverlay> ("bypassOverlay");
    EXPECT_TRUE (dim.isVisible());
    EXPECT_FLOAT_EQ (dim.peakAlpha, 0.72f);
    EXPECT_EQ (dim.fadeMode, (int) EphemeralOverlay::hold);
}

TEST_F (EditorFixture, OpensOnSlotAWithTheLedLit)
{
    auto& e = openEditor();

    EXPECT_EQ (shownSlot (e), SlotId::A);
    EXPECT_TRUE (part<BarButton> ("slotAButton").showAsOn);
    EXPECT_FALSE (part<BarButton> ("slotBButton").showAsOn);
    EXPECT_TRUE (part<juce::Component> ("ledDisplay").isVisible());
    EXPECT_FALSE (part<juce::Component> ("bypassOverlay").isVisible());
}

TEST_F (EditorFixture, EveryNewEditorResetsTheTuningValues)
{
    openEditor();
    part<juce::Slider> ("biteSatKnob").setValue (11.0, juce::sendNotificationSync);
    part<juce::Slider> ("driveSatKnob").setValue (0.1, juce::sendNotificationSync); // below its range: 0.25
    EXPECT_FLOAT_EQ (processor->getBiteDriveFactor(), 11.0f);
    EXPECT_FLOAT_EQ (processor->getDriveCurveTop(), 0.25f);

    // Built while the first editor is still open. The tuning values are kept by the processor, and
    // a new editor puts them back to 2.5 and 7.5, replacing the 11 and 0.25 just stored.
    KorvaAudioProcessorEditor second (*processor);

    EXPECT_FLOAT_EQ (processor->getBiteDriveFactor(), 2.5f);
    EXPECT_FLOAT_EQ (processor->getDriveCurveTop(), 7.5f);
    EXPECT_DOUBLE_EQ (requireById<juce::Slider> (second, "biteSatKnob").getValue(), 2.5);
    EXPECT_DOUBLE_EQ (requireById<juce::Slider> (second, "driveSatKnob").getValue(), 7.5);
}

TEST_F (EditorFixture, EditorsShareOneCalloutLookWhileAnyIsOpen)
{
    auto other = std::make_unique<KorvaAudioProcessor>();

    // The shared look lives only while someone holds it, so an open editor that did not
    // hold it would leave it expired.
    std::weak_ptr<TransparentCalloutLookAndFeel> first;
    {
        auto a = std::make_unique<KorvaAudioProcessorEditor> (*processor);
        // The shared pointer returned here ends with the statement and a weak pointer is all that
        // remains, so the test itself does not keep the look alive.
        first = getSharedCalloutLookAndFeel();
        EXPECT_FALSE (first.expired()); // a holds it

        KorvaAudioProcessorEditor b (*other);
        // Closing the first editor must not take the look away from the second. When b goes too,
        // at the end of the block, the last holder is gone and the look expires.
        a.reset();
        EXPECT_FALSE (first.expired()); // b holds the same one
        EXPECT_EQ (getSharedCalloutLookAndFeel(), first.lock());
    }
    EXPECT_TRUE (first.expired());

    KorvaAudioProcessorEditor c (*processor);
    // A new look can be made after the old one has expired. The weak pointer stays valid only if c
    // holds that new one.
    std::weak_ptr<TransparentCalloutLookAndFeel> third = getSharedCalloutLookAndFeel();
    EXPECT_FALSE (third.expired());
}

TEST_F (EditorFixture, IsBuiltAtItsDesignSizeWithItsTimerRunning)
{
    auto& e = openEditor();

    EXPECT_EQ (e.getWidth(), 512);
    EXPECT_EQ (e.getHeight(), 528);
    EXPECT_TRUE (e.isTimerRunning());
    EXPECT_EQ (e.getTimerInterval(), 16);
    EXPECT_TRUE (e.getWantsKeyboardFocus());
    EXPECT_EQ (part<juce::Label> ("versionLabel").getText(), "KORVA v1.5.4");
    EXPECT_EQ (part<juce::Button> ("presetDisplay").getButtonText(), " Default ");
}

TEST_F (EditorFixture, PanelsAndOverlaysStartHidden)
{
    auto& e = openEditor();

    for (const char* id : { "infoPanel", "extraControlsPanel", "tuningPanel", "presetFlashOverlay", "highlightOverlay" })
        EXPECT_FALSE (part<juce::Component> (id).isVisible()) << id;

    EXPECT_FALSE (part<juce::Button> ("extraControlsButton").getToggleState());
    EXPECT_FALSE (e.isTuningPanelOpen());
}

TEST_F (EditorFixture, TagsNoControlOutsideAax)
{
    openEditor();

    // The same controls do carry the tag in the AAX case below, so it is the wrapper type that
    // makes the difference.
    for (const char* id : { "driveKnob", "limiterModeButton", "phaseDelayControl", "bypassSwitch", "mixKnob" })
        EXPECT_FALSE (part<juce::Component> (id).getProperties().contains ("zovAaxAutomationParameter")) << id;
}

TEST (EditorAax, TagsEveryBoundControlWithItsParameterIndex)
{
    ScopedFreshHome home;
    std::unique_ptr<KorvaAudioProcessor> processor;
    {
        ScopedWrapperType aax (juce::AudioProcessor::wrapperType_AAX);
        processor = std::make_unique<KorvaAudioProcessor>();
    }
    KorvaAudioProcessorEditor e (*processor);
    auto& state = processor->getParameterTree();

    const std::pair<const char*, const char*> rows[] = {
        { "driveKnob", "korvaDrive" },
        { "levelKnob", "korvaLevel" },
        { "toneKnob", "korvaTone" },
        { "biteKnob", "korvaBite" },
        { "inputSlider", "inputGain" },
        { "outputSlider", "outputGain" },
        { "bypassSwitch", "bypassOn" },
        { "modeSwitch", "korvaMode" },
        { "channelModeButton", "channelMode" },
        { "polarityButton", "wetPolarity" },
        { "filterPlacementButton", "filterButton" },
        { "hpfKnob", "hpfHz" },
        { "mixKnob", "globalMix" },
        { "lpfKnob", "lpfHz" },
        { "limiterModeButton", "limiterButton" },
        { "phaseDelayControl", "msDelayForPhase" },
    };

    for (auto [control, id] : rows)
    {
        const auto& props = requireById<juce::Component> (e, control).getProperties();
        // Fatal on purpose: a missing property converts to 0 and would pass for the parameter with
        // index 0.
        ASSERT_TRUE (props.contains ("zovAaxAutomationParameter")) << id;
        // The expected index is asked of the parameter itself, so the test still holds when
        // parameters are added or reordered.
        EXPECT_EQ ((int) props["zovAaxAutomationParameter"], state.getParameter (id)->getParameterIndex()) << id;
    }
}

} // namespace

// Tests, screenshots and accessibility tools find every part of the editor by its
// component id; a part left without one, or outside the component tree, is lost to them.
TEST_F (EditorFixture, EveryPartCanBeFoundByItsComponentId)
{
    auto& ed = openEditor();

    // The list is kept by hand, so a new part needs its id added here. EXPECT_NE lets the loop go
    // on after a failure, and one run reports every missing id.
    for (const char* id : { "ledDisplay", "driveKnob", "levelKnob", "toneKnob", "biteKnob", "inputSlider",
                            "outputSlider", "inputMeter", "outputMeter", "bypassSwitch", "modeSwitch",
                            "presetDisplay", "previousPresetButton", "nextPresetButton", "slotAButton",
                            "slotBButton", "extraControlsButton", "channelModeButton", "limiterModeButton",
                            "polarityButton", "phaseDelayControl", "filterPlacementButton", "infoPanel",
                            "panelToggleHitbox", "extraControlsPanel", "manualButton", "websiteButton",
                            "shortcutsButton", "hpfKnob", "mixKnob", "lpfKnob", "tuningPanel", "biteSatKnob",
                            "driveSatKnob", "biteSatLabel", "driveSatLabel", "hpfValuePopup", "mixValuePopup",
                            "lpfValuePopup", "bypassOverlay", "presetFlashOverlay", "highlightOverlay",
                            "versionLabel" })
        EXPECT_NE (korva::test::findComponentById (ed, id), nullptr) << id;
}
