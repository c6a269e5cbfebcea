#pragma once

#include "state/PresetFolders.h"

#include <functional>

/** The factory presets this build carries (embedded in BinaryData), written into the
    Factory folder and kept in step with it: presets a previous version shipped and this
    one does not are retired, by the list of what was shipped that each version leaves in
    the Presets folder. Files are only ever written into a real Factory folder, never
    through or in place of a link. */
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

    /** Whether a factory file may be written at the target: a file directly in a real
        Factory folder, not a link. */
    bool isWritableTarget (const juce::File& target) const;

    /** Name of the list of what the previous version shipped, in presetsRoot. */
    static constexpr const char* shippedListFileName = ".zovrin-shipped-presets-v1.txt";

private:
    /** How the shipped presets' files fared. */
    struct WriteOutcome
    {
        juce::StringArray shipped; // the relative paths this build ships
        int failures = 0;          // paths that could not be written or checked
        int missing = 0;           // presets without embedded bytes
    };

    bool ensureWritableRoot() const;
    WriteOutcome writeShippedPresets() const;
    /** Deletes the Factory files the old list names and this build no longer ships;
        returns how many could not be deleted. */
    int retirePresetsNoLongerShipped (const juce::StringArray& oldList, const juce::StringArray& shipped) const;
    bool writeShippedList (const juce::File& listFile, const juce::MemoryBlock& oldListContent,
                           juce::StringArray shipped) const;

    const PresetFolders& folders;
    std::function<bool (const juce::String&)> isValidPresetText;
};
