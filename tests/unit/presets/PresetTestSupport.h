#pragma once

#include "support/ParameterTreeHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "state/PresetManager.h"

#include <atomic>
#include <memory>
#include <optional>

namespace korva::test
{

/** A processor that only holds the plug-in's parameter tree, for the preset manager. */
class ParameterHost : public korva::test::ParameterTreeHost
{
public:
    ParameterHost();

    std::atomic<int> stateLoading { 0 }, dirtyTrackingMuted { 0 };
    juce::CriticalSection operationLock;
    juce::StringArray loadedIds;

    /** Builds a preset manager on this host, as the processor does. */
    std::unique_ptr<PresetManager> makePresetManager();
};

/** HOME pointed at a fresh folder for the lifetime of the object, restored after. */
class ScopedFreshHome
{
public:
    ScopedFreshHome();
    ~ScopedFreshHome();

    juce::File home() const { return folder; }
    juce::File presetsRoot() const;

private:
    juce::File folder;
    std::optional<juce::String> previousHome;
};

/** The ".config/zovrin/KORVA/Presets" folder under a home folder. */
juce::File presetsRootIn (const juce::File& home);

/** True in a process started by runCurrentTestInFreshProcess. */
bool isFreshTestProcess();

/** Runs the current test again in a new process of this binary, with HOME set to the
    given folder (and, when unprivileged is set, as the unprivileged user "nobody").
    Returns the child's exit code. The once-per-process state of the plug-in starts
    anew there. */
int runCurrentTestInFreshProcess (const juce::File& home, bool unprivileged = false);

/** The unprivileged case can run: as root with setpriv, or as any other user. */
bool canRunUnprivileged();

/** Gives the folder and everything in it to the user the unprivileged child runs as. */
void handOverToUnprivilegedUser (const juce::File& folder);

/** Sets a folder's permission bits (e.g. 0555 to make it read-only). */
void setMode (const juce::File& file, int mode);

/** The embedded bytes of a factory preset by its file name. */
juce::MemoryBlock embeddedPreset (const juce::String& fileName);

/** The ten shipped file names. */
const juce::StringArray& shippedPresetFileNames();

/** The shipped list file's text as this version writes it. */
juce::String expectedShippedListText();

/** Files in a folder (not recursive) whose names end with the given suffix. */
juce::StringArray fileNamesIn (const juce::File& folder, const juce::String& suffix = {});

} // namespace korva::test
