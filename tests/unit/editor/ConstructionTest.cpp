#include "EditorTestSupport.h"
#include "support/ShownSlot.h"

#include "editor/PluginEditor.h"

using namespace korva::editortest;
using korva::state::SlotId;
using korva::test::shownSlot;

namespace
{

struct PreferenceCase
{
    const char* name;
    bool writeFile;
    std::string content;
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
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithData (c.content.data(), c.content.size()));
    }

    processor->setUiShortcutsFlags (1);
    openEditor();

    EXPECT_EQ (processor->getUiShortcutsFlags(), c.expected);
}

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
    auto& e = openEditor();
    EXPECT_EQ (e.shortcutSubscription.enabledFlag, &processor->getUiShortcutsSwitch());
    EXPECT_EQ (e.shortcutSubscription.productName, "KORVA");
    EXPECT_TRUE (e.shortcutSubscription.onChanged != nullptr);
}

TEST (EditorStandalone, JoinsNoSubscription)
{
    ScopedFreshHome home;
    std::unique_ptr<KorvaAudioProcessor> processor;
    {
        ScopedWrapperType standalone (juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<KorvaAudioProcessor>();
    }
    ASSERT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);

    KorvaAudioProcessorEditor editor (*processor);
    EXPECT_EQ (editor.shortcutSubscription.enabledFlag, nullptr);
}

TEST_F (EditorFixture, OpensOnTheActiveSlotAndShowsTheBypass)
{
    processor->switchToSlotB();
    ASSERT_FALSE (processor->isSlotAActive());
    setNormalised ("bypassOn", 1.0f);

    auto& e = openEditor();

    EXPECT_EQ (shownSlot (e), SlotId::B);
    EXPECT_TRUE (e.slotBButton.showAsOn);
    EXPECT_FALSE (e.slotAButton.showAsOn);
    EXPECT_FALSE (e.ledDisplay.isVisible());
    EXPECT_TRUE (e.bypassOverlay.isVisible());
    EXPECT_FLOAT_EQ (e.bypassOverlay.peakAlpha, 0.72f);
    EXPECT_EQ (e.bypassOverlay.fadeMode, (int) EphemeralOverlay::hold);
}

TEST_F (EditorFixture, OpensOnSlotAWithTheLedLit)
{
    auto& e = openEditor();

    EXPECT_EQ (shownSlot (e), SlotId::A);
    EXPECT_TRUE (e.slotAButton.showAsOn);
    EXPECT_FALSE (e.slotBButton.showAsOn);
    EXPECT_TRUE (e.ledDisplay.isVisible());
    EXPECT_FALSE (e.bypassOverlay.isVisible());
}

TEST_F (EditorFixture, EveryNewEditorResetsTheTuningValues)
{
    openEditor();
    editor->biteSatKnob.setValue (11.0, juce::sendNotificationSync);
    editor->driveSatKnob.setValue (0.1, juce::sendNotificationSync); // below its range: 0.25
    EXPECT_FLOAT_EQ (processor->getBiteDriveFactor(), 11.0f);
    EXPECT_FLOAT_EQ (processor->getDriveCurveTop(), 0.25f);

    KorvaAudioProcessorEditor second (*processor);

    EXPECT_FLOAT_EQ (processor->getBiteDriveFactor(), 2.5f);
    EXPECT_FLOAT_EQ (processor->getDriveCurveTop(), 7.5f);
    EXPECT_DOUBLE_EQ (second.biteSatKnob.getValue(), 2.5);
    EXPECT_DOUBLE_EQ (second.driveSatKnob.getValue(), 7.5);
}

TEST_F (EditorFixture, EditorsShareOneCalloutLookWhileAnyIsOpen)
{
    auto other = std::make_unique<KorvaAudioProcessor>();

    std::weak_ptr<TransparentCalloutLookAndFeel> first;
    {
        KorvaAudioProcessorEditor a (*processor);
        KorvaAudioProcessorEditor b (*other);
        EXPECT_EQ (a.calloutLookAndFeel, b.calloutLookAndFeel);
        EXPECT_NE (a.calloutLookAndFeel, nullptr);
        first = a.calloutLookAndFeel;
    }
    EXPECT_TRUE (first.expired());

    KorvaAudioProcessorEditor c (*processor);
    EXPECT_NE (c.calloutLookAndFeel, nullptr);
}

TEST_F (EditorFixture, IsBuiltAtItsDesignSizeWithItsTimerRunning)
{
    auto& e = openEditor();

    EXPECT_EQ (e.getWidth(), 512);
    EXPECT_EQ (e.getHeight(), 528);
    EXPECT_TRUE (e.isTimerRunning());
    EXPECT_EQ (e.getTimerInterval(), 16);
    EXPECT_TRUE (e.getWantsKeyboardFocus());
    EXPECT_EQ (e.versionLabel.getText(), "KORVA v1.5.4");
    EXPECT_EQ (e.presetDisplay.getButtonText(), " Default ");
}

TEST_F (EditorFixture, PanelsAndOverlaysStartHidden)
{
    auto& e = openEditor();

    for (juce::Component* c : std::initializer_list<juce::Component*> { &e.infoPanel, &e.extraControlsPanel, &e.tuningPanel,
                                                                        &e.presetFlashOverlay, &e.highlightOverlay })
        EXPECT_FALSE (c->isVisible()) << c->getName();

    EXPECT_FALSE (e.extraControlsButton.getToggleState());
    EXPECT_FALSE (e.tuningPanelOpen);
}

TEST_F (EditorFixture, TagsNoControlOutsideAax)
{
    auto& e = openEditor();

    for (juce::Component* c : std::initializer_list<juce::Component*> { &e.driveKnob, &e.limiterModeButton, &e.phaseDelayControl,
                                                                        &e.bypassSwitch, &e.mixKnob })
        EXPECT_FALSE (c->getProperties().contains ("zovAaxAutomationParameter"));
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

    const std::pair<juce::Component*, const char*> rows[] = {
        { &e.driveKnob, "korvaDrive" },
        { &e.levelKnob, "korvaLevel" },
        { &e.toneKnob, "korvaTone" },
        { &e.biteKnob, "korvaBite" },
        { &e.inputSlider, "inputGain" },
        { &e.outputSlider, "outputGain" },
        { &e.bypassSwitch, "bypassOn" },
        { &e.modeSwitch, "korvaMode" },
        { &e.channelModeButton, "channelMode" },
        { &e.polarityButton, "wetPolarity" },
        { &e.filterPlacementButton, "filterButton" },
        { &e.hpfKnob, "hpfHz" },
        { &e.mixKnob, "globalMix" },
        { &e.lpfKnob, "lpfHz" },
        { &e.limiterModeButton, "limiterButton" },
        { &e.phaseDelayControl, "msDelayForPhase" },
    };

    for (auto [control, id] : rows)
    {
        const auto& props = control->getProperties();
        ASSERT_TRUE (props.contains ("zovAaxAutomationParameter")) << id;
        EXPECT_EQ ((int) props["zovAaxAutomationParameter"], state.getParameter (id)->getParameterIndex()) << id;
    }
}

} // namespace

// Tests, screenshots and accessibility tools find every part of the editor by its
// component id; a part left without one, or outside the component tree, is lost to them.
TEST_F (EditorFixture, EveryPartCanBeFoundByItsComponentId)
{
    auto& ed = openEditor();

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
