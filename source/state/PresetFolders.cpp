#include "state/PresetFolders.h"
#include "state/PresetFolderScan.h"
#include "state/SafeInput.h"

#include <algorithm>
#include <cstring>

namespace
{
/** A relative path made only of ordinary names: no empty, "." or ".." component, no
    absolute start, no drive part. A leading "~" is an ordinary character of a name here:
    such paths are joined with fileBelow, never with getChildFile. */
bool isPlainRelativePath (const juce::String& path)
{
    if (path.isEmpty() || path.containsChar (':') || path.startsWithChar (juce::File::getSeparatorChar()) || path.startsWithChar ('/'))
        return false;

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

    if (! isStrictUtf8Text (path))
        return false;

    const auto below = [&path] (const juce::File& folder)
    {
        const auto& folderPath = folder.getFullPathName();

        if (folderPath.isEmpty() || ! isStrictUtf8Text (folderPath))
            return false;

        const auto prefix = folderPath + juce::File::getSeparatorString();

        if (! (juce::File::areFileNamesCaseSensitive() ? path.startsWith (prefix) : path.startsWithIgnoreCase (prefix)))
            return false;

        // Every name below the folder an ordinary one: no empty, "." or ".." name, and no
        // ":" (a drive or a stream on some systems). A leading "~" is a plain character
        // here, in a path that is already whole.
        const auto rest = path.substring (prefix.length());

        if (rest.containsChar (':'))
            return false;

        juce::StringArray names;
        names.addTokens (rest, juce::String ("/") + juce::File::getSeparatorString(), {});

        return std::all_of (names.begin(), names.end(), [] (const juce::String& name)
                            { return korva::state::isUsablePresetName (name); });
    };

    return below (factoryDir) || below (userDir);
}

juce::String PresetFolders::presetIdOf (const juce::File& file) const
{
    // Only the platform's own separator becomes "/": where a backslash is an ordinary
    // file-name character it belongs to the name.
    auto relative = file.getRelativePathFrom (presetsRoot);

    if (juce::File::getSeparatorChar() != '/')
        relative = relative.replaceCharacter (juce::File::getSeparatorChar(), '/');

    return relative.upToLastOccurrenceOf (".zov", false, false);
}

//==============================================================================
juce::File fileBelow (const juce::File& folder, const juce::String& relativePath)
{
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + relativePath);
}

juce::File resolvePresetFile (const PresetFolders& folders, const juce::String& presetId)
{
    auto id = presetId.trim();

    // An id with a folder names one file and only that one. "User/Lead.zov" is the id of
    // "Lead.zov.zov"; once that file is gone the id names nothing, never "Lead.zov" (the
    // preset "User/Lead"), so a stale id cannot load or delete another preset.
    if (id.containsChar ('/'))
    {
        if (! isPlainRelativePath (id))
            return {};

        const auto file = fileBelow (folders.presetsRoot, id + ".zov");
        return folders.isInsidePresetFolders (file) ? file : juce::File();
    }

    // A bare name, as older host states carry it: a typed ".zov" goes, then the User
    // folder is asked before the Factory folder.
    if (id.endsWithIgnoreCase (".zov"))
        id = id.upToLastOccurrenceOf (".zov", false, false).trim();

    if (! isPlainRelativePath (id))
        return {};

    const auto user = fileBelow (folders.userDir, id + ".zov");
    const auto factory = fileBelow (folders.factoryDir, id + ".zov");

    if (! folders.isInsidePresetFolders (user) || ! folders.isInsidePresetFolders (factory))
        return {};

    if (user.existsAsFile())
        return user;

    return factory.existsAsFile() ? factory : user;
}
