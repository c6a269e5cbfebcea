#pragma once

#include "editor/Shortcuts.h"

#include <atomic>
#include <optional>

namespace korva::test::shortcuts
{

/** HOME pointed at a fresh folder for the lifetime of the object, restored after. */
class ScopedFreshHome
{
public:
    ScopedFreshHome();
    ~ScopedFreshHome();

    juce::File home() const { return folder; }

private:
    juce::File folder;
    std::optional<juce::String> previousHome;
};

/** The preference file under the current HOME, and its folder. */
juce::File preferenceFile();

/** The file's bytes, or nullopt when there is no file. */
std::optional<juce::String> fileText (const juce::File& file);

/** An open editor as far as the subscription list sees it: a switch, an entry and a
    count of the changes it was told about. */
struct StandInEditor
{
    explicit StandInEditor (juce::AudioProcessor::WrapperType type, const juce::String& product = "KORVA", int initialSwitch = 1);

    bool joined = false;
    std::atomic<int> shortcutSwitch;
    std::atomic<int> changes { 0 };
    juce::AudioProcessor::WrapperType wrapperType;
    zovUiShortcuts::Subscription subscription;
};

/** True in a process started by runCurrentTestInChild or runCurrentTestAsNobody. */
bool isChildProcess();

/** Runs the current test again in a new process of this binary, with HOME set to the
    given folder, so that it starts with none of the process-wide state. */
int runCurrentTestInChild (const juce::File& home);

/** Whether the test can re-run itself as the unprivileged user. */
bool canRunUnprivileged();

/** Runs the current test again in a new process of this binary as the user "nobody",
    with HOME set to the given folder. Returns its exit code. */
int runCurrentTestAsNobody (const juce::File& home);

/** Gives the folder and everything in it to the unprivileged user. */
void handOverToNobody (const juce::File& folder);

} // namespace korva::test::shortcuts
