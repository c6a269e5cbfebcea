#pragma once

#include "state/OpenFolder.h"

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

    /** Whether a file lies in a folder of the Presets folder (Factory, User, or a folder
        of the user's own, such as a pack dropped in), by a path without "." or ".."
        components whose names below Presets are all usable preset names
        (korva::state::isUsablePresetName). A file directly in Presets is not inside:
        every preset id names a folder. Decided on the path's text alone, so it is safe
        for any path, one that is not valid UTF-8 included (never inside). */
    bool isInsidePresetFolders (const juce::File& file) const;

    /** A preset file's id: its path below presetsRoot with "/" between the names and
        without its ".zov" (the ending matched as the platform matches file names). */
    juce::String presetIdOf (const juce::File& file) const;

    /** Where a file inside the preset folders has its entry: the folder that holds it,
        opened from the Presets folder down, and its name there. The User folder may be a
        link (the user may keep it elsewhere, in a synced folder say); no other folder on
        the way is entered through a link, so a folder swapped for one cannot lead a
        write or a delete out of the preset folders. */
    struct EntryPlace
    {
        enum class Status
        {
            open,    // folder holds the entry's folder, open
            missing, // a folder on the way does not exist
            refused  // the file is not inside, or a folder on the way is a link or no folder
        };

        Status status = Status::refused;
        korva::state::OpenFolder folder;
        juce::String name;
        /** The first folder below Presets: "Factory", "User", ... */
        juce::String topFolder;
    };

    EntryPlace placeOf (const juce::File& file, bool makeMissingFolders) const;

    /** The Presets folder's own folders that the plug-in writes into, held open: Factory
        never through a link, User also where it is one. */
    korva::state::OpenFolder openFactoryFolder (const korva::state::OpenFolder& presetsFolder, bool makeIfMissing) const;
    korva::state::OpenFolder openUserFolder (const korva::state::OpenFolder& presetsFolder) const;

    /** Removes what writes killed half-way left in the folders the plug-in writes into
        (Presets, Factory and User), once it is over a minute old. */
    void removeStaleTemporaries() const;

    juce::File presetsRoot, factoryDir, userDir;
};

/** The file a preset id names: an id with a folder names exactly "Folder/Name" + ".zov"
    below the Presets folder, whether or not it exists, with every character of the id
    kept (a listed id names the file it was listed from, blanks at either end included);
    a bare name (older host states) loses a typed ".zov" and names the file in User, else
    the one in Factory (the User path when neither exists). Ids come from host states and
    the editor, so an id that is not UTF-8 text, or would name anything the preset list
    never shows (a ".." or "." component, an absolute or drive part, an empty component,
    a name the list leaves out, "..zov" or "...zov"), gives no file (juce::File()). */
juce::File resolvePresetFile (const PresetFolders& folders, const juce::String& presetId);

/** The file at a relative path below a folder, joined as written. Unlike
    juce::File::getChildFile, a name that begins with "~" stays a name in that folder
    instead of naming a home folder. The framework still resolves "." and ".."
    components, so callers check where the result lies. */
juce::File fileBelow (const juce::File& folder, const juce::String& relativePath);

/** Whether two names in one folder name the same entry, as the platform matches file
    names: exactly on Linux, ignoring case on macOS and Windows. */
bool isSameFileName (const juce::String& a, const juce::String& b);
