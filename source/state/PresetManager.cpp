#include "state/PresetManager.h"
#include "state/PresetFolderScan.h"
#include "state/SafeInput.h"
#include "state/SlotSnapshot.h"

#include <BinaryData.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

std::atomic<bool> PresetManager::factoryPresetsInstalled { false };
std::atomic<bool> PresetManager::factoryPresetUpdateFailed { false };

namespace
{
const juce::Identifier filterOffSentinelsVersion { "filterOffSentinelsVersion" };
constexpr int writeBufferBytes = 32768;

struct EmbeddedResource
{
    const char* data = nullptr;
    int size = 0;
};

bool isPresetResourceName (const juce::String& resourceName)
{
    return resourceName.endsWithIgnoreCase ("_zov");
}

/** What this version ships: the file name of every embedded preset (the list lives in
    cmake/KorvaResources.cmake), in the order the sync visits them. */
juce::StringArray shippedFactoryPresetFileNames()
{
    juce::StringArray names;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (isPresetResourceName (BinaryData::namedResourceList[i]) && BinaryData::originalFilenames[i] != nullptr)
            names.add (BinaryData::originalFilenames[i]);

    names.sort (false);
    return names;
}

juce::String resourceText (const EmbeddedResource& resource)
{
    if (resource.data == nullptr || resource.size < 1)
        return {};
    return juce::String::fromUTF8 (resource.data, resource.size);
}

/** The first resource, in index order, whose source file name matches ignoring case. */
EmbeddedResource findResourceByFileName (const juce::String& fileName, bool presetsOnly)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String resourceName (BinaryData::namedResourceList[i]);

        if (presetsOnly && ! isPresetResourceName (resourceName))
            continue;

        if (auto* original = BinaryData::originalFilenames[i]; original != nullptr && fileName.equalsIgnoreCase (original))
        {
            EmbeddedResource found;
            found.data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], found.size);
            return found;
        }
    }

    return {};
}

juce::String normaliseRelativePresetPath (const juce::String& path)
{
    auto result = path.trim().replace ("\\", "/");

    while (result.startsWith ("/"))
        result = result.substring (1);

    while (result.contains ("//"))
        result = result.replace ("//", "/");

    return result;
}

bool isSafeShippedPresetPath (const juce::String& path)
{
    const auto r = normaliseRelativePresetPath (path);

    return r.containsChar ('/')
           && ! r.endsWith ("/")
           && ! r.contains ("..")
           && ! r.containsChar (':')
           && ! r.substring (0, 5).equalsIgnoreCase ("User/");
}

/** Whether the path ends in a link (the link itself, not what it points to). */
bool isLink (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.isSymbolicLink();
#else
    struct stat info
    {
    };
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
#endif
}

/** A list line may only ever remove a preset file lying directly in the Factory folder:
    the list is a plain file in the user's folder, and whatever else it names (a user
    preset reached through "./", a backup, a link out of the folder) is the user's. */
bool isRetirableFactoryPreset (const juce::String& rel, const juce::File& presetsRoot,
                               const juce::File& factoryDir, juce::File& file)
{
    if (! isSafeShippedPresetPath (rel) || ! rel.endsWithIgnoreCase (".zov"))
        return false;

    juce::StringArray parts;
    parts.addTokens (rel, "/", {});

    if (parts.size() != 2 || parts[0] != "Factory")
        return false;

    for (auto& part : parts)
        if (part.isEmpty() || part == "." || part == "..")
            return false;

    file = presetsRoot.getChildFile (rel);

    return file.getParentDirectory() == factoryDir
           && ! isLink (factoryDir)
           && ! isLink (file);
}

/** A sibling of the target for writing it whole before a rename. Its extension is never
    the target's: a file left behind by a crash must not show up as a preset. Nor does its
    name carry the target's: a preset name may fill the file system's 255-byte limit on
    its own, and one that begins with "~" would name a home folder. */
juce::File temporarySiblingFor (const juce::File& target)
{
    juce::Random random; // a local generator: constructors run on several threads at once
    return target.getParentDirectory()
        .getNonexistentChildFile ("korva_temp" + juce::String::toHexString (random.nextInt()), ".tmp", false);
}

bool writeBytesAndVerify (const juce::File& target, const void* data, size_t size)
{
    if (size == 0 || data == nullptr)
        return false;

    const auto folder = target.getParentDirectory();

    if (! folder.isDirectory() && ! folder.createDirectory())
        return false;

    if (! folder.hasWriteAccess())
        return false;

    const juce::TemporaryFile temporary (target, temporarySiblingFor (target));

    if (korva::state::writeFileDurably (temporary, data, size) != korva::state::DurableWrite::written)
        return false;

    return target.existsAsFile() && target.getSize() == (juce::int64) size;
}

/** Factory files are only ever written into a real Factory folder, and never in place
    of a link: a Factory folder that is a link leads into a folder of the user's, and a
    link in place of a preset leads to a file of the user's. Both are the user's to keep
    (the retiring of old presets refuses them too); a rename over a link would replace
    the link itself, which is just as much the user's. */
bool isWritableFactoryTarget (const juce::File& factoryDir, const juce::File& target)
{
    return factoryDir.isDirectory() && ! isLink (factoryDir)
           && target.getParentDirectory() == factoryDir && ! isLink (target);
}

/** Whether the target is a regular file holding exactly the resource's bytes. One read
    answers all of it: the reader refuses anything but a regular file and anything longer
    than the resource, so no separate existence and size checks are needed (they cost a
    file-system call each, for every shipped preset of every new instance). */
bool isUpToDate (const juce::File& target, const EmbeddedResource& resource)
{
    juce::MemoryBlock content;
    return korva::state::readRegularFileWithin (target, (juce::int64) resource.size, content)
           && content.getSize() == (size_t) resource.size
           && std::memcmp (content.getData(), resource.data, (size_t) resource.size) == 0;
}

/** The list file's bytes, or nothing when it is not a regular file that could be read.
    Only a regular file is read: a FIFO in its place would block the constructor, and so
    the host, forever. Anything else counts as unreadable. */
juce::MemoryBlock readListFile (const juce::File& listFile)
{
    juce::MemoryBlock content;

    if (! listFile.existsAsFile() || ! korva::state::readRegularFileWithin (listFile, PresetManager::maxPresetFileBytes, content))
        content.reset();

    return content;
}

/** Whether the list file already holds exactly these bytes, as a plain file of its own
    (a link would be replaced by a write). Writing it again would change nothing but cost
    a synced write on every instance. */
bool listFileHolds (const juce::File& listFile, const juce::MemoryBlock& oldContent, const char* bytes, size_t size)
{
    return size > 0
           && oldContent.getSize() == size
           && std::memcmp (oldContent.getData(), bytes, size) == 0
           && ! isLink (listFile);
}

void keepOnlyRootProperty (juce::ValueTree& tree, const juce::Identifier& keep)
{
    for (int i = tree.getNumProperties(); --i >= 0;)
        if (const auto name = tree.getPropertyName (i); name != keep)
            tree.removeProperty (name, nullptr);
}

/** Counts one state replacement in progress on the processor's counters. */
class ScopedStateReplacement
{
public:
    ScopedStateReplacement (std::atomic<int>* loadingCount, std::atomic<int>* mutedCount)
        : loading (loadingCount), muted (mutedCount)
    {
        if (muted != nullptr)
            muted->fetch_add (1, std::memory_order_relaxed);
        if (loading != nullptr)
            loading->fetch_add (1, std::memory_order_relaxed);
    }

    ~ScopedStateReplacement()
    {
        if (loading != nullptr)
            loading->fetch_sub (1, std::memory_order_relaxed);
        if (muted != nullptr)
            muted->fetch_sub (1, std::memory_order_relaxed);
    }

private:
    std::atomic<int>* loading;
    std::atomic<int>* muted;

    JUCE_DECLARE_NON_COPYABLE (ScopedStateReplacement)
};

/** Holds the optional operation lock for a scope. */
class ScopedOptionalLock
{
public:
    explicit ScopedOptionalLock (juce::CriticalSection* l) : lock (l)
    {
        if (lock != nullptr)
            lock->enter();
    }

    ~ScopedOptionalLock()
    {
        if (lock != nullptr)
            lock->exit();
    }

private:
    juce::CriticalSection* lock;

    JUCE_DECLARE_NON_COPYABLE (ScopedOptionalLock)
};
} // namespace

//==============================================================================
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& params,
                              const juce::String& makerFolderName,
                              const juce::String& productFolderName,
                              std::atomic<int>* loadingCount,
                              std::atomic<int>* mutedCount,
                              std::function<void (const juce::String&)> onLoadCallback,
                              juce::CriticalSection* lock)
    : parameters (params), stateLoading (loadingCount), dirtyTrackingMuted (mutedCount),
      onLoad (std::move (onLoadCallback)), operationLock (lock)
{
    presetsRoot = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                      .getChildFile (makerFolderName)
                      .getChildFile (productFolderName)
                      .getChildFile ("Presets");
    factoryDir = presetsRoot.getChildFile ("Factory");
    userDir = presetsRoot.getChildFile ("User");

    // Failures here surface later: the sync reports them, and loads and saves fail.
    presetsRoot.createDirectory();
    factoryDir.createDirectory();
    userDir.createDirectory();

    // Instances constructed at once in this process take turns: the first installs and
    // the others find every file up to date, instead of all writing the same files.
    static std::mutex firstUse;
    const std::scoped_lock turn (firstUse);

    bool expected = false;
    if (factoryPresetsInstalled.compare_exchange_strong (expected, true))
        installFactoryPresets();

    syncShippedPresets();

    // The parameters still hold their defaults here, so this writes the default preset,
    // into a real Factory folder only (as the install and the sync).
    if (const auto defaultFile = getFactoryPresetFile ("Default");
        ! defaultFile.existsAsFile() && isWritableFactoryTarget (factoryDir, defaultFile))
        savePresetFile (defaultFile);
}

PresetManager::~PresetManager() = default;

//==============================================================================
bool PresetManager::isValidPresetXml (const juce::String& text) const
{
    if (text.isEmpty())
        return false;

    const auto xml = korva::state::parseXmlTextSafely (text);

    if (xml == nullptr)
        return false;

    const auto tree = juce::ValueTree::fromXml (*xml);
    return tree.isValid() && tree.getType() == parameters.state.getType();
}

void PresetManager::installFactoryPresets()
{
    juce::StringArray names;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String resourceName (BinaryData::namedResourceList[i]);
        auto* original = BinaryData::getNamedResourceOriginalFilename (BinaryData::namedResourceList[i]);

        if (! isPresetResourceName (resourceName) || original == nullptr)
            continue;

        EmbeddedResource resource;
        resource.data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], resource.size);

        if (resource.data != nullptr && resource.size >= 1 && isValidPresetXml (resourceText (resource)))
            names.addIfNotAlreadyThere (original);
    }

    names.sort (true);

    for (auto& name : names)
    {
        const auto resource = findResourceByFileName (name, true);
        const auto text = resourceText (resource);

        if (! isValidPresetXml (text))
            continue;

        const auto target = factoryDir.getChildFile (name);

        // Default.zov is what a new instance starts from, so it is always rewritten.
        if (! name.equalsIgnoreCase ("Default.zov") && target.existsAsFile())
            continue;

        const auto folder = target.getParentDirectory();

        if (! folder.isDirectory() && ! folder.createDirectory())
            continue;

        if (! isWritableFactoryTarget (factoryDir, target))
            continue;

        if (! (target.existsAsFile() ? target : folder).hasWriteAccess())
            continue;

        const auto bytes = text.toRawUTF8();
        writeBytesAndVerify (target, bytes, std::strlen (bytes));
    }
}

void PresetManager::syncShippedPresets()
{
    if ((! presetsRoot.isDirectory() && ! presetsRoot.createDirectory()) || ! presetsRoot.hasWriteAccess())
    {
        factoryPresetUpdateFailed.store (true);
        return;
    }

    const auto listFile = presetsRoot.getChildFile (shippedListFileName);
    const auto oldListContent = readListFile (listFile);
    juce::StringArray oldList;
    oldList.addLines (oldListContent.toString());

    int failures = 0, missing = 0;
    juce::StringArray newList;

    if (! factoryDir.isDirectory())
        factoryDir.createDirectory();

    for (auto& fileName : shippedFactoryPresetFileNames())
    {
        const auto rel = normaliseRelativePresetPath ("Factory/" + fileName);

        if (! isSafeShippedPresetPath (rel))
        {
            ++failures;
            continue;
        }

        newList.addIfNotAlreadyThere (rel);

        const auto resource = findResourceByFileName (fileName, true);

        if (resource.data == nullptr || resource.size < 1)
        {
            ++missing;
            continue;
        }

        const auto target = presetsRoot.getChildFile (rel);

        if (! target.isAChildOf (presetsRoot))
        {
            ++failures;
            continue;
        }

        // Not written through a link (even one whose file holds the shipped bytes, which
        // may change at any time): the update is reported as failed instead.
        if (! isWritableFactoryTarget (factoryDir, target))
        {
            ++failures;
            continue;
        }

        if (! isUpToDate (target, resource)
            && ! (writeBytesAndVerify (target, resource.data, (size_t) resource.size) && isUpToDate (target, resource)))
            ++failures;
    }

    // A missing or unwritable shipped preset keeps the old list, so nothing is retired
    // on the strength of a half-done update.
    bool listWritten = false;
    int deleteFailures = 0;

    if (missing == 0 && failures == 0)
    {
        for (auto& line : oldList)
        {
            const auto rel = normaliseRelativePresetPath (line);
            juce::File file;

            if (newList.contains (rel) || ! isRetirableFactoryPreset (rel, presetsRoot, factoryDir, file))
                continue;

            // On a volume that ignores case, "heat.zov" is the shipped "Heat.zov".
            const bool namesShippedFile = std::any_of (newList.begin(), newList.end(), [&] (const juce::String& shippedRel)
                                                       { return presetsRoot.getChildFile (shippedRel).getFullPathName().equalsIgnoreCase (file.getFullPathName()); });

            if (namesShippedFile || ! file.existsAsFile())
                continue;

            // Another instance may be retiring the same file right now; gone is gone.
            if (! file.deleteFile() && file.existsAsFile())
                ++deleteFailures;
        }

        if (deleteFailures == 0)
        {
            newList.sortNatural();
            auto text = newList.joinIntoString ("\n");

            if (! newList.isEmpty())
                text << "\n";

            const auto bytes = text.toRawUTF8();
            const auto size = std::strlen (bytes);

            // Unchanged since the last instance wrote it (the usual case): it stands as
            // written, and the folder's write access was checked above.
            listWritten = listFileHolds (listFile, oldListContent, bytes, size)
                          || writeBytesAndVerify (listFile, bytes, size);
        }
    }

    factoryPresetUpdateFailed.store (! (missing == 0 && failures == 0 && deleteFailures == 0 && listWritten));
}

//==============================================================================
juce::File PresetManager::getFactoryPresetFile (const juce::String& name) const
{
    return factoryDir.getChildFile (name.trim() + ".zov");
}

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

bool PresetManager::isInsidePresetFolders (const juce::File& file) const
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

juce::File fileBelow (const juce::File& folder, const juce::String& relativePath)
{
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + relativePath);
}

juce::File resolvePresetFile (const PresetManager& manager, const juce::String& presetId)
{
    auto id = presetId.trim();

    // An id with a folder names one file and only that one. "User/Lead.zov" is the id of
    // "Lead.zov.zov"; once that file is gone the id names nothing, never "Lead.zov" (the
    // preset "User/Lead"), so a stale id cannot load or delete another preset.
    if (id.containsChar ('/'))
    {
        if (! isPlainRelativePath (id))
            return {};

        const auto file = fileBelow (manager.presetsRoot, id + ".zov");
        return manager.isInsidePresetFolders (file) ? file : juce::File();
    }

    // A bare name, as older host states carry it: a typed ".zov" goes, then the User
    // folder is asked before the Factory folder.
    if (id.endsWithIgnoreCase (".zov"))
        id = id.upToLastOccurrenceOf (".zov", false, false).trim();

    if (! isPlainRelativePath (id))
        return {};

    const auto user = fileBelow (manager.userDir, id + ".zov");
    const auto factory = fileBelow (manager.factoryDir, id + ".zov");

    if (! manager.isInsidePresetFolders (user) || ! manager.isInsidePresetFolders (factory))
        return {};

    if (user.existsAsFile())
        return user;

    return factory.existsAsFile() ? factory : user;
}

bool PresetManager::loadPresetFile (const juce::File& file)
{
    const ScopedOptionalLock lock (operationLock);

    // A preset file is outside input: no exception may leave a load.
    bool loaded = false;
    korva::state::runWithoutExceptions ([&]
                                        { loaded = loadPresetFileLocked (file); });
    return loaded;
}

bool PresetManager::loadPresetFileLocked (const juce::File& file)
{
    juce::MemoryBlock content;

    // Regular files only, read without blocking: a FIFO or a device named like a preset
    // is "not loaded", never a hang.
    if (! file.existsAsFile() || ! korva::state::readRegularFileWithin (file, maxPresetFileBytes, content))
        return false;

    const auto xml = korva::state::parseXmlTextSafely (
        juce::String::createStringFromData (content.getData(), (int) content.getSize()));

    if (xml == nullptr || ! korva::state::isValidStateTree (*xml, parameters))
        return false;

    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid() || tree.getType() != parameters.state.getType())
        return false;

    // Files from before the current filter-off encoding carry no marker: move their
    // "off" values over before the ranges are applied, which would blur them.
    if (! tree.hasProperty (filterOffSentinelsVersion))
    {
        korva::state::migrateLegacyFilterBoundaryValues (tree);
        tree.setProperty (filterOffSentinelsVersion, 1, nullptr);
    }

    if (! korva::state::sanitiseParamList (tree, parameters, {}))
        return false;

    keepOnlyRootProperty (tree, filterOffSentinelsVersion);

    {
        const ScopedStateReplacement replacing (stateLoading, dirtyTrackingMuted);

        // Loading a preset never changes the bypass.
        if (auto* bypass = parameters.getParameter ("bypassOn"))
            korva::state::mergeParamNode (tree, "bypassOn", bypass->convertFrom0to1 (bypass->getValue()));

        parameters.replaceState (tree);
    }

    if (onLoad)
    {
        // Only the platform's own separator becomes "/": where a backslash is an
        // ordinary file-name character it belongs to the name.
        auto relative = file.getRelativePathFrom (presetsRoot);

        if (juce::File::getSeparatorChar() != '/')
            relative = relative.replaceCharacter (juce::File::getSeparatorChar(), '/');

        onLoad (relative.upToLastOccurrenceOf (".zov", false, false));
    }

    return true;
}

PresetSaveResult PresetManager::savePresetFile (const juce::File& target)
{
    const ScopedOptionalLock lock (operationLock);
    return savePresetFileLocked (target);
}

PresetSaveResult PresetManager::savePresetFileLocked (const juce::File& target)
{
    // Whatever path a caller was handed (an id from a host state, say), nothing is ever
    // written outside the preset folders.
    if (! isInsidePresetFolders (target))
        return { 1, "Invalid user preset path." };

    const auto folder = target.getParentDirectory();

    if (! folder.isDirectory() && ! folder.createDirectory())
        return { 2, "Failed to create preset parent directory." };

    if (! (target.existsAsFile() ? target : folder).hasWriteAccess())
        return { 3, "Write access denied for preset target." };

    auto tree = parameters.copyState();
    tree.setProperty (filterOffSentinelsVersion, 1, nullptr);
    keepOnlyRootProperty (tree, filterOffSentinelsVersion);

    const auto xml = tree.isValid() ? tree.createXml() : nullptr;

    if (xml == nullptr)
        return { 7, "Could not serialise preset state." };

    // The whole text first, then one checked write: the old file is replaced only by a
    // complete new one.
    juce::MemoryOutputStream text (writeBufferBytes);
    xml->writeTo (text);

    const juce::TemporaryFile temporary (target, temporarySiblingFor (target));

    switch (korva::state::writeFileDurably (temporary, text.getData(), text.getDataSize()))
    {
        case korva::state::DurableWrite::written:
            return { 0, {} };
        case korva::state::DurableWrite::couldNotOpen:
            return { 4, "Failed to open temporary preset file." };
        case korva::state::DurableWrite::couldNotWrite:
            return { 5, "Failed while writing temporary preset file." };
        case korva::state::DurableWrite::couldNotReplace:
            break;
    }

    return { 6, "Failed to replace preset target with temporary file." };
}
