#include "state/PresetManager.h"

#include <mutex>

#if ! JUCE_WINDOWS
 #include <cstdlib>
 #include <string>
#endif

namespace
{
#if ! JUCE_WINDOWS
/** The path with every link, "." and ".." resolved, as raw bytes (a real path need not
    be valid UTF-8); empty when it cannot be resolved. */
std::string realPathOf (const juce::File& file)
{
    std::string real;

    if (auto* resolved = ::realpath (file.getFullPathName().toRawUTF8(), nullptr))
    {
        real = resolved;
        std::free (resolved);
    }

    return real;
}

bool isSameOrBelow (const std::string& path, const std::string& folder)
{
    return ! folder.empty() && path.compare (0, folder.size(), folder) == 0
           && (path.size() == folder.size() || path[folder.size()] == '/');
}
#endif

/** Whether a link below User leads to something that really lies in the User folder,
    not in Factory and not elsewhere: only then is its preset the user's to delete. It
    decides only whether a link goes; the link itself is removed through the folder held
    open, so whatever changes meanwhile, no file but a link is ever removed. */
bool leadsIntoUserFolder (const PresetFolders& folders, const juce::File& link)
{
#if JUCE_WINDOWS
    const auto target = link.getLinkedTarget();
    return target.isAChildOf (folders.userDir) && ! target.isAChildOf (folders.factoryDir);
#else
    const auto user = realPathOf (folders.userDir);
    const auto factory = realPathOf (folders.factoryDir);
    const auto target = realPathOf (link);

    return ! user.empty() && ! target.empty() && target != user && isSameOrBelow (target, user)
           && ! isSameOrBelow (target, factory);
#endif
}
} // namespace

std::atomic<bool> PresetManager::factoryPresetsInstalled { false };
std::atomic<bool> PresetManager::factoryPresetUpdateFailed { false };

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& params,
                              const juce::String& makerFolderName,
                              const juce::String& productFolderName,
                              StateSource source)
    : PresetFolders (makerFolderName, productFolderName), parameters (params), stateForSave (std::move (source))
{
    // Failures here surface later: the sync reports them, and loads and saves fail.
    createFolders();

    const FactoryPresets factory (*this, [this] (const juce::String& text)
                                  { return isValidPresetXml (text); });

    // Instances constructed at once in this process take turns: the first installs and
    // the others find every file up to date, instead of all writing the same files.
    static std::mutex firstUse;
    const std::scoped_lock turn (firstUse);

    bool expected = false;
    if (factoryPresetsInstalled.compare_exchange_strong (expected, true))
        factory.install();

    factoryPresetUpdateFailed.store (! factory.sync());

    // The parameters still hold their defaults here, so this writes the default preset,
    // into a real Factory folder only (as the install and the sync), and never in place
    // of a link.
    if (const auto defaultFile = getFactoryPresetFile ("Default"); ! defaultFile.existsAsFile() && ! defaultFile.isSymbolicLink())
        savePresetFile (defaultFile);
}

PresetManager::~PresetManager() = default;

bool PresetManager::isValidPresetXml (const juce::String& text) const
{
    return korva::state::isValidPresetText (text, parameters.state.getType());
}

std::optional<PresetFileContent> PresetManager::readPresetFile (const juce::File& file) const
{
    auto state = korva::state::readPresetFile (file, parameters);

    if (! state.has_value())
        return std::nullopt;

    return PresetFileContent { std::move (*state), presetIdOf (file) };
}

PresetSaveResult PresetManager::savePresetFile (const juce::File& target)
{
    using korva::state::EntryKind;

    // Whatever path a caller was handed (an id from a host state, say), nothing is ever
    // written outside the Factory and User folders.
    const bool intoOwnFolder = isInsidePresetFolders (target) && (target.isAChildOf (factoryDir) || target.isAChildOf (userDir));

    if (! intoOwnFolder)
        return { 1, "Invalid user preset path." };

    const auto place = placeOf (target, true);

    if (place.status != EntryPlace::Status::open)
        return { 2, "Failed to create preset parent directory." };

    const bool intoFactory = place.topFolder == factoryDir.getFileName();

    // A User folder that the user linked to the Factory folder would put the preset where
    // the next start restores the shipped files over it.
    if (! intoFactory && place.folder.isSameFolderAs (openFactoryFolder (korva::state::OpenFolder::open (presetsRoot), false)))
        return { 3, "Write access denied for preset target." };

    place.folder.removeStaleTemporaries();

    // The Factory folder holds only the plug-in's own files: a link there is the user's.
    if (intoFactory && place.folder.kindOf (place.name) == EntryKind::link)
        return { 3, "Write access denied for preset target." };

    return korva::state::writePresetFile (place.folder, place.name, stateForSave ? stateForSave() : parameters.copyState());
}

bool PresetManager::deleteUserPresetFile (const juce::File& file) const
{
    using korva::state::EntryKind;

    if (! isInsidePresetFolders (file) || ! file.isAChildOf (userDir))
        return false;

    const auto place = placeOf (file, false);

    if (place.status == EntryPlace::Status::missing)
        return true; // a folder on the way is gone, and the preset with it

    if (place.status != EntryPlace::Status::open)
        return false;

    switch (place.folder.kindOf (place.name))
    {
        case EntryKind::missing:
        case EntryKind::folder:
            return true; // nothing to delete: already gone, or no preset file
        case EntryKind::unreadable:
            return false; // a folder that cannot be read may still hold it
        case EntryKind::link:
            if (place.folder.kindBehind (place.name) != EntryKind::missing && ! leadsIntoUserFolder (*this, file))
                return false;
            break;
        case EntryKind::file:
        case EntryKind::other:
            break;
    }

    return place.folder.removeEntry (place.name);
}
