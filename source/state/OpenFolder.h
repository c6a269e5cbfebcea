#pragma once

#include "state/SafeInput.h"

#include <juce_core/juce_core.h>

/*  A folder held open, and the file work done inside it by name.

    A path is looked up anew at every use. Between a check by path (is this a link? does
    it lie in the User folder?) and an act by path (unlink, rename), another program, a
    sync tool say, can swap a folder on the way for a link, and the act then lands
    wherever the link leads: in the user's documents. So where the system allows it
    (Linux, the BSDs, macOS) a folder here is an open descriptor: each step down opens the
    next folder relative to the one held, refusing a link where asked, and every check and
    every act names an entry of a folder held open, so what was checked is what is acted
    on. A folder is held open for searching it only, so one that may be searched and
    written but not read (a drop box) still has its entries looked at, written and
    removed. Elsewhere (Windows) the same calls work on paths, with each link check made
    just before its act.
*/
namespace korva::state
{

/** What a name in a folder is, the entry itself (a link is not followed). */
enum class EntryKind
{
    missing,
    folder,
    file, // a regular file
    link,
    other,     // a FIFO, a device, a socket
    unreadable // the entry could not be looked at (no search access, say)
};

class OpenFolder
{
public:
    enum class Links
    {
        follow, // a link in the folder's place is followed to the folder it leads to
        refuse  // a link in the folder's place leaves the result closed
    };

    OpenFolder() = default;
    OpenFolder (OpenFolder&&) noexcept;
    OpenFolder& operator= (OpenFolder&&) noexcept;
    ~OpenFolder();

    /** Opens a folder by its whole path. Links on the way are followed: they are how the
        user has set up their folders (a linked ~/.config, say). */
    static OpenFolder open (const juce::File& folder);

    bool isOpen() const noexcept;

    /** Whether both are open on the same folder, by its identity on disk (device and file
        number): whichever path, link or mount led to each. */
    bool isSameFolderAs (const OpenFolder& other) const;

    /** The folder of that name inside this one; closed when there is none, when the name
        is not a plain name, or when it is a link and links are refused. */
    OpenFolder child (const juce::String& name, Links links) const;

    /** The same, making the folder first when nothing has that name. */
    OpenFolder childMadeIfMissing (const juce::String& name, Links links) const;

    EntryKind kindOf (const juce::String& name) const;

    /** What a link of that name leads to: missing for a link that leads nowhere. For any
        other entry, the same as kindOf. */
    EntryKind kindBehind (const juce::String& name) const;

    /** A regular file's whole content, at most maxBytes of it. False, without blocking,
        for anything else: a FIFO, a device, a folder, a larger file, and a link unless
        links are followed. */
    bool readFile (const juce::String& name, juce::int64 maxBytes, juce::MemoryBlock& out, Links links) const;

    /** The size of a regular file of that name (not through a link); -1 for anything else. */
    juce::int64 fileSize (const juce::String& name) const;

    /** Whether the folder itself, or an entry of it, may be written. A name that does not
        exist may be written wherever the folder may. */
    bool isWritable() const;
    bool isWritable (const juce::String& name) const;

    /** Writes a whole new file under that name: the bytes go into a temporary file of
        this folder, which is synced and then renamed over the name, so the name holds the
        old file or the complete new one. A link of that name is replaced, never written
        through. */
    DurableWrite writeFile (const juce::String& name, const void* data, size_t size) const;

    /** Removes the entry of that name (a link itself, not what it leads to); never a
        folder. True when nothing of that name is left. */
    bool removeEntry (const juce::String& name) const;

    /** Removes the temporary files that a write killed half-way left in this folder,
        once they are older than the given age: a write in progress is never that old. */
    void removeStaleTemporaries (juce::RelativeTime minimumAge = juce::RelativeTime::minutes (1)) const;

private:
    OpenFolder (int descriptor, juce::File path);
    void close() noexcept;
    /** Removes the entry, whatever it is but a folder, without looking first. */
    void unlinkEntry (const juce::String& name) const;

    int fd = -1;      // the open folder; on Windows 0 stands for "open"
    juce::File where; // the path it was opened by: what the Windows calls work on

    JUCE_DECLARE_NON_COPYABLE (OpenFolder)
};

/** True for a name that names one entry of a folder: not empty, ".", "..", and without a
    separator. */
bool isPlainEntryName (const juce::String& name);

} // namespace korva::state
