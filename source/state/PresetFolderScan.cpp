#include "state/PresetFolderScan.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <queue>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

// Where names are raw bytes (Linux, the BSDs, macOS) the folders are read with the
// system's own calls, so that no name reaches juce::String unchecked. Elsewhere the
// system hands out names as UTF-16, which the framework converts safely, and its
// iterator is used instead.
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #define KORVA_PRESET_SCAN_RAW_NAMES 1
 #include <dirent.h>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <string>
#else
 #define KORVA_PRESET_SCAN_RAW_NAMES 0
#endif

namespace korva::state
{

bool isStrictUtf8 (const char* bytes, size_t numBytes) noexcept
{
    const auto* s = reinterpret_cast<const unsigned char*> (bytes);

    for (size_t i = 0; i < numBytes;)
    {
        const auto lead = s[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        juce::uint32 codePoint = 0, smallest = 0;

        // 0x80..0xc1 are continuation bytes or the start of a two-byte overlong form;
        // 0xf5 and above start sequences past U+10FFFF or forms RFC 3629 dropped.
        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1, codePoint = lead & 0x1fu, smallest = 0x80;
        else if (lead >= 0xe0 && lead <= 0xef)
            extra = 2, codePoint = lead & 0x0fu, smallest = 0x800;
        else if (lead >= 0xf0 && lead <= 0xf4)
            extra = 3, codePoint = lead & 0x07u, smallest = 0x10000;
        else
            return false;

        if (numBytes - i <= extra)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            const auto next = s[i + k];

            if ((next & 0xc0u) != 0x80u)
                return false;

            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += extra + 1;
    }

    return true;
}

bool isUsablePresetName (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = (juce::uint32) p.getAndAdvance();

        if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0xfffe || c == 0xffff)
            return false;

#if JUCE_WINDOWS
        // A drive or a stream there; elsewhere an ordinary character ("Lead: Crunch").
        if (c == ':')
            return false;
#endif
    }

    return true;
}

bool hasPresetExtension (const juce::String& name, const juce::String& extension, bool caseSensitive)
{
    return caseSensitive ? name.endsWith (extension) : name.endsWithIgnoreCase (extension);
}

juce::String withoutPresetExtension (const juce::String& name, const juce::String& extension, bool caseSensitive)
{
    return hasPresetExtension (name, extension, caseSensitive) ? name.dropLastCharacters (extension.length()) : name;
}

bool isPresetFileName (const juce::String& name, const juce::String& extension)
{
    const auto stem = withoutPresetExtension (name, extension);
    return hasPresetExtension (name, extension) && stem != "." && stem != "..";
}

#ifdef PATH_MAX
const int PresetFolderScanLimits::defaultMaxPathBytes = PATH_MAX - 1; // the system's bound, its terminating zero aside
#else
const int PresetFolderScanLimits::defaultMaxPathBytes = 32767; // Windows' long paths
#endif

namespace
{
/** A folder's or file's real identity: the same for every path and link that leads to it. */
using Identity = std::pair<juce::uint64, juce::uint64>; // device, file number

struct FolderEntry
{
    juce::String name;
    bool isFolder = false; // after following a link
    bool isLink = false;
    bool hasIdentity = false;
    Identity identity;
};

enum class ReadResult
{
    end,
    skipped, // read, but not a usable name, or neither a folder nor a matching file
    entry
};

#if KORVA_PRESET_SCAN_RAW_NAMES

/** Reads one folder's entries as bytes. */
class FolderReader
{
public:
    FolderReader (const juce::File& root, const juce::String& relative)
        : path (root.getFullPathName().toStdString())
    {
        if (relative.isNotEmpty())
            path += "/" + relative.toStdString();

        dir.reset (::opendir (path.c_str()));

        // The identity of what was opened, not of what a path named a moment earlier.
        struct stat info;
        if (dir != nullptr && ::fstat (::dirfd (dir.get()), &info) == 0 && S_ISDIR (info.st_mode))
            folderIdentity = { (juce::uint64) info.st_dev, (juce::uint64) info.st_ino };
        else
            dir.reset();
    }

    bool isOpen() const { return dir != nullptr; }
    bool hasIdentity() const { return true; }
    Identity identity() const { return folderIdentity; }

    ReadResult next (FolderEntry& entry, const juce::String& extension)
    {
        const dirent* raw = nullptr;

        do
            raw = ::readdir (dir.get());
        while (raw != nullptr && (std::strcmp (raw->d_name, ".") == 0 || std::strcmp (raw->d_name, "..") == 0));

        if (raw == nullptr)
            return ReadResult::end;

        const auto length = std::strlen (raw->d_name);

        if (! isStrictUtf8 (raw->d_name, length))
            return ReadResult::skipped;

        entry.name = juce::String::fromUTF8 (raw->d_name, (int) length);

        if (! isUsablePresetName (entry.name))
            return ReadResult::skipped;

        const bool matches = isPresetFileName (entry.name, extension);

        // A plain file needs no further look; a plain file of another kind is passed over.
        if (raw->d_type == DT_REG)
        {
            entry.isFolder = entry.isLink = entry.hasIdentity = false;
            return matches ? ReadResult::entry : ReadResult::skipped;
        }

        struct stat info;

        if (::fstatat (::dirfd (dir.get()), raw->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return ReadResult::skipped;

        entry.isLink = S_ISLNK (info.st_mode);

        // A link is what it leads to; one that leads nowhere is nothing.
        if (entry.isLink && ::fstatat (::dirfd (dir.get()), raw->d_name, &info, 0) != 0)
            return ReadResult::skipped;

        entry.isFolder = S_ISDIR (info.st_mode);
        entry.hasIdentity = entry.isFolder;
        entry.identity = { (juce::uint64) info.st_dev, (juce::uint64) info.st_ino };

        return entry.isFolder || (matches && S_ISREG (info.st_mode)) ? ReadResult::entry : ReadResult::skipped;
    }

private:
    struct CloseDir
    {
        void operator() (DIR* d) const { ::closedir (d); }
    };

    std::string path;
    std::unique_ptr<DIR, CloseDir> dir;
    Identity folderIdentity;
};

#else

/** Reads one folder's entries through the framework. Its file identifiers follow links
    (a file number without the volume, 0 when unknown). */
class FolderReader
{
public:
    FolderReader (const juce::File& root, const juce::String& relative)
        : folder (relative.isEmpty() ? root : root.getChildFile (relative))
    {
        if (folder.isDirectory())
        {
            opened = true;
            folderIdentity = { 0, folder.getFileIdentifier() };
            position = juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories);
        }
    }

    bool isOpen() const { return opened; }
    bool hasIdentity() const { return folderIdentity.second != 0; }
    Identity identity() const { return folderIdentity; }

    ReadResult next (FolderEntry& entry, const juce::String& extension)
    {
        if (position == juce::RangedDirectoryIterator())
            return ReadResult::end;

        const auto found = *position;
        ++position;

        const auto file = found.getFile();
        entry.name = file.getFileName();

        if (! isUsablePresetName (entry.name))
            return ReadResult::skipped;

        entry.isFolder = found.isDirectory();
        entry.isLink = file.isSymbolicLink();
        entry.identity = { 0, file.getFileIdentifier() };
        entry.hasIdentity = entry.isFolder && entry.identity.second != 0;

        // A link that leads to no file is nothing.
        return entry.isFolder || (isPresetFileName (entry.name, extension) && file.existsAsFile()) ? ReadResult::entry
                                                                                                   : ReadResult::skipped;
    }

private:
    juce::File folder;
    bool opened = false;
    juce::RangedDirectoryIterator position;
    Identity folderIdentity;
};

#endif

/** Where a folder was met. Lower ranks win: fewer links on the way, then fewer levels,
    then met earlier. */
struct Rank
{
    int links = 0;
    int depth = 0;
    size_t order = 0;

    bool operator<(const Rank& other) const
    {
        return std::tie (links, depth, order) < std::tie (other.links, other.depth, other.order);
    }
};

struct PendingFolder
{
    juce::String relative;
    Rank rank;
};

juce::String joined (const juce::String& folder, const juce::String& name)
{
    return folder.isEmpty() ? name : folder + "/" + name;
}

int utf8Bytes (const juce::String& text) { return (int) std::strlen (text.toRawUTF8()); }
} // namespace

PresetFolderScanResult scanPresetFiles (const juce::File& root, const juce::String& extension,
                                        PresetFolderScanLimits limits)
{
    PresetFolderScanResult result;

    if (root == juce::File() || ! isStrictUtf8 (root.getFullPathName().toRawUTF8(), std::strlen (root.getFullPathName().toRawUTF8())))
        return result;

    // The folders still to read, fewest links first: every folder that can be reached
    // without a link is entered through its own path before any link can claim it.
    const auto later = [] (const PendingFolder& a, const PendingFolder& b)
    { return b.rank < a.rank; };
    std::priority_queue<PendingFolder, std::vector<PendingFolder>, decltype (later)> pending (later);
    std::set<Identity> entered;
    const int rootBytes = utf8Bytes (root.getFullPathName());
    size_t order = 0;
    int foldersLeft = limits.maxFolders, presetsLeft = limits.maxPresets;

    // The bytes of a path below the root, the separator after the root included.
    const auto pathBytes = [rootBytes] (const juce::String& relative)
    { return rootBytes + 1 + utf8Bytes (relative); };

    pending.push ({ {}, { 0, 0, order++ } });

    while (! pending.empty())
    {
        const auto folder = pending.top();
        pending.pop();

        FolderReader reader (root, folder.relative);

        if (! reader.isOpen() || (reader.hasIdentity() && ! entered.insert (reader.identity()).second))
            continue;

        // Folders still queued when the bound is reached are left out.
        if (foldersLeft-- <= 0)
        {
            result.reachedLimit = true;
            break;
        }

        // Read the whole folder before ranking its entries, in name order, so the walk
        // does not depend on the order the file system returns them in.
        std::vector<FolderEntry> entries;

        for (;;)
        {
            FolderEntry entry;
            const auto read = reader.next (entry, extension);

            if (read == ReadResult::end)
                break;

            if (read == ReadResult::entry)
                entries.push_back (std::move (entry));
        }

        std::sort (entries.begin(), entries.end(), [] (const FolderEntry& a, const FolderEntry& b)
                   { return a.name.compare (b.name) < 0; });

        for (const auto& entry : entries)
        {
            const Rank rank { folder.rank.links + (entry.isLink ? 1 : 0), folder.rank.depth + 1, order++ };
            const auto relative = joined (folder.relative, entry.name);

            // A name too long for a path is left out: it could be listed but never opened.
            // A folder needs room for a name below it.
            if (pathBytes (relative) + (entry.isFolder ? 2 : 0) > limits.maxPathBytes)
            {
                result.reachedLimit = true;
                continue;
            }

            if (entry.isFolder)
            {
                if (! entry.hasIdentity || entered.count (entry.identity) == 0)
                    pending.push ({ relative, rank });

                continue;
            }

            if (presetsLeft-- <= 0)
            {
                result.reachedLimit = true;
                return result;
            }

            result.relativePaths.add (relative);
        }
    }

    return result;
}

} // namespace korva::state
