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
    XML cannot carry either. A backslash is an ordinary character where the platform
    allows it in a name. */
bool isUsablePresetName (const juce::String& name);

/** Bounds of one preset folder scan. Real preset folders are a few levels deep and hold
    at most a few hundred files; the scan runs on the message thread, so a folder of
    links or a huge linked tree must end it early instead of freezing the editor. 16
    levels of full-length names is about the longest path the system opens (4096 bytes
    on Linux), and 10,000 entries cost a few tens of milliseconds on a local disk. */
struct PresetFolderScanLimits
{
    int maxDepth = 16;      ///< names in a relative path, the file's own included
    int maxEntries = 10000; ///< folder entries read in the whole scan, whatever they are
};

/** What a scan found. */
struct PresetFolderScanResult
{
    /** Paths relative to the scanned folder, "/" between the names ("User/Bass/Fat.zov"),
        in the order the walk met them. */
    juce::StringArray relativePaths;

    /** True when a bound ended the scan or kept a folder out of it. */
    bool reachedLimit = false;
};

/** Lists the files at any depth below root whose names end in the given extension
    (matched with the platform's case rule for file names). Only names that are strict
    UTF-8 and usable (see above) are read, in files and in folders alike: a folder with
    another name is not entered. Links are followed, but each real folder is entered once
    and each real file listed once, by the path with the fewest links (and then the
    fewest levels); so a preset in Factory is listed as "Factory/..." however many links
    from User lead to it, and no cycle of links can make the walk run away. */
PresetFolderScanResult scanPresetFiles (const juce::File& root, const juce::String& extension,
                                        PresetFolderScanLimits limits = {});

} // namespace korva::state
