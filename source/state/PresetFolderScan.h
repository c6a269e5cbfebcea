#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/*  Finding the preset files below the preset folder, and the rules for which file and
    folder names may become part of a preset id.

    A preset folder is outside input like a preset file: its names arrive from other
    file systems, archives and sync tools, and its links can point anywhere, back up the
    tree included. The framework's directory iterator turns every raw name into a
    juce::String without checking it (a name that is not UTF-8 overflows the string's
    buffer), and its cycle check misses cycles of more than one link and links that go
    through another linked folder. So the walk here reads names as bytes, lets through
    only names that are well-formed text fit to show, and walks folders by their real
    identity, within fixed bounds.
*/
namespace korva::state
{

/** Whether bytes are strict UTF-8: no overlong forms, no encoded surrogates (so the
    "ed a0 80" of a stray UTF-16 half is refused), nothing above U+10FFFF and no sequence
    cut short. The framework's readers assume all of this without checking it. */
bool isStrictUtf8 (const char* bytes, size_t numBytes) noexcept;

/** Whether a file or folder name may be part of a preset id, so be listed, shown, loaded
    and deleted. Not ".", ".." or empty, and no control character (C0, DEL or C1: a
    newline or an escape sequence in a name would break the one-line labels and menus,
    and the host state's XML cannot carry most of them) and no U+FFFE or U+FFFF, which
    XML cannot carry either. A backslash and a colon are ordinary characters where the
    platform allows them in a name (not on Windows, where a colon names a drive or a
    stream). */
bool isUsablePresetName (const juce::String& name);

/** Whether a file name ends in the extension, matched as the platform matches file
    names (exactly on Linux, ignoring case on macOS and Windows), and the name without
    it (unchanged when it does not end so). The scan, the preset ids and the resolver
    share this one rule, so an id always leads back to the file it was listed from. */
bool hasPresetExtension (const juce::String& name, const juce::String& extension,
                         bool caseSensitive = juce::File::areFileNamesCaseSensitive());
juce::String withoutPresetExtension (const juce::String& name, const juce::String& extension,
                                     bool caseSensitive = juce::File::areFileNamesCaseSensitive());

/** Whether a file name is a preset file's: it ends in the extension (see above), and what
    goes before it, the preset's name in every id, is not "." or "..", which name folders
    in any path. The scan lists only such files, and an id names only such a file. */
bool isPresetFileName (const juce::String& name, const juce::String& extension);

/** Bounds of one preset folder scan, far beyond any real collection: the scan runs on
    the message thread, and a link to a huge tree (the whole disk, say) or a folder of
    countless links must end it instead of freezing the editor. They bound what the scan
    reads as well as what it keeps: every name read counts, whatever it names (samples
    and a sync tool's old versions cost a name each), every link followed, and every
    folder met, a link to a folder already read included, so that no tree costs more
    than a few times what 100,000 presets cost. */
struct PresetFolderScanLimits
{
    int maxPresets = 100000; ///< preset files listed
    /** Folders met, the scanned one included: each name that is or leads to a folder,
        also when it leads to one already read (which is not read again). */
    int maxFolders = 100000;
    int maxNames = 1000000;                ///< names read, in all folders together
    int maxLinks = 100000;                 ///< links followed, to folders, files or nowhere
    int maxListedBytes = 16 * 1024 * 1024; ///< bytes of all the listed paths together
    /** Bytes in a listed file's whole path: one longer cannot be opened by its path, so
        a preset there could be listed but never loaded. */
    int maxPathBytes = defaultMaxPathBytes;

    static const int defaultMaxPathBytes;
};

/** What a scan found. */
struct PresetFolderScanResult
{
    /** Paths relative to the scanned folder, "/" between the names ("User/Bass/Fat.zov"),
        in the order the walk met them. */
    juce::StringArray relativePaths;

    /** True when a bound kept a preset or a folder out of the scan: the list is not whole. */
    bool reachedLimit = false;
};

/** Lists the files at any depth below root whose names end in the given extension (see
    hasPresetExtension) and that are, or lead to, regular files this process may read: a
    link that leads to no file is not listed, nor a file that could not be loaded (one
    without read permission, or in a folder without search permission; a folder that
    cannot be read is not entered, so nothing below it is listed). Only names that are
    strict UTF-8 and usable (see above) are read, in files and in folders alike: a folder
    with another name is not entered. Every name of a file is listed, hard and symbolic
    links included. Links to folders are followed, but each real folder is entered once,
    by the path with the fewest links (and then the fewest levels), so a folder in
    Factory is walked as "Factory/..." however many links from User lead to it, and no
    cycle of links can make the walk run away. What is listed never depends on the order
    the file system hands out names in: when a bound cuts the scan short, the list is
    the start of the walk in name order. */
PresetFolderScanResult scanPresetFiles (const juce::File& root, const juce::String& extension,
                                        PresetFolderScanLimits limits = {});

} // namespace korva::state
