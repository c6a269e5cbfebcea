#pragma once

#include "support/ParameterTreeHost.h"
#include "support/TestProcesses.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "state/PresetManager.h"
#include "state/Slots.h"

#include <atomic>
#include <functional>
#include <memory>

namespace korva::test
{

/** A processor that only holds the plug-in's parameter tree and the slots over it, for
    the preset manager. */
class ParameterHost : public korva::test::ParameterTreeHost
{
public:
    ParameterHost();

    korva::state::Slots slots;
    /** The ids of the presets that were loaded, in order. */
    juce::StringArray loadedIds;

    /** Builds a preset manager on this host, as the processor does. */
    std::unique_ptr<PresetManager> makePresetManager();

    /** Reads a preset file and hands it to the slots under its own id, as the processor
        does; false when the file was refused. */
    bool load (const PresetManager& manager, const juce::File& file);
};

/** Runs an operation on this thread while another thread holds the lock; true when the
    operation did not return until the lock was free again. The holder keeps the lock
    until it sees the operation return or half a second has passed: an operation that
    waits for the lock can never return meanwhile, so a correct one passes however busy
    the machine is; one that ignores the lock is caught unless this thread stalls for
    that long between starting and finishing it. */
bool waitsForTheLock (juce::CriticalSection& lock, const std::function<void()>& operation);

/** The ".config/zovrin/KORVA/Presets" folder under a home folder. */
juce::File presetsRootIn (const juce::File& home);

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
