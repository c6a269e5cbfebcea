#pragma once

#include "state/PresetFolderScan.h"
#include "state/PresetIds.h"

#include <juce_core/juce_core.h>

#include <vector>

/*  The editor's list of the presets in the preset folder, its order, the grouped view
    that the preset browser shows, and the small rules about preset ids that the list,
    previous / next and the preset flows share. Message thread only.
*/
namespace korva::presets
{

/** One listed preset. */
struct PresetEntry
{
    juce::String id;          // "User/Bass/Fat": the path below the preset folder without ".zov"
    juce::String displayName; // "Fat"; the whole id when the id cannot be split
};

/** One folder of the grouped view, with its presets in browser order. */
struct PresetGroup
{
    juce::String category;
    std::vector<PresetEntry> entries;
};

/** The grouped view: the folders in browser order, then the entries without a folder. */
struct GroupedPresets
{
    std::vector<PresetGroup> groups;
    std::vector<PresetEntry> uncategorised;
};

using korva::state::fallbackPresetId;
inline constexpr const char* fallbackPresetName = "Default";

/** Splits "Category/…/Name" into its first and last parts. Fails (returns false) when the
    id has no "/", starts or ends with it, or either part is empty; folders between the
    two are dropped. */
bool splitPresetId (const juce::String& id, juce::String& category, juce::String& name);

/** True for every id whose first folder is not "User" (as the platform matches file
    names, blanks included), so whose file does not lie in the User folder: those presets
    cannot be deleted. An id without a "/" (a bare name) is not a factory id. */
bool isFactoryPresetId (const juce::String& id);

/** The list of the presets in a preset folder, and whether it is whole. */
struct ScannedPresets
{
    std::vector<PresetEntry> entries;
    /** A bound of the scan left presets or folders out (see korva::state::scanPresetFiles). */
    bool incomplete = false;
};

/** Lists the ".zov" files at any depth below the preset folder in list order, with
    "Factory/Default" appended when it is missing. Each id is the file's path below the
    folder without ".zov", exactly, so it leads back to that file and no other. Only files
    that can be read, and files and folders whose names are valid text without control
    characters, are listed; folder links are followed, each real folder entered once,
    within generous bounds on what is read and listed (see korva::state::scanPresetFiles). */
ScannedPresets listPresetFolder (const juce::File& presetsRoot, const korva::state::PresetFolderScanLimits& limits = {});

/** The entries of listPresetFolder alone. */
std::vector<PresetEntry> scanPresetFolder (const juce::File& presetsRoot);

/** Sorts entries into list order (natural order of the ids, ignoring case). */
void sortIntoListOrder (std::vector<PresetEntry>& entries);

/** The browser's view of the list: groups by first folder, "Factory" first and its
    "Default" at the top, everything else by natural order ignoring case. */
GroupedPresets groupPresetList (const std::vector<PresetEntry>& list);

/** Where the preset with this id sits in the list: the entry whose id matches exactly
    when there is one, otherwise the first that matches ignoring case;
    -1 when none does. Exact first, because two files whose names differ only in case
    can both be listed, and a case-blind search would always find the first of them. */
int findPresetIndex (const std::vector<PresetEntry>& list, const juce::String& presetId);

} // namespace korva::presets
