// Opens and closes the built plug-ins' editors through JUCE's plug-in hosting, in a window
// on the X server, as a host does when the user opens and closes the plug-in window.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "FormatHost.h"
#include "PluginStateCodec.h"
#include "params/ParameterTable.h"
#include "processor/PluginProcessor.h"
#include "support/HostLog.h"
#include "support/TestHelpers.h"
#include "support/TestProcesses.h"
#include "support/XDisplay.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{
using korva::formattest::FormatKind;
using korva::test::pumpMessagesUntil;

TEST (FormatEditor, Vst3EditorOpensAndClosesTwentyTimes)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (run under Xvfb)";

    korva::test::ignoreXErrors();

    juce::String error;
    auto instance = korva::formattest::loadPlugin (korva::formattest::FormatKind::vst3, error);
    ASSERT_NE (instance, nullptr) << error;
    ASSERT_TRUE (instance->hasEditor());

    for (int round = 0; round < 20; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << "round " << round;

        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);

        ASSERT_TRUE (pumpMessagesUntil ([&]
                                        { return editor->isShowing(); },
                                        5000))
            << "round " << round;
        ASSERT_TRUE (pumpMessagesUntil ([&]
                                        { return editor->getWidth() == 512 && editor->getHeight() == 528; },
                                        5000))
            << "round " << round << ": " << editor->getBounds().toString();

        // Let the plug-in's timer and first paints run before the window goes.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        editor->removeFromDesktop();
        editor.reset();
        EXPECT_EQ (instance->getActiveEditor(), nullptr) << "round " << round;
    }

    // The instance still processes after all that.
    instance->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);
    instance->releaseResources();
}

TEST (FormatEditor, Vst3EditorOpensAtTheStoredScale)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (run under Xvfb)";

    korva::test::ignoreXErrors();

    // A fresh HOME whose scale setting says 150 %; the plug-in reads it when its editor is made.
    const korva::test::ScopedFreshHome home;
    ASSERT_TRUE (home.home().isDirectory());
    const auto settings = korva::test::scaleSettingsFileIn (home.home());
    ASSERT_TRUE (korva::test::writeStoredScalePercent ("150"));

    {
        juce::String error;
        auto instance = korva::formattest::loadPlugin (korva::formattest::FormatKind::vst3, error);
        ASSERT_NE (instance, nullptr) << error;

        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);

        EXPECT_TRUE (pumpMessagesUntil ([&]
                                        { return editor->getWidth() == 768 && editor->getHeight() == 792; },
                                        5000))
            << editor->getBounds().toString();

        // Shown at that size, the step is confirmed and nothing is written back.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (600);
        EXPECT_EQ (editor->getWidth(), 768);
        auto stored = juce::parseXML (settings);
        ASSERT_NE (stored, nullptr);
        EXPECT_EQ (stored->getChildByAttribute ("name", "percent")->getIntAttribute ("val"), 150);

        editor->removeFromDesktop();
        editor.reset();
    }
}

//==============================================================================
// The editors open from the states users leave behind, restored as a host restores a
// project before the window is opened, and opening changes nothing: the plug-in's state
// (the parameters, the slots and their edited marks) stays as it was, and the host hears
// of no parameter. The VST3 builds its editor on the host's thread, where the attachments
// post their first values; the LV2 client builds it on its message thread, where an
// attachment sends its first value while the editor is still being built.

using Values = std::vector<std::pair<const char*, float>>;

struct HostedOpeningCase
{
    std::string name;
    FormatKind kind;
    Values values;
    bool slotB = false;
};

void PrintTo (const HostedOpeningCase& c, std::ostream* out) { *out << c.name; }

std::vector<HostedOpeningCase> hostedOpeningCases()
{
    const Values panelSwitchesOn { { "wetPolarity", 1.0f }, { "filterButton", 1.0f }, { "channelMode", 1.0f } };
    Values lowest, highest;
    for (const auto& row : korva::params::table)
    {
        lowest.emplace_back (row.id, row.start);
        highest.emplace_back (row.id, row.end);
    }

    std::vector<HostedOpeningCase> cases;
    for (auto [kind, format] : { std::pair { FormatKind::vst3, "VST3" }, std::pair { FormatKind::lv2, "LV2" } })
    {
        const std::string prefix (format);
        cases.push_back ({ prefix + "_switchesOn", kind, panelSwitchesOn });
        cases.push_back ({ prefix + "_everyParameterLowest", kind, lowest });
        cases.push_back ({ prefix + "_everyParameterHighest", kind, highest });
        cases.push_back ({ prefix + "_slotB_switchesOn", kind, panelSwitchesOn, true });
    }
    return cases;
}

/** The plug-in's own state as a processor of our own holds it after the user set the
    values and saved: the active slot is not edited. */
juce::MemoryBlock savedPluginState (const HostedOpeningCase& c)
{
    KorvaAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256); // as the host prepares it: both slots are filled
    if (c.slotB)
        processor.switchToSlotB();
    for (auto [id, plainValue] : c.values)
        korva::test::setPlainValue (processor.getParameterTree(), id, plainValue);
    korva::test::flushPostedCalls();
    processor.captureSlotBaseline (processor.isSlotAActive() ? KorvaAudioProcessor::SlotId::A : KorvaAudioProcessor::SlotId::B);
    korva::test::flushPostedCalls();

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    processor.releaseResources();
    return state;
}

/** Which slot a plug-in state has live, and that slot's values (a slot snapshot, as
    base-64 text). */
std::pair<juce::String, juce::String> liveSlot (const juce::MemoryBlock& pluginState)
{
    const auto document = juce::AudioProcessor::getXmlFromBinary (pluginState.getData(), (int) pluginState.getSize());
    if (document == nullptr)
        return {};
    const auto active = document->getStringAttribute ("isStateA");
    auto* snapshot = document->getChildByName (active == "0" ? "STATE_B" : "STATE_A");
    return { active, snapshot != nullptr ? snapshot->getAllSubText().trim() : juce::String() };
}

using korva::test::HostLog;

class HostedEditorOpening : public ::testing::TestWithParam<HostedOpeningCase>
{
protected:
    /** One block, after which the LV2 plug-in has reported its parameters to the host. */
    static void processOneBlock (juce::AudioPluginInstance& instance)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        juce::MidiBuffer midi;
        instance.processBlock (buffer, midi);
    }

    static std::vector<float> parameterValues (juce::AudioPluginInstance& instance)
    {
        std::vector<float> values;
        for (auto* parameter : instance.getParameters())
            values.push_back (parameter->getValue());
        return values;
    }

    static juce::MemoryBlock pluginState (juce::AudioPluginInstance& instance, const korva::formattest::PluginStateCodec& codec)
    {
        juce::MemoryBlock formatState, state;
        instance.getStateInformation (formatState);
        EXPECT_TRUE (codec.extract (formatState, state));
        return state;
    }
};

TEST_P (HostedEditorOpening, OpensShowsAndClosesChangingNothing)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (run under Xvfb)";

    korva::test::ignoreXErrors();
    const auto& c = GetParam();
    const korva::formattest::PluginStateCodec codec (c.kind);

    juce::String error;
    auto instance = korva::formattest::loadPlugin (c.kind, error);
    ASSERT_NE (instance, nullptr) << error;
    ASSERT_TRUE (instance->hasEditor());
    instance->prepareToPlay (48000.0, 256);

    // The host restores the project, and the audio runs once.
    juce::MemoryBlock formatState;
    instance->getStateInformation (formatState);
    const auto saved = savedPluginState (c);
    const auto project = codec.replace (formatState, saved);
    ASSERT_FALSE (project.isEmpty());
    instance->setStateInformation (project.getData(), (int) project.getSize());
    processOneBlock (*instance);
    korva::test::flushPostedCalls();

    const auto valuesBefore = parameterValues (*instance);
    const auto stateBefore = pluginState (*instance, codec);
    ASSERT_EQ (liveSlot (stateBefore), liveSlot (saved)) << "the plug-in did not take the project's state";
    HostLog host;
    instance->addListener (&host);

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return editor->isShowing() && editor->getWidth() == 512 && editor->getHeight() == 528; },
                                    5000))
        << editor->getBounds().toString();

    // The plug-in's timers and first paints run, and what the editor may have set reaches
    // the host.
    korva::test::pumpTimerTicks (4);
    processOneBlock (*instance);
    korva::test::flushPostedCalls();

    editor->removeFromDesktop();
    editor.reset();
    EXPECT_EQ (instance->getActiveEditor(), nullptr);
    processOneBlock (*instance);
    korva::test::flushPostedCalls();
    instance->removeListener (&host);

    EXPECT_EQ (parameterValues (*instance), valuesBefore);
    EXPECT_EQ (pluginState (*instance, codec), stateBefore);
    EXPECT_EQ (host.valueChanges.load(), 0);
    EXPECT_EQ (host.gestures.load(), 0);

    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedEditorOpening, ::testing::ValuesIn (hostedOpeningCases()),
                          [] (const ::testing::TestParamInfo<HostedOpeningCase>& testInfo)
                          { return testInfo.param.name; });

} // namespace
