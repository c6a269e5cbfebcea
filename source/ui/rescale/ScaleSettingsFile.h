#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/*  The per-user file that remembers the interface scale: the XML form of JUCE's
    PropertiesFile, with one "percent" entry, which hosts and older versions read.

    It lies in the user's folder, so anything may be there: a FIFO, a document nested
    deeper than the framework's recursive parser survives, a sparse file of many
    gigabytes, PropertiesFile's compressed binary form (which expands without bound). It
    is read as the other outside files are: a small regular file only, plain XML only,
    through the guarded parser. */
namespace zovRescale
{

/** The real file holds about a hundred bytes. */
inline constexpr juce::int64 maxScaleSettingsBytes = 64 * 1024;

/** The "percent" entry as the framework would read it as an integer, or nothing when the
    file is missing or is not a readable plain settings document of at most
    maxScaleSettingsBytes. Never blocks and throws nothing. */
std::optional<int> readScaleSettingsFile (const juce::File& file);

/** Writes the file whole, with "percent" as its one entry, in the bytes PropertiesFile
    writes for it; the old file is replaced only once the new one is complete. True when
    written. */
bool writeScaleSettingsFile (const juce::File& file, int percent);

} // namespace zovRescale
