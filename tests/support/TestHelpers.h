#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korva::test
{

/** Runs the message loop until the condition holds or the time is up, asking the
    condition again every pollMs (a condition that starts a program wants a slower pace). */
bool pumpMessagesUntil (std::function<bool()> condition, int timeoutMs = 2000, int pollMs = 2);

/** Makes a new folder under the temporary folder, named from the prefix and a part no
    other process can pick at the same moment (test processes run side by side). Others
    may enter it, so an unprivileged child can run programs copied there. */
juce::File makeScratchFolder (const juce::String& prefix);

/** The full path of a program found on PATH (or in /usr/bin, /bin), or empty. */
juce::String findOnPath (const juce::String& program);

/** Starts a program with exactly these arguments and environment and waits for it;
    its exit code, or -1 when it could not run or did not exit normally. */
int spawnAndWait (const std::vector<std::string>& args, const std::vector<std::string>& env);

/** True when an X display is there to put windows on: DISPLAY names one and the framework
    reaches it. */
bool hasDisplay();

/** The test command (scripts/with-xvfb.sh) sets KORVA_REQUIRE_DISPLAY=1: there, the cases
    that need a display must not skip for want of one. False, after saying why on stderr,
    when that promise is broken; true otherwise (also when the program was started by hand
    without a display: its display cases then skip, saying so). Listing the cases never
    needs a display. Call it once the framework is up. */
bool displayPromiseKept();

/** Waits on this thread without running the message loop (from inside a callback the
    message thread is held in, say) until the condition holds or the time is up; whether
    it held. */
bool waitOnThisThread (const std::function<bool()>& condition, int timeoutMs);

/** Runs the message loop for a while. */
void pumpMessagesFor (int milliseconds);

/** Runs the message loop until every call posted before this one has run (a failure of
    the test when that takes over two seconds). */
void flushPostedCalls();

/** Runs the message loop until a timer started now with the given interval has fired
    the given number of times (a failure of the test when that takes over ten seconds).
    The framework calls due timers in the order they fall due, so every timer of that
    interval already running has had as many chances to fire: a check that something
    does not happen on such a timer then decides however slow the machine is. */
void pumpTimerTicks (int ticks, int intervalMs = 16);

/** The number of pixels that differ between two images, over the first one's area. */
int countDifferentPixels (const juce::Image& a, const juce::Image& b);

/** The editor's scale settings file ("Rescale-KORVA.settings") under a home folder. */
juce::File scaleSettingsFileIn (const juce::File& home);

/** Writes a "percent" entry (any text) into the scale settings file under the current
    HOME, as the scale menu stores a step. True when written. */
bool writeStoredScalePercent (const juce::String& value);

/** The "percent" entry of the scale settings file under the current HOME, if any. */
std::optional<int> readStoredScalePercent();

/** Sets a parameter's plain value through its normalised form, notifying the host. */
void setPlainValue (juce::AudioProcessorValueTreeState& state, const juce::String& id, float plainValue);

float getPlainValue (juce::AudioProcessorValueTreeState& state, const juce::String& id);

} // namespace korva::test
