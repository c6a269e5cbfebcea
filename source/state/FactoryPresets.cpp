#include "state/FactoryPresets.h"
#include "state/PresetFiles.h"
#include "state/SafeInput.h"

#include <BinaryData.h>

#include <algorithm>
#include <cstring>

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

using korva::state::EntryKind;
using korva::state::OpenFolder;

/** The Factory file that a list line may retire: a ".zov" file lying directly in the
    Factory folder, named by "Factory/<name>". The list is a plain file in the user's
    folder, and whatever else it names (a user preset reached through "./", a backup, a
    file in a folder below) is the user's. Empty when the line names no such file. */
juce::String retirableFactoryFileName (const juce::String& rel)
{
    if (! isSafeShippedPresetPath (rel) || ! rel.endsWithIgnoreCase (".zov"))
        return {};

    juce::StringArray parts;
    parts.addTokens (rel, "/", {});

    if (parts.size() != 2 || parts[0] != "Factory" || ! korva::state::isPlainEntryName (parts[1]))
        return {};

    return parts[1];
}

/** Writes the bytes as the file of that name, whole, and checks what landed. */
bool writeBytesAndVerify (const OpenFolder& folder, const juce::String& name, const void* data, size_t size)
{
    if (size == 0 || data == nullptr || ! folder.isWritable())
        return false;

    return folder.writeFile (name, data, size) == korva::state::DurableWrite::written
           && folder.fileSize (name) == (juce::int64) size;
}

/** Whether the name is a regular file (not a link) holding exactly the resource's bytes.
    One read answers all of it: the reader refuses anything but a regular file and
    anything longer than the resource, so no separate existence and size checks are
    needed (they cost a file-system call each, for every shipped preset of every new
    instance). */
bool isUpToDate (const OpenFolder& factory, const juce::String& name, const EmbeddedResource& resource)
{
    juce::MemoryBlock content;
    return factory.readFile (name, (juce::int64) resource.size, content, OpenFolder::Links::refuse)
           && content.getSize() == (size_t) resource.size
           && std::memcmp (content.getData(), resource.data, (size_t) resource.size) == 0;
}

/** The list file's bytes, or nothing when it is not a regular file that could be read.
    Only a regular file is read: a FIFO in its place would block the constructor, and so
    the host, forever. Anything else counts as unreadable. */
juce::MemoryBlock readListFile (const OpenFolder& root)
{
    juce::MemoryBlock content;

    if (! root.readFile (FactoryPresets::shippedListFileName, korva::state::maxPresetFileBytes, content,
                         OpenFolder::Links::follow))
        content.reset();

    return content;
}

/** Whether the list file already holds exactly these bytes, as a plain file of its own
    (a link would be replaced by a write). Writing it again would change nothing but cost
    a synced write on every instance. */
bool listFileHolds (const OpenFolder& root, const juce::MemoryBlock& oldContent, const char* bytes, size_t size)
{
    return size > 0
           && oldContent.getSize() == size
           && std::memcmp (oldContent.getData(), bytes, size) == 0
           && root.kindOf (FactoryPresets::shippedListFileName) == EntryKind::file;
}
} // namespace

//==============================================================================
FactoryPresets::FactoryPresets (const PresetFolders& foldersToUse, std::function<bool (const juce::String&)> isValid)
    : folders (foldersToUse), isValidPresetText (std::move (isValid))
{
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

    // A Factory folder that is a link leads into a folder of the user's: it is left alone.
    const auto factory = folders.openFactoryFolder (OpenFolder::open (folders.presetsRoot), true);

    if (! factory.isOpen())
        return;

    for (auto& name : names)
    {
        const auto resource = findResourceByFileName (name, true);
        const auto text = resourceText (resource);

        if (! isValidPresetText (text) || ! korva::state::isPlainEntryName (name))
            continue;

        // Default.zov is what a new instance starts from, so it is always rewritten; but a
        // link in place of a preset leads to a file of the user's, and a rename over it
        // would replace the link itself, which is just as much the user's.
        const auto kind = factory.kindOf (name);

        if (kind == EntryKind::link || kind == EntryKind::folder || (kind == EntryKind::file && ! name.equalsIgnoreCase ("Default.zov")))
            continue;

        if (! (kind == EntryKind::file ? factory.isWritable (name) : factory.isWritable()))
            continue;

        const auto bytes = text.toRawUTF8();
        writeBytesAndVerify (factory, name, bytes, std::strlen (bytes));
    }
}

//==============================================================================
bool FactoryPresets::sync() const
{
    const auto root = openWritableRoot();

    if (! root.isOpen())
        return false;

    const auto oldListContent = readListFile (root);
    juce::StringArray oldList;
    oldList.addLines (oldListContent.toString());

    const auto factory = folders.openFactoryFolder (root, true);
    const auto written = writeShippedPresets (factory);

    // A missing or unwritable shipped preset keeps the old list, so nothing is retired
    // on the strength of a half-done update.
    if (written.missing != 0 || written.failures != 0)
        return false;

    if (retirePresetsNoLongerShipped (factory, oldList, written.shipped) != 0)
        return false;

    return writeShippedList (root, oldListContent, written.shipped);
}

korva::state::OpenFolder FactoryPresets::openWritableRoot() const
{
    const auto& root = folders.presetsRoot;

    if (! root.isDirectory())
        root.createDirectory();

    auto opened = OpenFolder::open (root);
    return opened.isWritable() ? std::move (opened) : OpenFolder();
}

FactoryPresets::WriteOutcome FactoryPresets::writeShippedPresets (const OpenFolder& factory) const
{
    WriteOutcome outcome;

    for (auto& fileName : shippedFactoryPresetFileNames())
    {
        const auto rel = normaliseRelativePresetPath ("Factory/" + fileName);

        if (! isSafeShippedPresetPath (rel) || ! korva::state::isPlainEntryName (fileName))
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

        // No Factory folder of its own (it is a link, or could not be made), or a link in
        // place of the preset (even one whose file holds the shipped bytes, which may
        // change at any time): not written through, and the update is reported as failed.
        if (! factory.isOpen() || factory.kindOf (fileName) == EntryKind::link)
        {
            ++outcome.failures;
            continue;
        }

        if (! isUpToDate (factory, fileName, resource)
            && ! (writeBytesAndVerify (factory, fileName, resource.data, (size_t) resource.size)
                  && isUpToDate (factory, fileName, resource)))
            ++outcome.failures;
    }

    return outcome;
}

int FactoryPresets::retirePresetsNoLongerShipped (const OpenFolder& factory, const juce::StringArray& oldList,
                                                  const juce::StringArray& shipped) const
{
    int deleteFailures = 0;

    for (auto& line : oldList)
    {
        const auto rel = normaliseRelativePresetPath (line);

        if (shipped.contains (rel))
            continue;

        const auto name = retirableFactoryFileName (rel);

        if (name.isEmpty())
            continue;

        // On a volume that ignores case, "heat.zov" is the shipped "Heat.zov".
        const bool namesShippedFile = std::any_of (shipped.begin(), shipped.end(), [&] (const juce::String& shippedRel)
                                                   { return shippedRel.equalsIgnoreCase (rel); });

        // Only a file of the Factory folder's own goes: a link there is the user's.
        if (namesShippedFile || factory.kindOf (name) != EntryKind::file)
            continue;

        // Another instance may be retiring the same file right now; gone is gone.
        if (! factory.removeEntry (name))
            ++deleteFailures;
    }

    return deleteFailures;
}

bool FactoryPresets::writeShippedList (const OpenFolder& root, const juce::MemoryBlock& oldListContent,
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
    return listFileHolds (root, oldListContent, bytes, size) || writeBytesAndVerify (root, shippedListFileName, bytes, size);
}
