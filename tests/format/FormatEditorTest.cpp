// Opens and closes the built VST3's editor through JUCE's plug-in hosting, in a window on
// the X server, as a host does when the user opens and closes the plug-in window.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "FormatHost.h"
#include "support/TestHelpers.h"
#include "support/TestProcesses.h"
#include "support/XDisplay.h"

#include <cstdlib>

namespace
{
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

} // namespace
