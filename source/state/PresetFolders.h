#pragma once

#include <juce_core/juce_core.h>

/** The per-user preset folders: "Presets" with its "Factory" and "User" folders below the
    maker's and the product's folder in the user's application data, and where a preset
    id or a file lies among them. Knows nothing of what a preset file holds. */
class PresetFolders
{
public:
    /** Names the folders; creates nothing. */
    PresetFolders (const juce::String& makerFolderName, const juce::String& productFolderName);

    /** Creates the three folders where missing. Failures surface later: the factory sync
        reports them, and loads and saves fail. */
    void createFolders() const;

    juce::File getFactoryPresetFile (const juce::String& name) const;

    /** Whether a file lies inside the Factory or User folder, by a path without "." or
        ".." components whose names below the folder are all usable preset names
        (korva::state::isUsablePresetName). Decided on the path's text alone, so it is
        safe for any path, one that is not valid UTF-8 included (never inside). Preset
        files are only ever written there. */
    bool isInsidePresetFolders (const juce::File& file) const;

    /** A preset file's id: its path below presetsRoot with "/" between the names and
        without its ".zov" (the last one only). */
    juce::String presetIdOf (const juce::File& file) const;

    juce::File presetsRoot, factoryDir, userDir;
};

/** The file a preset id names: an id with a folder names exactly "Folder/Name" + ".zov"
    below the Presets folder, whether or not it exists; a bare name (older host states)
    loses a typed ".zov" and names the file in User, else the one in Factory (the User
    path when neither exists). Ids come from host states and the editor, so an id that
    would name anything outside the Factory and User folders (a ".." or "." component, an
    absolute or drive part, an empty component) gives no file (juce::File()). */
juce::File resolvePresetFile (const PresetFolders& folders, const juce::String& presetId);

/** The file at a relative path below a folder, joined as written. Unlike
    juce::File::getChildFile, a name that begins with "~" stays a name in that folder
    instead of naming a home folder. The framework still resolves "." and ".."
    components, so callers check where the result lies. */
juce::File fileBelow (const juce::File& folder, const juce::String& relativePath);
