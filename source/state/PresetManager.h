#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "state/FactoryPresets.h"
#include "state/PresetFiles.h"
#include "state/PresetFolders.h"

#include <atomic>
#include <functional>
#include <optional>

/** A preset file as read: the state it holds, ready to be installed, and its id. */
struct PresetFileContent
{
    juce::ValueTree state;
    /** The file's path below the Presets folder, without ".zov" ("Factory/Heat"). */
    juce::String presetId;
};

/** The per-user preset folders with the factory presets kept in step with the ones the
    plug-in carries, and reading and writing ".zov" preset files. It changes no state: a
    file read here is installed by whoever owns the state (the slots). */
class PresetManager : public PresetFolders
{
public:
    /** What a save writes: a copy of the parameters' state, taken so that no operation on
        the state by its owner is half done in it. */
    using StateSource = std::function<juce::ValueTree()>;

    /** Creates the folders, installs and syncs the factory presets, and writes the
        default preset when it is missing. stateForSave empty: the parameters' own copy. */
    PresetManager (juce::AudioProcessorValueTreeState& parameters,
                   const juce::String& makerFolderName,
                   const juce::String& productFolderName,
                   StateSource stateForSave = {});
    ~PresetManager();

    bool isValidPresetXml (const juce::String& text) const;

    /** A preset file's state and id; nothing (and nothing changed) when the file is not
        a usable preset. */
    std::optional<PresetFileContent> readPresetFile (const juce::File& file) const;

    /** Writes the current state to a preset file in the Factory or the User folder (or a
        folder below them), making missing folders. Leftovers of writes killed half-way
        are removed from the folder first. A file of the User folder is refused (code 3)
        when that folder is the Factory folder itself, reached through a link. */
    PresetSaveResult savePresetFile (const juce::File& target);

    /** Deletes a user preset's file: an entry in the User folder or a folder below it,
        reached without a link below User. A link itself goes only when it leads into the
        User folder, or nowhere. True when the entry is gone, also when it was gone
        already or names a folder (nothing to delete); false when it cannot be deleted
        or does not lie in the User folder. */
    bool deleteUserPresetFile (const juce::File& file) const;

    juce::AudioProcessorValueTreeState& parameters;

    /** Process-wide: set once the factory files were installed in this process, and
        whether the most recent sync of the shipped presets failed. */
    static std::atomic<bool> factoryPresetsInstalled;
    static std::atomic<bool> factoryPresetUpdateFailed;

    static constexpr juce::int64 maxPresetFileBytes = korva::state::maxPresetFileBytes;
    static constexpr const char* shippedListFileName = FactoryPresets::shippedListFileName;

private:
    StateSource stateForSave;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
