// Opens and closes the built VST3's editor through JUCE's plug-in hosting, in a window on
// the X server, as a host does when the user opens and closes the plug-in window.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "FormatHost.h"

#include <cstdlib>
#include <optional>
#include <dlfcn.h>

namespace
{

// Under a bare X server (no window manager) putting a window up can raise X errors that
// JUCE handles only inside a JUCEApplication; Xlib's default handler would end the run.
// The handler is process-wide, so setting it through the library JUCE loads covers both
// the host's windows and the plug-in's.
void ignoreXErrors()
{
    auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
    if (x11 == nullptr)
        return;

    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

    if (auto setHandler = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
        setHandler ([] (void*, void*)
                    { return 0; });
}

bool pumpUntil (std::function<bool()> condition, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

TEST (FormatEditor, Vst3EditorOpensAndClosesTwentyTimes)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (run under Xvfb)";

    ignoreXErrors();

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

        ASSERT_TRUE (pumpUntil ([&]
                                { return editor->isShowing(); }))
            << "round " << round;
        ASSERT_TRUE (pumpUntil ([&]
                                { return editor->getWidth() == 512 && editor->getHeight() == 528; }))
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

    ignoreXErrors();

    // A fresh HOME whose scale setting says 150 %; the plug-in reads it when its editor is made.
    std::optional<juce::String> previousHome;
    if (const char* previous = std::getenv ("HOME"))
        previousHome = juce::String (previous);
    const auto home = juce::File::createTempFile ("korva-format-scale-home");
    ASSERT_TRUE (home.createDirectory().wasOk());
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    const auto settings = home.getChildFile (".config/zovrin/Rescale-KORVA.settings");
    settings.getParentDirectory().createDirectory();
    juce::XmlElement root ("PROPERTIES");
    auto* entry = root.createNewChildElement ("VALUE");
    entry->setAttribute ("name", "percent");
    entry->setAttribute ("val", 150);
    ASSERT_TRUE (root.writeTo (settings));

    {
        juce::String error;
        auto instance = korva::formattest::loadPlugin (korva::formattest::FormatKind::vst3, error);
        ASSERT_NE (instance, nullptr) << error;

        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);

        EXPECT_TRUE (pumpUntil ([&]
                                { return editor->getWidth() == 768 && editor->getHeight() == 792; }))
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

    if (previousHome)
        ::setenv ("HOME", previousHome->toRawUTF8(), 1);
    home.deleteRecursively();
}

} // namespace
