#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

/** Outcome of writing a preset file: code 0 saved, 1 refused by the caller,
    2 to 7 the writer's failures; the reason is for diagnosis only. */
struct PresetSaveResult
{
    int code = 0;
    juce::String reason;
};

/** The per-user preset folders, the factory presets kept in step with the ones the
    plug-in carries, and loading and saving ".zov" preset files. */
class PresetManager
{
public:
    /** stateLoading and dirtyTrackingMuted are the processor's counters of state
        replacements in progress; a load raises both around the tree replacement.
        operationLock, when given, is held across every load and save so that they never
        interleave with the owner's other operations on the same state; it must be
        re-entrant (onLoad runs while it is held). */
    PresetManager (juce::AudioProcessorValueTreeState& parameters,
                   const juce::String& makerFolderName,
                   const juce::String& productFolderName,
                   std::atomic<int>* stateLoading,
                   std::atomic<int>* dirtyTrackingMuted,
                   std::function<void (const juce::String&)> onLoad,
                   juce::CriticalSection* operationLock = nullptr);
    ~PresetManager();

    bool isValidPresetXml (const juce::String& text) const;

    juce::File getFactoryPresetFile (const juce::String& name) const;

    /** Whether a file lies inside the Factory or User folder, by a path without "." or
        ".." components whose names below the folder are all usable preset names
        (korva::state::isUsablePresetName). Decided on the path's text alone, so it is
        safe for any path, one that is not valid UTF-8 included (never inside). Preset
        files are only ever written there. */
    bool isInsidePresetFolders (const juce::File& file) const;
    bool loadPresetFile (const juce::File& file);
    PresetSaveResult savePresetFile (const juce::File& target);

    juce::AudioProcessorValueTreeState& parameters;
    std::atomic<int>* stateLoading = nullptr;
    std::atomic<int>* dirtyTrackingMuted = nullptr;
    std::function<void (const juce::String&)> onLoad;

    juce::File presetsRoot, factoryDir, userDir;

    /** Process-wide: set once the factory files were installed in this process, and
        whether the most recent sync of the shipped presets failed. */
    static std::atomic<bool> factoryPresetsInstalled;
    static std::atomic<bool> factoryPresetUpdateFailed;

    /** Preset files are outside input; real ones are well under a kilobyte. */
    static constexpr juce::int64 maxPresetFileBytes = 1024 * 1024;

    /** Name of the list of what the previous version shipped, in presetsRoot. */
    static constexpr const char* shippedListFileName = ".zovrin-shipped-presets-v1.txt";

private:
    void installFactoryPresets();
    void syncShippedPresets();
    bool loadPresetFileLocked (const juce::File& file);
    PresetSaveResult savePresetFileLocked (const juce::File& target);

    juce::CriticalSection* operationLock = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};

/** The file a preset id names: an id with a folder names exactly "Folder/Name" + ".zov"
    below the Presets folder, whether or not it exists; a bare name (older host states)
    loses a typed ".zov" and names the file in User, else the one in Factory (the User
    path when neither exists). Ids come from host states and the editor, so an id that
    would name anything outside the Factory and User folders (a ".." or "." component, an
    absolute or drive part, an empty component) gives no file (juce::File()). */
juce::File resolvePresetFile (const PresetManager& manager, const juce::String& presetId);

/** The file at a relative path below a folder, joined as written. Unlike
    juce::File::getChildFile, a name that begins with "~" stays a name in that folder
    instead of naming a home folder. The framework still resolves "." and ".."
    components, so callers check where the result lies. */
juce::File fileBelow (const juce::File& folder, const juce::String& relativePath);
