/*
 * Gives the tests their shared tools: finding and running programs, waiting for conditions,
 * checking for a display, and reading or writing scale settings and parameters. The message-loop
 * helpers build on pumpMessagesUntil, which alternates between asking a condition and dispatching
 * messages, so they belong on the message thread. waitOnThisThread sleeps instead and dispatches
 * nothing. The settings helpers look up HOME on each call and so follow a test that redirects it.
 */
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <iostream>
#include <memory>

#include <cstdlib>
#include <string>
#include <cerrno>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace korva::test
{

juce::String findOnPath (const juce::String& program)
{
    juce::StringArray folders;
    folders.addTokens (juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"), ":", {});
    // Appended after the PATH entries, so a program found on PATH wins over one in these two
    // folders.
    folders.addIfNotAlreadyThere ("/usr/bin");
    folders.addIfNotAlreadyThere ("/bin");

    for (auto& folder : folders)
        if (const auto candidate = juce::File (folder).getChildFile (program); candidate.existsAsFile())
            return candidate.getFullPathName();

    return {};
}

int spawnAndWait (const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    // The pointers borrow the strings of args and env, and both lists must end in a null pointer.
    // args needs at least one entry, a full path, since posix_spawn does not search PATH.
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);
    for (auto& e : env)
        envp.push_back (const_cast<char*> (e.c_str()));
    envp.push_back (nullptr);

    pid_t pid = 0;
    if (posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;

    int status = 0;
    // A signal can interrupt the wait while the child still runs; only other errors end it.
    while (waitpid (pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;

    // A child that exits with 3 gives 3; one killed by a signal has no exit code and gives -1.
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

juce::File makeScratchFolder (const juce::String& prefix)
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile (prefix + "-XXXXXX")
                       .getFullPathName()
                       .toStdString();

    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards. It creates the folder for its owner alone, hence the wider mode set next.
    if (::mkdtemp (pattern.data()) == nullptr)
        return {};

    ::chmod (pattern.c_str(), 0755);
    return juce::File (pattern);
}

bool pumpMessagesUntil (std::function<bool()> condition, int timeoutMs, int pollMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    // The condition is asked before the clock, so one that already holds succeeds without
    // dispatching anything, and one that comes true during the last poll still counts.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (pollMs);
    }

    return true;
}

bool hasDisplay()
{
    // DISPLAY being set is not enough: the test main sets it to ":65533" for headless runs, and
    // then the empty display list makes this false.
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()
           && ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

bool displayPromiseKept()
{
    if (juce::SystemStats::getEnvironmentVariable ("KORVA_REQUIRE_DISPLAY", {}) != "1"
        || ::testing::GTEST_FLAG (list_tests) || hasDisplay())
        return true;

    std::cerr << "KORVA_REQUIRE_DISPLAY=1, but no X display answers at DISPLAY=\""
              << juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}) << "\": the cases that need one "
              << "would skip. Run the tests through scripts/with-xvfb.sh (or unset KORVA_REQUIRE_DISPLAY "
              << "to let them skip).\n";
    return false;
}

bool waitOnThisThread (const std::function<bool()>& condition, int timeoutMs)
{
    // The steady clock keeps the timeout right when the system time is changed.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}

void pumpMessagesFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void flushPostedCalls()
{
    // Shared with the posted call, which may still run after a timeout has ended this function; a
    // local flag would be gone by then.
    auto done = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([done]
                                     { done->store (true); });
    EXPECT_TRUE (pumpMessagesUntil ([done]
                                    { return done->load(); }));
}

void pumpTimerTicks (int ticks, int intervalMs)
{
    struct Probe : juce::Timer
    {
        int fired = 0;
        void timerCallback() override { ++fired; }
    } probe;

    probe.startTimer (intervalMs);
    EXPECT_TRUE (pumpMessagesUntil ([&]
                                    { return probe.fired >= ticks; },
                                    10000, 1));
    probe.stopTimer();
}

int countDifferentPixels (const juce::Image& a, const juce::Image& b)
{
    int different = 0;
    // Pixels of b beyond the size of a are not counted. Where b is smaller, JUCE reads transparent
    // black for the pixels it lacks.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++different;
    return different;
}

juce::File scaleSettingsFileIn (const juce::File& home)
{
    return home.getChildFile (".config/zovrin/Rescale-KORVA.settings");
}

bool writeStoredScalePercent (const juce::String& value)
{
    const auto file = scaleSettingsFileIn (juce::File ("~"));
    file.getParentDirectory().createDirectory();

    // The file is written anew with this single entry, so other stored settings are lost. The
    // value stays text, which lets a test store something that is not a number.
    juce::XmlElement root ("PROPERTIES");
    auto* entry = root.createNewChildElement ("VALUE");
    entry->setAttribute ("name", "percent");
    entry->setAttribute ("val", value);
    return root.writeTo (file);
}

std::optional<int> readStoredScalePercent()
{
    const auto xml = juce::parseXML (scaleSettingsFileIn (juce::File ("~")));
    if (xml == nullptr)
        return std::nullopt;

    // The first matching entry decides. Text without a leading number reads as 0, not as a missing
    // entry.
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "percent")
            return value->getIntAttribute ("val");

    return std::nullopt;
}

void setPlainValue (juce::AudioProcessorValueTreeState& state, const juce::String& id, float plainValue)
{
    auto* parameter = state.getParameter (id);
    jassert (parameter != nullptr);
    // On a linear range from 0 to 200, a plain 50 is sent as 0.25. No gesture is opened around the
    // change, so a listening HostLog counts a value change only.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

float getPlainValue (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    auto* parameter = state.getParameter (id);
    jassert (parameter != nullptr);
    // getValue returns the normalised 0 to 1 value, so it is converted back to the parameter's own
    // range.
    return parameter->convertFrom0to1 (parameter->getValue());
}

} // namespace korva::test
