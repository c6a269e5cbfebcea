#pragma once

#include "state/PresetFolders.h"

#include <functional>

/** The factory presets this build carries (embedded in BinaryData), written into the
    Factory folder and kept in step with it: presets a previous version shipped and this
    one does not are retired, by the list of what was shipped that each version leaves in
    the Presets folder. Files are only ever written into a real Factory folder, never
    through or in place of a link: the folder is held open from the Presets folder down
    and every file is checked and written by its name in it, so a Factory folder swapped
    for a link meanwhile cannot lead a write into a folder of the user's. */
class FactoryPresets
{
public:
    /** isValidPresetText decides which embedded presets the install writes. */
    FactoryPresets (const PresetFolders& folders, std::function<bool (const juce::String&)> isValidPresetText);

    /** Writes each valid embedded preset whose file is missing; "Default.zov", the
        preset a new instance starts from, always. */
    void install() const;

    /** Brings the Factory folder in step with what this build ships and writes the
        shipped list; false when any part of that failed (the previous list then stays,
        so that nothing is retired on the strength of a half-done update). */
    bool sync() const;

    /** Name of the list of what the previous version shipped, in presetsRoot. */
    static constexpr const char* shippedListFileName = ".zovrin-shipped-presets-v1.txt";

private:
    using OpenFolder = korva::state::OpenFolder;

    /** How the shipped presets' files fared. */
    struct WriteOutcome
    {
        juce::StringArray shipped; // the relative paths this build ships
        int failures = 0;          // paths that could not be written or checked
        int missing = 0;           // presets without embedded bytes
    };

    /** The Presets folder, made when missing and held open; closed when it cannot be
        written. Every file below is written and removed through it. */
    OpenFolder openWritableRoot() const;
    WriteOutcome writeShippedPresets (const OpenFolder& factory) const;
    /** Deletes the Factory files the old list names and this build no longer ships;
        returns how many could not be deleted. */
    int retirePresetsNoLongerShipped (const OpenFolder& factory, const juce::StringArray& oldList,
                                      const juce::StringArray& shipped) const;
    bool writeShippedList (const OpenFolder& root, const juce::MemoryBlock& oldListContent, juce::StringArray shipped) const;

    const PresetFolders& folders;
    std::function<bool (const juce::String&)> isValidPresetText;
};
