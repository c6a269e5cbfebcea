#include "state/PresetFolders.h"
#include "state/PresetFolderScan.h"
#include "state/SafeInput.h"

#include <algorithm>
#include <cstring>

namespace
{
const juce::String presetExtension { ".zov" };

/** A relative path made only of ordinary names: no empty, "." or ".." component, no
    absolute start, no drive part (a ":" on Windows). A leading "~" is an ordinary
    character of a name here: such paths are joined with fileBelow, never with
    getChildFile. */
bool isPlainRelativePath (const juce::String& path)
{
    if (path.isEmpty() || path.startsWithChar (juce::File::getSeparatorChar()) || path.startsWithChar ('/'))
        return false;

#if JUCE_WINDOWS
    if (path.containsChar (':'))
        return false;
#endif

    juce::StringArray parts;
    parts.addTokens (path, juce::String ("/") + juce::File::getSeparatorString(), {});

    for (const auto& part : parts)
        if (part.isEmpty() || part == "." || part == "..")
            return false;

    return true;
}

bool isStrictUtf8Text (const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    return korva::state::isStrictUtf8 (bytes, std::strlen (bytes));
}
} // namespace

//==============================================================================
PresetFolders::PresetFolders (const juce::String& makerFolderName, const juce::String& productFolderName)
{
    presetsRoot = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                      .getChildFile (makerFolderName)
                      .getChildFile (productFolderName)
                      .getChildFile ("Presets");
    factoryDir = presetsRoot.getChildFile ("Factory");
    userDir = presetsRoot.getChildFile ("User");
}

void PresetFolders::createFolders() const
{
    presetsRoot.createDirectory();
    factoryDir.createDirectory();
    userDir.createDirectory();
}

juce::File PresetFolders::getFactoryPresetFile (const juce::String& name) const
{
    return factoryDir.getChildFile (name.trim() + ".zov");
}

bool PresetFolders::isInsidePresetFolders (const juce::File& file) const
{
    // Compared as text, name by name. The framework's isAChildOf climbs one parent at a
    // time, and on a path that is not valid UTF-8 (a name ending in a lone lead byte)
    // its steps read past the names and it never stops. Such a path, and any name that
    // the preset list leaves out, is never inside.
    const auto& path = file.getFullPathName();
    const auto& rootPath = presetsRoot.getFullPathName();

    if (rootPath.isEmpty() || ! isStrictUtf8Text (path) || ! isStrictUtf8Text (rootPath))
        return false;

    const auto prefix = rootPath + juce::File::getSeparatorString();

    if (! (juce::File::areFileNamesCaseSensitive() ? path.startsWith (prefix) : path.startsWithIgnoreCase (prefix)))
        return false;

    // Every name below Presets an ordinary one, as the list reads names: no empty, "." or
    // ".." name (nor a ":" on Windows). A leading "~" is a plain character here, in a path
    // that is already whole.
    const auto rest = path.substring (prefix.length());

    juce::StringArray names;
    names.addTokens (rest, juce::String ("/") + juce::File::getSeparatorString(), {});

    return names.size() >= 2
           && std::all_of (names.begin(), names.end(), [] (const juce::String& name)
                           { return korva::state::isUsablePresetName (name); });
}

juce::String PresetFolders::presetIdOf (const juce::File& file) const
{
    // Only the platform's own separator becomes "/": where a backslash is an ordinary
    // file-name character it belongs to the name.
    auto relative = file.getRelativePathFrom (presetsRoot);

    if (juce::File::getSeparatorChar() != '/')
        relative = relative.replaceCharacter (juce::File::getSeparatorChar(), '/');

    return korva::state::withoutPresetExtension (relative, presetExtension);
}

//==============================================================================
PresetFolders::EntryPlace PresetFolders::placeOf (const juce::File& file, bool makeMissingFolders) const
{
    using korva::state::EntryKind;
    using Links = korva::state::OpenFolder::Links;

    EntryPlace place;

    if (! isInsidePresetFolders (file))
        return place;

    juce::StringArray names;
    names.addTokens (file.getFullPathName().substring (presetsRoot.getFullPathName().length() + 1),
                     juce::String ("/") + juce::File::getSeparatorString(), {});
    place.topFolder = names[0];

    if (makeMissingFolders)
        presetsRoot.createDirectory();

    auto folder = korva::state::OpenFolder::open (presetsRoot);

    if (! folder.isOpen())
    {
        place.status = presetsRoot.exists() ? EntryPlace::Status::refused : EntryPlace::Status::missing;
        return place;
    }

    for (int i = 0; i < names.size() - 1; ++i)
    {
        const auto& name = names[i];
        const bool mayBeLink = i == 0 && isSameFileName (name, userDir.getFileName());
        const auto kind = folder.kindOf (name);

        if (kind == EntryKind::missing && ! makeMissingFolders)
        {
            place.status = EntryPlace::Status::missing;
            return place;
        }

        if (kind != EntryKind::missing && kind != EntryKind::folder && ! (kind == EntryKind::link && mayBeLink))
            return place;

        // A folder swapped for a link after the look above is refused by the open itself.
        auto next = makeMissingFolders ? folder.childMadeIfMissing (name, mayBeLink ? Links::follow : Links::refuse)
                                       : folder.child (name, mayBeLink ? Links::follow : Links::refuse);

        if (! next.isOpen())
            return place;

        folder = std::move (next);
    }

    place.status = EntryPlace::Status::open;
    place.folder = std::move (folder);
    place.name = names[names.size() - 1];
    return place;
}

korva::state::OpenFolder PresetFolders::openFactoryFolder (const korva::state::OpenFolder& presetsFolder, bool makeIfMissing) const
{
    using Links = korva::state::OpenFolder::Links;
    const auto name = factoryDir.getFileName();
    return makeIfMissing ? presetsFolder.childMadeIfMissing (name, Links::refuse) : presetsFolder.child (name, Links::refuse);
}

korva::state::OpenFolder PresetFolders::openUserFolder (const korva::state::OpenFolder& presetsFolder) const
{
    return presetsFolder.child (userDir.getFileName(), korva::state::OpenFolder::Links::follow);
}

void PresetFolders::removeStaleTemporaries() const
{
    const auto presets = korva::state::OpenFolder::open (presetsRoot);
    presets.removeStaleTemporaries();
    openFactoryFolder (presets, false).removeStaleTemporaries();
    openUserFolder (presets).removeStaleTemporaries();
}

//==============================================================================
bool isSameFileName (const juce::String& a, const juce::String& b)
{
    return juce::File::areFileNamesCaseSensitive() ? a == b : a.equalsIgnoreCase (b);
}

juce::File fileBelow (const juce::File& folder, const juce::String& relativePath)
{
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + relativePath);
}

juce::File resolvePresetFile (const PresetFolders& folders, const juce::String& presetId)
{
    // The id's bytes are checked before any string function reads them: those assume
    // well-formed UTF-8, and in an id that is not (a lone continuation byte reads as a
    // "/") they step past the ends of its names.
    if (! isStrictUtf8Text (presetId))
        return {};

    // Only a file the preset list would show: "User/.." would name "...zov", which it
    // never shows, as that name would be a folder step in every id.
    const auto isListable = [&folders] (const juce::File& file)
    {
        return folders.isInsidePresetFolders (file) && korva::state::isPresetFileName (file.getFileName(), presetExtension);
    };

    // Every character of the id counts: "User/Lead " is the id of "Lead .zov", which
    // lies beside "Lead.zov" (the preset "User/Lead"), and each names its own file.
    auto id = presetId;

    // An id with a folder names one file and only that one. "User/Lead.zov" is the id of
    // "Lead.zov.zov"; once that file is gone the id names nothing, never "Lead.zov" (the
    // preset "User/Lead"), so a stale id cannot load or delete another preset.
    if (id.containsChar ('/'))
    {
        // Checked as the file's path: "User/" names the file ".zov", which the list shows
        // under that id.
        const auto path = id + presetExtension;

        if (! isPlainRelativePath (path))
            return {};

        const auto file = fileBelow (folders.presetsRoot, path);
        return isListable (file) ? file : juce::File();
    }

    // A bare name, as older host states carry it: a typed ".zov" goes, then the User
    // folder is asked before the Factory folder.
    id = korva::state::withoutPresetExtension (id, presetExtension);

    if (! isPlainRelativePath (id))
        return {};

    const auto user = fileBelow (folders.userDir, id + presetExtension);
    const auto factory = fileBelow (folders.factoryDir, id + presetExtension);

    if (! isListable (user) || ! isListable (factory))
        return {};

    if (user.existsAsFile())
        return user;

    return factory.existsAsFile() ? factory : user;
}
