#include "editor/presets/PresetList.h"

#include "state/PresetFolderScan.h"
#include "state/PresetFolders.h"

#include <algorithm>

namespace korva::presets
{

namespace
{
const juce::String presetExtension { ".zov" };
const juce::String userFolderName { "User" };

bool naturallyBefore (const juce::String& a, const juce::String& b)
{
    return a.compareNatural (b, false) < 0;
}

bool isFallbackId (const juce::String& id)
{
    return id.equalsIgnoreCase (fallbackPresetId);
}

PresetEntry makeEntry (const juce::String& id)
{
    juce::String category, name;
    return { id, splitPresetId (id, category, name) ? name : id };
}
} // namespace

bool splitPresetId (const juce::String& id, juce::String& category, juce::String& name)
{
    const int firstSlash = id.indexOfChar ('/');
    const int length = id.length();

    if (firstSlash <= 0 || firstSlash == length - 1)
        return false;

    category = id.substring (0, firstSlash);
    name = id.substring (id.lastIndexOfChar ('/') + 1);
    return category.isNotEmpty() && name.isNotEmpty();
}

bool isFactoryPresetId (const juce::String& id)
{
    // An id's first name is the folder its file lies in, every character of it (see
    // resolvePresetFile): " User/Lead" is a pack's preset, never one in User.
    const int slash = id.indexOfChar ('/');

    if (slash < 0)
        return false;

    return ! isSameFileName (id.substring (0, slash), userFolderName);
}

ScannedPresets listPresetFolder (const juce::File& presetsRoot, const korva::state::PresetFolderScanLimits& limits)
{
    // The folder is outside input: names that are not text, or not fit to show, are left
    // out, and links are walked by the folders' real identity within fixed bounds.
    const auto scan = korva::state::scanPresetFiles (presetsRoot, presetExtension, limits);
    juce::StringArray paths;

    for (const auto& relative : scan.relativePaths)
    {
        // Files lying directly in the preset folder belong to no folder and are not listed.
        if (relative.containsChar ('/'))
            paths.add (korva::state::withoutPresetExtension (relative, presetExtension));
    }

    paths.sort (true);

    ScannedPresets scanned;
    scanned.incomplete = scan.reachedLimit;
    auto& list = scanned.entries;
    list.reserve ((size_t) paths.size() + 1);

    // Each id keeps every character of the file's path, blanks at its ends included:
    // "Lead.zov", "Lead .zov" and " User/Lead.zov" are three presets, and each row loads
    // and deletes the file it was listed from.
    for (const auto& id : paths)
        list.push_back (makeEntry (id));

    sortIntoListOrder (list);

    const bool hasFallback = std::any_of (list.begin(), list.end(),
                                          [] (const PresetEntry& e)
                                          { return isFallbackId (e.id); });
    if (! hasFallback)
        list.push_back ({ fallbackPresetId, fallbackPresetName });

    return scanned;
}

std::vector<PresetEntry> scanPresetFolder (const juce::File& presetsRoot)
{
    return listPresetFolder (presetsRoot).entries;
}

void sortIntoListOrder (std::vector<PresetEntry>& entries)
{
    std::sort (entries.begin(), entries.end(),
               [] (const PresetEntry& a, const PresetEntry& b)
               { return naturallyBefore (a.id, b.id); });
}

GroupedPresets groupPresetList (const std::vector<PresetEntry>& list)
{
    GroupedPresets result;

    for (const auto& entry : list)
    {
        juce::String category, name;

        if (! splitPresetId (entry.id, category, name))
        {
            result.uncategorised.push_back (entry);
            continue;
        }

        // Categories are told apart exactly: "Factory" and "factory" are two groups.
        auto group = std::find_if (result.groups.begin(), result.groups.end(),
                                   [&] (const PresetGroup& g)
                                   { return g.category == category; });
        if (group == result.groups.end())
            group = result.groups.insert (result.groups.end(), PresetGroup { category, {} });

        group->entries.push_back ({ entry.id, name });
    }

    for (auto& group : result.groups)
    {
        const bool isFactory = group.category.equalsIgnoreCase ("Factory");

        std::sort (group.entries.begin(), group.entries.end(), [isFactory] (const PresetEntry& a, const PresetEntry& b)
                   {
            if (isFactory && isFallbackId (a.id) != isFallbackId (b.id))
                return isFallbackId (a.id);

            return naturallyBefore (a.displayName.toLowerCase(), b.displayName.toLowerCase()); });
    }

    std::sort (result.uncategorised.begin(), result.uncategorised.end(),
               [] (const PresetEntry& a, const PresetEntry& b)
               { return naturallyBefore (a.id.toLowerCase(), b.id.toLowerCase()); });

    if (result.groups.empty() && result.uncategorised.empty())
        result.uncategorised.push_back ({ fallbackPresetId, fallbackPresetName });

    std::sort (result.groups.begin(), result.groups.end(), [] (const PresetGroup& a, const PresetGroup& b)
               { return naturallyBefore (a.category.toLowerCase(), b.category.toLowerCase()); });

    // Only "Factory" moves to the front; "User" keeps its alphabetical place.
    const auto factory = std::find_if (result.groups.begin(), result.groups.end(),
                                       [] (const PresetGroup& g)
                                       { return g.category.equalsIgnoreCase ("Factory"); });
    if (factory != result.groups.end())
        std::rotate (result.groups.begin(), factory, factory + 1);

    return result;
}

int findPresetIndex (const std::vector<PresetEntry>& list, const juce::String& id)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].id == id)
            return (int) i;

    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].id.equalsIgnoreCase (id))
            return (int) i;

    return -1;
}

} // namespace korva::presets
