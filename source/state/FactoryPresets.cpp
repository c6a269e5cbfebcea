#include "state/FactoryPresets.h"
#include "state/PresetFiles.h"
#include "state/SafeInput.h"

#include <BinaryData.h>

#include <algorithm>
#include <cstring>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace
{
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

bool writeBytesAndVerify (const juce::File& target, const void* data, size_t size)
{
    if (size == 0 || data == nullptr)
        return false;

    const auto folder = target.getParentDirectory();

    if (! folder.isDirectory() && ! folder.createDirectory())
        return false;

    if (! folder.hasWriteAccess())
        return false;

    const juce::TemporaryFile temporary (target, korva::state::temporarySiblingFor (target));

    if (korva::state::writeFileDurably (temporary, data, size) != korva::state::DurableWrite::written)
        return false;

    return target.existsAsFile() && target.getSize() == (juce::int64) size;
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

    if (! listFile.existsAsFile() || ! korva::state::readRegularFileWithin (listFile, korva::state::maxPresetFileBytes, content))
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
} // namespace

//==============================================================================
FactoryPresets::FactoryPresets (const PresetFolders& foldersToUse, std::function<bool (const juce::String&)> isValid)
    : folders (foldersToUse), isValidPresetText (std::move (isValid))
{
}

bool FactoryPresets::isWritableTarget (const juce::File& target) const
{
    // A Factory folder that is a link leads into a folder of the user's, and a link in
    // place of a preset leads to a file of the user's. Both are the user's to keep (the
    // retiring of old presets refuses them too); a rename over a link would replace the
    // link itself, which is just as much the user's.
    const auto& factoryDir = folders.factoryDir;
    return factoryDir.isDirectory() && ! isLink (factoryDir)
           && target.getParentDirectory() == factoryDir && ! isLink (target);
}

void FactoryPresets::install() const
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

        if (resource.data != nullptr && resource.size >= 1 && isValidPresetText (resourceText (resource)))
            names.addIfNotAlreadyThere (original);
    }

    names.sort (true);

    for (auto& name : names)
    {
        const auto resource = findResourceByFileName (name, true);
        const auto text = resourceText (resource);

        if (! isValidPresetText (text))
            continue;

        const auto target = folders.factoryDir.getChildFile (name);

        // Default.zov is what a new instance starts from, so it is always rewritten.
        if (! name.equalsIgnoreCase ("Default.zov") && target.existsAsFile())
            continue;

        const auto folder = target.getParentDirectory();

        if (! folder.isDirectory() && ! folder.createDirectory())
            continue;

        if (! isWritableTarget (target))
            continue;

        if (! (target.existsAsFile() ? target : folder).hasWriteAccess())
            continue;

        const auto bytes = text.toRawUTF8();
        writeBytesAndVerify (target, bytes, std::strlen (bytes));
    }
}

//==============================================================================
bool FactoryPresets::sync() const
{
    if (! ensureWritableRoot())
        return false;

    const auto listFile = folders.presetsRoot.getChildFile (shippedListFileName);
    const auto oldListContent = readListFile (listFile);
    juce::StringArray oldList;
    oldList.addLines (oldListContent.toString());

    const auto written = writeShippedPresets();

    // A missing or unwritable shipped preset keeps the old list, so nothing is retired
    // on the strength of a half-done update.
    if (written.missing != 0 || written.failures != 0)
        return false;

    if (retirePresetsNoLongerShipped (oldList, written.shipped) != 0)
        return false;

    return writeShippedList (listFile, oldListContent, written.shipped);
}

bool FactoryPresets::ensureWritableRoot() const
{
    const auto& root = folders.presetsRoot;
    return (root.isDirectory() || root.createDirectory()) && root.hasWriteAccess();
}

FactoryPresets::WriteOutcome FactoryPresets::writeShippedPresets() const
{
    WriteOutcome outcome;
    const auto& presetsRoot = folders.presetsRoot;

    if (! folders.factoryDir.isDirectory())
        folders.factoryDir.createDirectory();

    for (auto& fileName : shippedFactoryPresetFileNames())
    {
        const auto rel = normaliseRelativePresetPath ("Factory/" + fileName);

        if (! isSafeShippedPresetPath (rel))
        {
            ++outcome.failures;
            continue;
        }

        outcome.shipped.addIfNotAlreadyThere (rel);

        const auto resource = findResourceByFileName (fileName, true);

        if (resource.data == nullptr || resource.size < 1)
        {
            ++outcome.missing;
            continue;
        }

        const auto target = presetsRoot.getChildFile (rel);

        if (! target.isAChildOf (presetsRoot))
        {
            ++outcome.failures;
            continue;
        }

        // Not written through a link (even one whose file holds the shipped bytes, which
        // may change at any time): the update is reported as failed instead.
        if (! isWritableTarget (target))
        {
            ++outcome.failures;
            continue;
        }

        if (! isUpToDate (target, resource)
            && ! (writeBytesAndVerify (target, resource.data, (size_t) resource.size) && isUpToDate (target, resource)))
            ++outcome.failures;
    }

    return outcome;
}

int FactoryPresets::retirePresetsNoLongerShipped (const juce::StringArray& oldList, const juce::StringArray& shipped) const
{
    const auto& presetsRoot = folders.presetsRoot;
    int deleteFailures = 0;

    for (auto& line : oldList)
    {
        const auto rel = normaliseRelativePresetPath (line);
        juce::File file;

        if (shipped.contains (rel) || ! isRetirableFactoryPreset (rel, presetsRoot, folders.factoryDir, file))
            continue;

        // On a volume that ignores case, "heat.zov" is the shipped "Heat.zov".
        const bool namesShippedFile = std::any_of (shipped.begin(), shipped.end(), [&] (const juce::String& shippedRel)
                                                   { return presetsRoot.getChildFile (shippedRel).getFullPathName().equalsIgnoreCase (file.getFullPathName()); });

        if (namesShippedFile || ! file.existsAsFile())
            continue;

        // Another instance may be retiring the same file right now; gone is gone.
        if (! file.deleteFile() && file.existsAsFile())
            ++deleteFailures;
    }

    return deleteFailures;
}

bool FactoryPresets::writeShippedList (const juce::File& listFile, const juce::MemoryBlock& oldListContent,
                                       juce::StringArray shipped) const
{
    shipped.sortNatural();
    auto text = shipped.joinIntoString ("\n");

    if (! shipped.isEmpty())
        text << "\n";

    const auto bytes = text.toRawUTF8();
    const auto size = std::strlen (bytes);

    // Unchanged since the last instance wrote it (the usual case): it stands as written,
    // and the folder's write access was checked first.
    return listFileHolds (listFile, oldListContent, bytes, size) || writeBytesAndVerify (listFile, bytes, size);
}
