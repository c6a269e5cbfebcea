#include "state/OpenFolder.h"

#include <cstring>
#include <utility>

#if JUCE_WINDOWS
 #define KORVA_FOLDER_DESCRIPTORS 0
#else
 #define KORVA_FOLDER_DESCRIPTORS 1
 #include <cerrno>
 #include <ctime>
 #include <dirent.h>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace korva::state
{

namespace
{
constexpr const char* temporaryPrefix = "korva_temp";
constexpr const char* temporarySuffix = ".tmp";

/** A fresh temporary name; several instances may write into one folder at once, and
    O_EXCL turns a name another writer took into a retry. */
juce::String makeTemporaryName()
{
    juce::Random random; // a generator of its own: folders are written from several threads
    return juce::String (temporaryPrefix) + juce::String::toHexString (random.nextInt64()).paddedLeft ('0', 16)
           + temporarySuffix;
}

bool isHexDigits (const char* begin, const char* end)
{
    if (begin == end)
        return false;

    for (auto* c = begin; c != end; ++c)
        if (! ((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'f') || (*c >= 'A' && *c <= 'F')))
            return false;

    return true;
}

/** The check on raw bytes: a folder's names need not be text. The writers of earlier
    versions numbered a taken name, "korva_temp1a2b2.tmp": digits are hex digits too. */
bool isTemporaryFileNameBytes (const char* name, size_t length)
{
    const auto prefixLength = std::strlen (temporaryPrefix), suffixLength = std::strlen (temporarySuffix);

    return length > prefixLength + suffixLength
           && std::memcmp (name, temporaryPrefix, prefixLength) == 0
           && std::memcmp (name + length - suffixLength, temporarySuffix, suffixLength) == 0
           && isHexDigits (name + prefixLength, name + length - suffixLength);
}

#if KORVA_FOLDER_DESCRIPTORS
// A folder is held open for looking up and acting on its entries, which takes only the
// right to search it: a folder that may be searched and written but not read (mode 311,
// a drop box) still has its presets loaded, saved and deleted. Reading its entries and
// syncing it need a readable descriptor of their own.
 #if defined(O_PATH)
constexpr int folderAccess = O_PATH;
 #elif defined(O_SEARCH)
constexpr int folderAccess = O_SEARCH;
 #else
constexpr int folderAccess = O_RDONLY;
 #endif

/** The folder itself opened for reading (its entries, a sync); -1 when it may not be read. */
int openForReading (int folder)
{
    return ::openat (folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

EntryKind kindOfMode (mode_t mode)
{
    if (S_ISDIR (mode))
        return EntryKind::folder;
    if (S_ISREG (mode))
        return EntryKind::file;
    if (S_ISLNK (mode))
        return EntryKind::link;
    return EntryKind::other;
}

EntryKind kindAt (int folder, const char* name, int flags)
{
    struct stat info
    {
    };

    if (::fstatat (folder, name, &info, flags) == 0)
        return kindOfMode (info.st_mode);

    // ELOOP: a link that leads round in a circle leads to nothing either.
    return (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) ? EntryKind::missing : EntryKind::unreadable;
}
#else
EntryKind kindAtPath (const juce::File& file)
{
    if (file.isSymbolicLink())
        return EntryKind::link;
    if (file.isDirectory())
        return EntryKind::folder;
    if (file.existsAsFile())
        return EntryKind::file;
    return file.exists() ? EntryKind::other : EntryKind::missing;
}
#endif
} // namespace

bool isPlainEntryName (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.containsChar ('/'))
        return false;

#if JUCE_WINDOWS
    if (name.containsAnyOf ("\\:"))
        return false;
#endif

    return true;
}

//==============================================================================
OpenFolder::OpenFolder (int descriptor, juce::File path) : fd (descriptor), where (std::move (path)) {}

OpenFolder::OpenFolder (OpenFolder&& other) noexcept : fd (std::exchange (other.fd, -1)), where (std::move (other.where)) {}

OpenFolder& OpenFolder::operator= (OpenFolder&& other) noexcept
{
    if (this != &other)
    {
        close();
        fd = std::exchange (other.fd, -1);
        where = std::move (other.where);
    }

    return *this;
}

OpenFolder::~OpenFolder() { close(); }

void OpenFolder::close() noexcept
{
#if KORVA_FOLDER_DESCRIPTORS
    if (fd >= 0)
        ::close (fd);
#endif
    fd = -1;
}

bool OpenFolder::isOpen() const noexcept { return fd >= 0; }

//==============================================================================
#if KORVA_FOLDER_DESCRIPTORS

OpenFolder OpenFolder::open (const juce::File& folder)
{
    if (folder == juce::File())
        return {};

    return { ::open (folder.getFullPathName().toRawUTF8(), folderAccess | O_DIRECTORY | O_CLOEXEC), folder };
}

OpenFolder OpenFolder::child (const juce::String& name, Links links) const
{
    if (! isOpen() || ! isPlainEntryName (name))
        return {};

    const int flags = folderAccess | O_DIRECTORY | O_CLOEXEC | (links == Links::refuse ? O_NOFOLLOW : 0);
    return { ::openat (fd, name.toRawUTF8(), flags), where.getChildFile (name) };
}

OpenFolder OpenFolder::childMadeIfMissing (const juce::String& name, Links links) const
{
    if (isOpen() && isPlainEntryName (name) && kindOf (name) == EntryKind::missing)
        ::mkdirat (fd, name.toRawUTF8(), 0755); // another instance may make it first; the open tells

    return child (name, links);
}

EntryKind OpenFolder::kindOf (const juce::String& name) const
{
    if (! isOpen() || ! isPlainEntryName (name))
        return EntryKind::unreadable;

    return kindAt (fd, name.toRawUTF8(), AT_SYMLINK_NOFOLLOW);
}

EntryKind OpenFolder::kindBehind (const juce::String& name) const
{
    const auto kind = kindOf (name);
    return kind == EntryKind::link ? kindAt (fd, name.toRawUTF8(), 0) : kind;
}

bool OpenFolder::readFile (const juce::String& name, juce::int64 maxBytes, juce::MemoryBlock& out, Links links) const
{
    out.reset();

    if (! isOpen() || ! isPlainEntryName (name))
        return false;

    // Opened without blocking (a FIFO would wait for a writer forever), then checked on
    // the open descriptor.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == Links::refuse ? O_NOFOLLOW : 0);
    return readRegularFileAndClose (::openat (fd, name.toRawUTF8(), flags), maxBytes, out);
}

juce::int64 OpenFolder::fileSize (const juce::String& name) const
{
    struct stat info
    {
    };

    if (! isOpen() || ! isPlainEntryName (name) || ::fstatat (fd, name.toRawUTF8(), &info, AT_SYMLINK_NOFOLLOW) != 0
        || ! S_ISREG (info.st_mode))
        return -1;

    return (juce::int64) info.st_size;
}

bool OpenFolder::isSameFolderAs (const OpenFolder& other) const
{
    struct stat mine
    {
    };
    struct stat theirs
    {
    };

    return isOpen() && other.isOpen() && ::fstat (fd, &mine) == 0 && ::fstat (other.fd, &theirs) == 0
           && mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

bool OpenFolder::isWritable() const { return isOpen() && ::faccessat (fd, ".", W_OK, 0) == 0; }

bool OpenFolder::isWritable (const juce::String& name) const
{
    if (! isOpen() || ! isPlainEntryName (name))
        return false;

    // Another instance may remove the entry between a caller's look and this check.
    return ::faccessat (fd, name.toRawUTF8(), W_OK, 0) == 0 || (errno == ENOENT && isWritable());
}

DurableWrite OpenFolder::writeFile (const juce::String& name, const void* data, size_t size) const
{
    if (! isOpen() || ! isPlainEntryName (name))
        return DurableWrite::couldNotOpen;

    if (data == nullptr && size > 0)
        return DurableWrite::couldNotWrite;

    // O_EXCL: a name another writer has just taken is never written into, and a link
    // planted under the temporary's name is never followed.
    juce::String temporaryName;
    int file = -1;

    for (int attempt = 0; attempt < 16 && file < 0; ++attempt)
    {
        temporaryName = makeTemporaryName();
        file = ::openat (fd, temporaryName.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);

        if (file < 0 && errno != EEXIST)
            break;
    }

    if (file < 0)
        return DurableWrite::couldNotOpen;

    if (! writeAllSyncAndClose (file, data, size))
    {
        ::unlinkat (fd, temporaryName.toRawUTF8(), 0);
        return DurableWrite::couldNotWrite;
    }

    // rename(2) replaces the name in one step: whoever looks finds the old file or the
    // new one, never nothing.
    if (::renameat (fd, temporaryName.toRawUTF8(), fd, name.toRawUTF8()) != 0)
    {
        ::unlinkat (fd, temporaryName.toRawUTF8(), 0);
        return DurableWrite::couldNotReplace;
    }

    // The rename is a change to the folder; sync it too. The name already holds the
    // complete new file, so a folder that cannot be synced (one that may not be read, or
    // a file system that refuses) does not undo the write.
    if (const int readable = openForReading (fd); readable >= 0)
    {
        ::fsync (readable);
        ::close (readable);
    }

    return DurableWrite::written;
}

void OpenFolder::unlinkEntry (const juce::String& name) const { ::unlinkat (fd, name.toRawUTF8(), 0); }

void OpenFolder::removeStaleTemporaries (juce::RelativeTime minimumAge) const
{
    if (! isOpen())
        return;

    // A reader on a descriptor of its own, which closing the reader closes. A folder
    // that may not be read is passed over: its names cannot be listed.
    const int readable = openForReading (fd);
    auto* reader = readable >= 0 ? ::fdopendir (readable) : nullptr;

    if (reader == nullptr)
    {
        if (readable >= 0)
            ::close (readable);
        return;
    }

    const auto oldest = (juce::int64) std::time (nullptr) - (juce::int64) minimumAge.inSeconds();

    while (const auto* entry = ::readdir (reader))
    {
        if (! isTemporaryFileNameBytes (entry->d_name, std::strlen (entry->d_name)))
            continue;

        struct stat info
        {
        };

        if (::fstatat (fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG (info.st_mode)
            && (juce::int64) info.st_mtime < oldest)
            ::unlinkat (fd, entry->d_name, 0);
    }

    ::closedir (reader);
}

#else // Windows: paths, with each link check made just before its act.

OpenFolder OpenFolder::open (const juce::File& folder)
{
    return folder.isDirectory() ? OpenFolder (0, folder) : OpenFolder();
}

OpenFolder OpenFolder::child (const juce::String& name, Links links) const
{
    if (! isOpen() || ! isPlainEntryName (name))
        return {};

    const auto folder = where.getChildFile (name);

    if (! folder.isDirectory() || (links == Links::refuse && folder.isSymbolicLink()))
        return {};

    return { 0, folder };
}

OpenFolder OpenFolder::childMadeIfMissing (const juce::String& name, Links links) const
{
    if (isOpen() && isPlainEntryName (name) && kindOf (name) == EntryKind::missing)
        where.getChildFile (name).createDirectory();

    return child (name, links);
}

EntryKind OpenFolder::kindOf (const juce::String& name) const
{
    if (! isOpen() || ! isPlainEntryName (name))
        return EntryKind::unreadable;

    return kindAtPath (where.getChildFile (name));
}

EntryKind OpenFolder::kindBehind (const juce::String& name) const
{
    const auto kind = kindOf (name);

    if (kind != EntryKind::link)
        return kind;

    const auto target = where.getChildFile (name).getLinkedTarget();
    return target.isDirectory() ? EntryKind::folder : target.existsAsFile() ? EntryKind::file
                                                                            : EntryKind::missing;
}

bool OpenFolder::readFile (const juce::String& name, juce::int64 maxBytes, juce::MemoryBlock& out, Links links) const
{
    out.reset();

    if (! isOpen() || ! isPlainEntryName (name) || (links == Links::refuse && kindOf (name) == EntryKind::link))
        return false;

    return readRegularFileWithin (where.getChildFile (name), maxBytes, out);
}

juce::int64 OpenFolder::fileSize (const juce::String& name) const
{
    return kindOf (name) == EntryKind::file ? where.getChildFile (name).getSize() : -1;
}

bool OpenFolder::isSameFolderAs (const OpenFolder& other) const
{
    const auto identity = isOpen() ? where.getFileIdentifier() : 0;
    return identity != 0 && other.isOpen() && identity == other.where.getFileIdentifier();
}

bool OpenFolder::isWritable() const { return isOpen() && where.hasWriteAccess(); }

bool OpenFolder::isWritable (const juce::String& name) const
{
    return isOpen() && isPlainEntryName (name) && where.getChildFile (name).hasWriteAccess();
}

DurableWrite OpenFolder::writeFile (const juce::String& name, const void* data, size_t size) const
{
    if (! isOpen() || ! isPlainEntryName (name))
        return DurableWrite::couldNotOpen;

    const juce::TemporaryFile temporary (where.getChildFile (name), where.getChildFile (makeTemporaryName()));
    return writeFileDurably (temporary, data, size);
}

void OpenFolder::unlinkEntry (const juce::String& name) const { where.getChildFile (name).deleteFile(); }

void OpenFolder::removeStaleTemporaries (juce::RelativeTime minimumAge) const
{
    if (! isOpen())
        return;

    const auto oldest = juce::Time::getCurrentTime() - minimumAge;

    for (const auto& entry : juce::RangedDirectoryIterator (where, false, "*.tmp", juce::File::findFiles))
        if (const auto name = entry.getFile().getFileName();
            isTemporaryFileNameBytes (name.toRawUTF8(), std::strlen (name.toRawUTF8())) && ! entry.getFile().isSymbolicLink()
            && entry.getModificationTime() < oldest)
            entry.getFile().deleteFile();
}

#endif

//==============================================================================
bool OpenFolder::removeEntry (const juce::String& name) const
{
    const auto kind = kindOf (name);

    if (kind == EntryKind::missing)
        return true;

    if (kind == EntryKind::folder || kind == EntryKind::unreadable)
        return false;

    // Another instance may be removing the same entry right now; gone is gone.
    unlinkEntry (name);
    return kindOf (name) == EntryKind::missing;
}

} // namespace korva::state
