/*
 * Turns preset files into state trees and state trees into preset files. Reading goes from bounded
 * bytes through parsed XML and a checked tree to parameter values put in order, and a failure at
 * any step gives an empty result. Writing builds the whole text in memory and hands it to an open
 * folder, which replaces the name in one step. Both directions leave one property on the root, the
 * filter-off marker, which tells a later read that its values need no migration.
 */
#include "state/PresetFiles.h"
#include "state/SafeInput.h"
#include "state/SlotSnapshot.h"

namespace
{
const juce::Identifier filterOffSentinelsVersion { "filterOffSentinelsVersion" };
constexpr int writeBufferBytes = 32768;

void keepOnlyRootProperty (juce::ValueTree& tree, const juce::Identifier& keep)
{
    // Counts down because removing a property moves the later ones up a place; counting upwards
    // would skip the one after each removal.
    for (int i = tree.getNumProperties(); --i >= 0;)
        if (const auto name = tree.getPropertyName (i); name != keep)
            tree.removeProperty (name, nullptr);
}

std::optional<juce::ValueTree> readPresetFileOrThrow (const juce::File& file,
                                                      const juce::AudioProcessorValueTreeState& parameters)
{
    juce::MemoryBlock content;

    // Regular files only, read without blocking: a FIFO or a device named like a preset
    // is "not loaded", never a hang.
    if (! file.existsAsFile() || ! korva::state::readRegularFileWithin (file, korva::state::maxPresetFileBytes, content))
        return std::nullopt;

    const auto xml = korva::state::parseXmlTextSafely (
        juce::String::createStringFromData (content.getData(), (int) content.getSize()));

    if (xml == nullptr || ! korva::state::isValidStateTree (*xml, parameters))
        return std::nullopt;

    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid() || tree.getType() != parameters.state.getType())
        return std::nullopt;

    // Files from before the current filter-off encoding carry no marker: move their
    // "off" values over before the ranges are applied, which would blur them.
    if (! tree.hasProperty (filterOffSentinelsVersion))
    {
        korva::state::migrateLegacyFilterBoundaryValues (tree);
        // Set only after the migration, so a tree that carries the marker is not migrated a second
        // time.
        tree.setProperty (filterOffSentinelsVersion, 1, nullptr);
    }

    if (! korva::state::sanitiseParamList (tree, parameters, {}))
        return std::nullopt;

    keepOnlyRootProperty (tree, filterOffSentinelsVersion);
    return tree;
}
} // namespace

namespace korva::state
{

// Checks less than readPresetFile: the text must parse and its root must have the state's type,
// but parameter values are not looked at.
bool isValidPresetText (const juce::String& text, const juce::Identifier& stateType)
{
    if (text.isEmpty())
        return false;

    const auto xml = parseXmlTextSafely (text);

    if (xml == nullptr)
        return false;

    const auto tree = juce::ValueTree::fromXml (*xml);
    return tree.isValid() && tree.getType() == stateType;
}

std::optional<juce::ValueTree> readPresetFile (const juce::File& file, const juce::AudioProcessorValueTreeState& parameters)
{
    // Assigned only once the read has finished, so an exception on the way leaves it empty, the
    // same result as an unusable file.
    std::optional<juce::ValueTree> read;
    runWithoutExceptions ([&]
                          { read = readPresetFileOrThrow (file, parameters); });
    return read;
}

PresetSaveResult writePresetFile (const OpenFolder& folder, const juce::String& name, juce::ValueTree tree)
{
    // A rename needs rights on the folder only and would replace a write-protected file, so an
    // existing file is asked about itself. For a new name or a link the folder decides.
    if (! (folder.kindOf (name) == EntryKind::file ? folder.isWritable (name) : folder.isWritable()))
        return { 3, "Write access denied for preset target." };

    // A ValueTree passed by value still shares its data, so these two root edits also show in the
    // caller's tree unless it passed a deep copy.
    tree.setProperty (filterOffSentinelsVersion, 1, nullptr);
    keepOnlyRootProperty (tree, filterOffSentinelsVersion);

    const auto xml = tree.isValid() ? tree.createXml() : nullptr;

    if (xml == nullptr)
        return { 7, "Could not serialise preset state." };

    // The whole text first, then one checked write: the old file is replaced only by a
    // complete new one.
    juce::MemoryOutputStream text (writeBufferBytes);
    xml->writeTo (text);

    switch (folder.writeFile (name, text.getData(), text.getDataSize()))
    {
        case DurableWrite::written:
            return { 0, {} };
        case DurableWrite::couldNotOpen:
            return { 4, "Failed to open temporary preset file." };
        case DurableWrite::couldNotWrite:
            return { 5, "Failed while writing temporary preset file." };
        // Leaves the switch for the return below it, code 6.
        case DurableWrite::couldNotReplace:
            break;
    }

    return { 6, "Failed to replace preset target with temporary file." };
}

} // namespace korva::state
