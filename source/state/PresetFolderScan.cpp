#include "state/PresetFolderScan.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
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
    bool isLink = false;   // a link, followed, also when it then leads nowhere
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

        // A plain file needs no further look than whether it can be read; a plain file of
        // another kind is passed over.
        if (raw->d_type == DT_REG)
        {
            entry.isFolder = entry.isLink = entry.hasIdentity = false;
            return matches && isReadable (raw->d_name) ? ReadResult::entry : ReadResult::skipped;
        }

        // Devices, pipes and sockets are no presets and hold none.
        if (raw->d_type != DT_DIR && raw->d_type != DT_LNK && raw->d_type != DT_UNKNOWN)
            return ReadResult::skipped;

        struct stat info;

        // A file system that tells no kinds (DT_UNKNOWN) needs a look at what the name is.
        if (raw->d_type == DT_LNK)
            entry.isLink = true;
        else if (::fstatat (::dirfd (dir.get()), raw->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return ReadResult::skipped;
        else
            entry.isLink = S_ISLNK (info.st_mode);

        // A link is what it leads to; one that leads nowhere is nothing.
        if (entry.isLink && ::fstatat (::dirfd (dir.get()), raw->d_name, &info, 0) != 0)
            return ReadResult::skipped;

        entry.isFolder = S_ISDIR (info.st_mode);
        entry.hasIdentity = entry.isFolder;
        entry.identity = { (juce::uint64) info.st_dev, (juce::uint64) info.st_ino };

        return entry.isFolder || (matches && S_ISREG (info.st_mode) && isReadable (raw->d_name)) ? ReadResult::entry
                                                                                                 : ReadResult::skipped;
    }

private:
    /** Whether this process may read the file (after any link), as loading it will: not
        when the file denies it, nor when this folder denies the search that reaching
        any name in it takes. */
    bool isReadable (const char* name) const
    {
        return ::faccessat (::dirfd (dir.get()), name, R_OK, AT_EACCESS) == 0;
    }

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

        // A link that leads to no file is nothing, and a file that cannot be read is no preset.
        return entry.isFolder || (isPresetFileName (entry.name, extension) && file.existsAsFile() && file.hasReadAccess())
                   ? ReadResult::entry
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

/** A folder met on the walk, as its name and the folder it was met in: a folder waiting
    to be read costs its own name, not a whole path, however deep it lies. */
struct FolderNode
{
    size_t parent = 0;
    juce::String name;
};

struct PendingFolder
{
    size_t node = 0;
    Rank rank;
    bool hasIdentity = false;
    Identity identity; // what its name led to when it was met
};

juce::String joined (const juce::String& folder, const juce::String& name)
{
    return folder.isEmpty() ? name : folder + "/" + name;
}

int utf8Bytes (const juce::String& text) { return (int) std::strlen (text.toRawUTF8()); }

bool nameBefore (const FolderEntry& a, const FolderEntry& b) { return a.name.compare (b.name) < 0; }

/** One scan: the folders still to read, fewest links first, and what the bounds still
    allow. Every folder that can be reached without a link is entered through its own
    path before any link can claim it. */
class PresetWalk
{
public:
    PresetWalk (const juce::File& rootToScan, const juce::String& extensionToList, const PresetFolderScanLimits& bounds)
        : root (rootToScan),
          extension (extensionToList),
          limits (bounds),
          rootBytes (utf8Bytes (root.getFullPathName())),
          foldersLeft (bounds.maxFolders),
          presetsLeft (bounds.maxPresets),
          namesLeft (bounds.maxNames),
          linksLeft (bounds.maxLinks),
          listedBytesLeft (bounds.maxListedBytes)
    {
    }

    PresetFolderScanResult run()
    {
        // The scanned folder is the first one met.
        if (foldersLeft-- <= 0)
            return cutShort();

        nodes.push_back ({});
        pending.push ({ 0, { 0, 0, order++ }, false, {} });

        while (! pending.empty())
        {
            const auto folder = pending.top();
            pending.pop();

            // Entered meanwhile by a better path, which was met later.
            if (folder.hasIdentity && entered.count (folder.identity) != 0)
                continue;

            if (! walk (folder))
                return cutShort();
        }

        return std::move (result);
    }

private:
    PresetFolderScanResult cutShort()
    {
        result.reachedLimit = true;
        return std::move (result);
    }

    juce::String relativePathOf (size_t node) const
    {
        std::vector<const juce::String*> names;

        for (; node != 0; node = nodes[node].parent)
            names.push_back (&nodes[node].name);

        juce::String path;

        for (auto name = names.rbegin(); name != names.rend(); ++name)
            path = joined (path, **name);

        return path;
    }

    /** Reads one folder and takes what it holds. False when a bound ends the scan. */
    bool walk (const PendingFolder& folder)
    {
        const auto relative = relativePathOf (folder.node);
        FolderReader reader (root, relative);

        // The identity of what was opened decides, not that of what its name led to when
        // it was met: the two differ when the folder was swapped meanwhile.
        if (! reader.isOpen() || (reader.hasIdentity() && ! entered.insert (reader.identity()).second))
            return true;

        std::vector<FolderEntry> entries;

        if (! read (reader, relative.isEmpty() ? rootBytes : rootBytes + 1 + utf8Bytes (relative), entries))
            return false;

        for (auto& entry : entries)
        {
            if (entry.isFolder)
                meet (folder, std::move (entry));
            else if (! list (joined (relative, entry.name)))
                return false;
        }

        return true;
    }

    /** Reads a whole folder before taking any of it, so that what is taken follows the
        names' order, not the order the file system returns them in. Only as many entries
        are kept as the presets and folders still to take, the first in name order: any
        after those would be left out in any case, so a folder of countless names costs no
        more memory than the bounds allow. False when the bound on names or on links ends
        the scan in this folder, which then adds nothing. */
    bool read (FolderReader& reader, int folderBytes, std::vector<FolderEntry>& entries)
    {
        const auto room = (size_t) presetsLeft + (size_t) foldersLeft;

        for (;;)
        {
            FolderEntry entry;
            const auto outcome = reader.next (entry, extension);

            if (outcome == ReadResult::end)
                break;

            if (namesLeft-- <= 0 || (entry.isLink && linksLeft-- <= 0))
                return false;

            if (outcome == ReadResult::skipped)
                continue;

            // A name too long for a path is left out: it could be listed but never opened.
            // A folder needs room for a name below it.
            if (folderBytes + 1 + utf8Bytes (entry.name) + (entry.isFolder ? 2 : 0) > limits.maxPathBytes)
            {
                result.reachedLimit = true;
                continue;
            }

            // A heap with the last name on top, which goes when there is one too many.
            entries.push_back (std::move (entry));
            std::push_heap (entries.begin(), entries.end(), nameBefore);

            if (entries.size() > room)
            {
                std::pop_heap (entries.begin(), entries.end(), nameBefore);
                entries.pop_back();
                result.reachedLimit = true;
            }
        }

        std::sort_heap (entries.begin(), entries.end(), nameBefore);
        return true;
    }

    /** A folder met in a folder being read: it counts whether or not it is read, and it
        waits to be read unless a path that ranks no worse already led to it. */
    void meet (const PendingFolder& parent, FolderEntry&& entry)
    {
        if (foldersLeft <= 0)
        {
            result.reachedLimit = true;
            return;
        }

        --foldersLeft;
        const Rank rank { parent.rank.links + (entry.isLink ? 1 : 0), parent.rank.depth + 1, order++ };

        if (entry.hasIdentity)
        {
            if (entered.count (entry.identity) != 0)
                return;

            const auto [best, isFirst] = bestRanks.try_emplace (entry.identity, rank);

            if (! isFirst)
            {
                if (best->second < rank)
                    return;

                best->second = rank;
            }
        }

        nodes.push_back ({ parent.node, std::move (entry.name) });
        pending.push ({ nodes.size() - 1, rank, entry.hasIdentity, entry.identity });
    }

    /** False when a bound keeps this preset out, which ends the scan. */
    bool list (const juce::String& relative)
    {
        const auto bytes = utf8Bytes (relative);

        if (presetsLeft <= 0 || bytes > listedBytesLeft)
            return false;

        --presetsLeft;
        listedBytesLeft -= bytes;
        result.relativePaths.add (relative);
        return true;
    }

    static bool later (const PendingFolder& a, const PendingFolder& b) { return b.rank < a.rank; }

    const juce::File root;
    const juce::String extension;
    const PresetFolderScanLimits limits;
    const int rootBytes;
    int foldersLeft, presetsLeft, namesLeft, linksLeft, listedBytesLeft;
    size_t order = 0;

    PresetFolderScanResult result;
    std::vector<FolderNode> nodes; // the scanned folder first
    std::priority_queue<PendingFolder, std::vector<PendingFolder>, decltype (&later)> pending { &later };
    std::set<Identity> entered;
    std::map<Identity, Rank> bestRanks; // the best each folder was met with
};
} // namespace

PresetFolderScanResult scanPresetFiles (const juce::File& root, const juce::String& extension,
                                        PresetFolderScanLimits limits)
{
    const auto rootPath = root.getFullPathName();

    if (root == juce::File() || ! isStrictUtf8 (rootPath.toRawUTF8(), std::strlen (rootPath.toRawUTF8())))
        return {};

    return PresetWalk (root, extension, limits).run();
}

} // namespace korva::state
