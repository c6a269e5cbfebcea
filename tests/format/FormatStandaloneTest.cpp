// Runs the built Standalone on the X server, picks 150 % from its size menu with synthesised
// clicks (XTest), and starts it again: it must open at the step chosen. The Standalone
// shows its "Audio input is muted" bar above the editor, so its window holds more than the
// editor: the step is confirmed against the area below that bar. And the Standalone starts
// from the plug-in state it saved when the user quit, with the switches on.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/PluginProcessor.h"
#include "support/PrivateDisplay.h"
#include "support/TestHelpers.h"
#include "support/TestProcesses.h"
#include "support/XDisplay.h"

#include <cstdlib>
#include <optional>

namespace
{
using korva::test::pumpMessagesUntil;

// The checks below start xwininfo or read a file: they are asked every 50 ms.
constexpr int pollMs = 50;

/** The top-level window named "KORVA" on the X server, read with xwininfo. */
std::optional<juce::Rectangle<int>> findStandaloneWindow()
{
    juce::ChildProcess xwininfo;
    if (! xwininfo.start (juce::StringArray { "xwininfo", "-root", "-tree" }))
        return std::nullopt;

    for (auto line : juce::StringArray::fromLines (xwininfo.readAllProcessOutput()))
    {
        // 0x200006 "KORVA": ("KORVA" "KORVA")  514x586+383+219  +383+219
        if (! line.contains ("\"KORVA\": (\"KORVA\""))
            continue;

        const auto geometry = line.fromFirstOccurrenceOf (")", false, false).trim().upToFirstOccurrenceOf (" ", false, false);
        const auto size = geometry.upToFirstOccurrenceOf ("+", false, false);
        const auto position = geometry.fromFirstOccurrenceOf ("+", false, false);
        return juce::Rectangle<int> (position.upToFirstOccurrenceOf ("+", false, false).getIntValue(),
                                     position.fromFirstOccurrenceOf ("+", false, false).getIntValue(),
                                     size.upToFirstOccurrenceOf ("x", false, false).getIntValue(),
                                     size.fromFirstOccurrenceOf ("x", false, false).getIntValue());
    }

    return std::nullopt;
}

class StandaloneRun
{
public:
    StandaloneRun() { running = process.start (juce::String (KORVA_STANDALONE_APP), 0); }
    ~StandaloneRun() { process.kill(); }

    bool running = false;
    juce::ChildProcess process;
};

TEST (FormatStandalone, StoresTheStepChosenFromItsMenuAndOpensThereNextTime)
{
    // The clicks go through the X server's one pointer: a window of another test program
    // could take them, so the case runs once more on a server of its own.
    KORVA_RUN_ON_PRIVATE_DISPLAY()

    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (run under Xvfb)";
    korva::test::XTestPointer clicker;
    if (! clicker.isReady())
        GTEST_SKIP() << "XTest is not available";

    const korva::test::ScopedFreshHome home;
    ASSERT_TRUE (home.home().isDirectory());
    const auto settings = korva::test::scaleSettingsFileIn (home.home());

    {
        StandaloneRun app;
        ASSERT_TRUE (app.running);

        std::optional<juce::Rectangle<int>> window;
        // The window comes up small and takes the editor's size a moment later.
        ASSERT_TRUE (pumpMessagesUntil ([&]
                                        { return (window = findStandaloneWindow()).has_value() && window->getHeight() >= 528; },
                                        15000, pollMs));

        // The editor sits at the bottom of the window, inside its one-pixel border, below
        // the title and the notification bar.
        const int border = (window->getWidth() - 512) / 2;
        const juce::Point<int> editor { window->getX() + border, window->getBottom() - border - 528 };
        ASSERT_GE (window->getHeight(), 528 + 30) << "the notification bar is expected above the editor";

        // A click may come before the app is ready for it (the first step is confirmed by
        // two checks 200 ms apart; the menu opens on a later tick), and then lands on
        // nothing; then the test clicks again, as a user would. A click on the size button
        // while a late menu is open closes it, and the next try opens it again.
        // 75, 100 and 150 fit the 1280 x 1024 screen: three rows of 32 under 4 px of
        // padding, the box 8 px above the editor's bottom and 4 px left of the button.
        const int boxTop = 528 - (3 * 32 + 8) - 8;
        const auto chose150 = [&]
        { return pumpMessagesUntil ([&]
                                    { return korva::test::readStoredScalePercent() == 150; },
                                    3000, pollMs); };
        bool stored = false;

        for (int attempt = 0; attempt < 6 && ! stored; ++attempt)
        {
            juce::Thread::sleep (attempt == 0 ? 1000 : 500);
            clicker.clickAt (editor + juce::Point<int> { 490, 508 }); // the size button
            juce::Thread::sleep (500);
            clicker.clickAt (editor + juce::Point<int> { 476 - 84 + 40, boxTop + 4 + 2 * 32 + 16 });
            stored = chose150();
        }

        ASSERT_TRUE (stored) << settings.loadFileAsString();
        window = findStandaloneWindow();
        ASSERT_TRUE (window.has_value());
        EXPECT_EQ (window->getWidth() - 2 * border, 768);
    }

    {
        StandaloneRun again;
        ASSERT_TRUE (again.running);
        std::optional<juce::Rectangle<int>> window;
        ASSERT_TRUE (pumpMessagesUntil ([&]
                                        { return (window = findStandaloneWindow()).has_value() && window->getWidth() > 600; },
                                        15000, pollMs))
            << (window ? window->toString() : juce::String ("no window"));
        EXPECT_GE (window->getWidth(), 768);
        EXPECT_LE (window->getWidth(), 770);
    }
}

TEST (FormatStandalone, StartsFromASavedStateWithTheSwitchesOnAndKeepsRunningWithItsWindow)
{
    // The window is found by its name: other test programs' windows stay off this server.
    KORVA_RUN_ON_PRIVATE_DISPLAY()

    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (run under Xvfb)";

    const korva::test::ScopedFreshHome home;
    ASSERT_TRUE (home.home().isDirectory());

    // What the app saved when the user quit it with Phase Flip, the filters after the pedal
    // and dual mono on: the plug-in's state, base-64, under "filterState" in the settings
    // file that JUCE's Standalone keeps (~/.config/KORVA.settings).
    juce::MemoryBlock pluginState;
    {
        KorvaAudioProcessor processor;
        for (auto* id : { "wetPolarity", "filterButton", "channelMode" })
            korva::test::setPlainValue (processor.getParameterTree(), id, 1.0f);
        processor.getStateInformation (pluginState);
    }

    juce::PropertiesFile::Options options;
    options.applicationName = "KORVA";
    options.filenameSuffix = ".settings";
    options.folderName = "~/.config";
    juce::PropertiesFile settings (options);
    ASSERT_EQ (settings.getFile(), home.home().getChildFile (".config/KORVA.settings"));
    settings.setValue ("filterState", pluginState.toBase64Encoding());
    ASSERT_TRUE (settings.save());

    // Stored at 200 %, which the 1280 x 1024 screen cannot show: once the editor shows, its
    // scale steps down to 150 % after two checks 200 ms apart. A window at 150 % so shows
    // the app running with its editor open, timers and all, for that long.
    ASSERT_TRUE (korva::test::writeStoredScalePercent ("200"));

    StandaloneRun app;
    ASSERT_TRUE (app.running);

    std::optional<juce::Rectangle<int>> window;
    const auto steppedDown = [&]
    { return (window = findStandaloneWindow()).has_value() && window->getWidth() >= 768 && window->getWidth() <= 770; };
    pumpMessagesUntil ([&]
                       { return ! app.process.isRunning() || steppedDown(); },
                       15000, pollMs);

    ASSERT_TRUE (app.process.isRunning()) << "the app ended as it started";
    ASSERT_TRUE (window.has_value()) << "no window";
    EXPECT_TRUE (steppedDown()) << window->toString();
    EXPECT_TRUE (app.process.isRunning());
}

} // namespace
