/*
 * Translates between a HostStateDocument and the binary XML block that a host keeps. Writing puts
 * the document's fields down as they are, while reading treats the block as outside input: size
 * limits come first, then each slot is decoded, validated, cleaned and compared with its baseline.
 * A document results as long as one slot is usable, and that slot then fills the other. Nothing is
 * applied to the parameters here; they serve for validation, conversion and comparison.
 */
#include "state/HostStateCodec.h"
#include "state/PresetIds.h"
#include "state/SlotSnapshot.h"

namespace korva::state
{
namespace
{
namespace ids = korva::params;

const juce::String stateTag { "KORVAStateV1" };
// Applied to the base64 text, so an oversized slot is turned away before any decoding.
constexpr int maxSlotTextChars = 2097152;

/** Product version, stored in every host state: the CMake project's version, which
    JUCE passes to the code. */
constexpr const char* pluginVersion = JucePlugin_VersionString;

const char* flagText (bool on) { return on ? "1" : "0"; }

/** The names a slot's fields carry in the document. */
struct SlotAttributes
{
    const char* childTag;
    const char* presetId;
    const char* edited;
    const char* hasBaseline;
    const char* baseline;
};

// Indexed through indexOf, so the rows must keep the order of the slot ids. The names are the
// stored format: renaming one makes readSlot miss that field in saved projects.
constexpr std::array<SlotAttributes, 2> slotAttributes { {
    { "STATE_A", "slotPresetA", "slotDirtyA", "slotHasBaselineA", "slotBaselineA01" },
    { "STATE_B", "slotPresetB", "slotDirtyB", "slotHasBaselineB", "slotBaselineB01" },
} };

const SlotAttributes& attributesOf (SlotId slot) { return slotAttributes[(size_t) indexOf (slot)]; }

/** How many entries StringArray::addTokens (text, ",", "") gives, counted without
    splitting; counting stops just past the length of a baseline list. */
int numberOfTokens (const juce::String& text)
{
    if (text.isEmpty())
        return 0;

    // The entries outnumber the commas by one, so "0,1," counts as 3 with an empty last entry.
    int count = 1;

    for (auto t = text.getCharPointer(); ! t.isEmpty() && count <= numTrackedParameters; ++t)
        if (*t == ',')
            ++count;

    return count;
}

const juce::XmlElement* childNamed (const juce::XmlElement& root, const juce::String& tag)
{
    // Case is ignored, and the first match wins if a tag occurs twice.
    for (const auto* candidate : root.getChildIterator())
        if (candidate->getTagName().equalsIgnoreCase (tag))
            return candidate;

    return nullptr;
}

/** A validated snapshot tree from a decoded block, or an invalid tree. */
juce::ValueTree validatedSnapshotTree (const juce::MemoryBlock& blob, const juce::AudioProcessorValueTreeState& parameters)
{
    if (blob.getSize() < 1 || blob.getSize() > maxSlotSnapshotBytes)
        return {};

    const auto xml = readBinaryXmlSafely (blob.getData(), blob.getSize());

    if (xml == nullptr || ! isValidStateTree (*xml, parameters))
        return {};

    return juce::ValueTree::fromXml (*xml);
}

} // namespace

// Writes each value with nine decimals, 0.25 as 0.250000000. Position is the only link between a
// value and its parameter, so readSlot depends on this order.
juce::String joinBaselineValues (const std::array<float, numTrackedParameters>& baseline)
{
    juce::StringArray values;

    for (const auto value : baseline)
        values.add (juce::String ((double) value, 9));

    return values.joinIntoString (",");
}

//==============================================================================
HostStateCodec::HostStateCodec (const juce::AudioProcessorValueTreeState& parametersToUse,
                                const std::array<juce::String, numTrackedParameters>& trackedIds)
    : parameters (parametersToUse), trackedParameterIds (trackedIds)
{
}

void HostStateCodec::write (const HostStateDocument& document, juce::MemoryBlock& dest) const
{
    const auto& a = document.slots[0];
    const auto& b = document.slots[1];

    juce::XmlElement root (stateTag);
    root.setAttribute ("isStateA", flagText (document.active == SlotId::A));
    // An unset bypass is written as "0", so a document that was read without one has it set to off
    // after a write and another read.
    root.setAttribute ("globalBypassOn", flagText (document.bypassOn.value_or (false)));
    root.setAttribute ("uiShortcutsEnabled", flagText (document.shortcutsOn));

    root.setAttribute ("slotPresetA", a.presetId);
    root.setAttribute ("slotPresetB", b.presetId);
    root.setAttribute ("slotDirtyA", flagText (a.edited));
    root.setAttribute ("slotDirtyB", flagText (b.edited));
    root.setAttribute ("slotHasBaselineA", flagText (a.hasBaseline));
    root.setAttribute ("slotHasBaselineB", flagText (b.hasBaseline));
    root.setAttribute ("slotBaselineA01", joinBaselineValues (a.baseline));
    root.setAttribute ("slotBaselineB01", joinBaselineValues (b.baseline));

    root.createNewChildElement ("STATE_A")->addTextElement (a.snapshot.toBase64Encoding());
    root.createNewChildElement ("STATE_B")->addTextElement (b.snapshot.toBase64Encoding());

    root.setAttribute ("pluginVersion", pluginVersion);

    juce::AudioProcessor::copyXmlToBinary (root, dest);
}

// Reads one slot in stages and gives up at the first that fails. Since valid is set at the very
// end, a result without it may still hold a decoded snapshot or other leftovers and must not be
// used.
SlotRecord HostStateCodec::readSlot (const juce::XmlElement& root, SlotId slot) const
{
    SlotRecord result;
    const auto& names = attributesOf (slot);

    const auto* child = childNamed (root, names.childTag);

    if (child == nullptr)
        return result;

    const auto text = child->getAllSubText().trim();

    if (text.isEmpty() || text.length() > maxSlotTextChars
        || ! decodeBase64Safely (text, result.snapshot, maxSlotSnapshotBytes))
        return result;

    auto tree = validatedSnapshotTree (result.snapshot, parameters);

    if (! tree.isValid())
        return result;

    migrateLegacyFilterBoundaryValues (tree);

    if (! sanitiseParamList (tree, parameters, { ids::bypassOn }))
        return result;

    stripSnapshotOnlyState (tree);
    // The snapshot is rebuilt from the cleaned tree, so entries dropped above do not survive in
    // the bytes. If createXml gives nothing, the block stays empty and the size check rejects the
    // slot.
    result.snapshot.reset();

    if (auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, result.snapshot);

    if (result.snapshot.getSize() < 1 || result.snapshot.getSize() > maxSlotSnapshotBytes)
        return result;

    result.presetId = root.getStringAttribute (names.presetId, fallbackPresetId);
    result.edited = intAttributeIsNonZero (root, names.edited);

    const auto baselineText = root.getStringAttribute (names.baseline);
    juce::StringArray tokens;

    // Split only a list of the right length: an outside list may hold millions of commas.
    if (numberOfTokens (baselineText) == numTrackedParameters)
        tokens.addTokens (baselineText, ",", "");

    // All or nothing: a cleared flag, a wrong count or a single entry that does not parse discards
    // the stored baseline, and the last loop then fills in the slot's own values.
    bool baselineUsable = intAttributeIsNonZero (root, names.hasBaseline) && tokens.size() == numTrackedParameters;

    for (int i = 0; baselineUsable && i < numTrackedParameters; ++i)
    {
        double value = 0.0;
        baselineUsable = parseStrictDecimal (tokens[i], value);
        result.baseline[(size_t) i] = (float) juce::jlimit (0.0, 1.0, value);
    }

    // With its own values as the baseline the slot has nothing to differ from, so a stored edit
    // flag is dropped.
    if (! baselineUsable)
        result.edited = false;

    for (size_t i = 0; i < (size_t) numTrackedParameters; ++i)
    {
        float v = 0.0f;

        // Plain values from the tree are brought to the 0 to 1 scale of the baseline. A parameter
        // that the snapshot lacks is taken at its default, and an id without a parameter stays at
        // 0.
        if (auto* parameter = parameters.getParameter (trackedParameterIds[i]))
        {
            const auto node = tree.getChildWithProperty ("id", trackedParameterIds[i]);
            const auto plain = node.isValid() ? (float) (double) node.getProperty ("value")
                                              : parameter->convertFrom0to1 (parameter->getDefaultValue());
            v = parameter->convertTo0to1 (plain);
        }

        if (! baselineUsable)
            result.baseline[i] = v;

        // Each differing parameter sets the bit of its index, so differences in 0 and 2 give 1 + 4
        // = 5.
        if (! parameterValuesEquivalent (parameters, trackedParameterIds[i], v, result.baseline[i]))
            result.editedMask |= 1 << i;
    }

    // A restored slot always has a baseline: the stored one, or its own values.
    result.hasBaseline = true;
    result.valid = true;
    return result;
}

// Gives an empty optional for a null, empty or oversized block, a foreign root tag, or when
// neither slot is usable.
std::optional<HostStateDocument> HostStateCodec::read (const void* data, int sizeInBytes) const
{
    if (data == nullptr || sizeInBytes < 1 || sizeInBytes > maxHostStateBytes)
        return {};

    const auto root = readBinaryXmlSafely (data, (size_t) sizeInBytes);

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (stateTag))
        return {};

    HostStateDocument document;
    auto& a = document.slots[0];
    auto& b = document.slots[1];
    a = readSlot (*root, SlotId::A);
    b = readSlot (*root, SlotId::B);

    if (! a.valid && ! b.valid)
        return {};

    // The unusable slot takes over everything from the other, preset id and baseline included.
    // isStateA is consulted only when both were read, so active cannot point to a slot that
    // failed.
    if (! a.valid)
    {
        a = b;
        document.active = SlotId::B;
    }
    else if (! b.valid)
    {
        b = a;
    }
    else
    {
        document.active = root->getBoolAttribute ("isStateA", true) ? SlotId::A : SlotId::B;
    }

    // Runs after the fill-in above, so ids from the document and copied ones alike pass through
    // storablePresetId.
    for (auto& slot : document.slots)
        slot.presetId = storablePresetId (slot.presetId);

    // A missing attribute counts as on; only a stored value that reads as zero switches the
    // shortcuts off.
    document.shortcutsOn = ! root->hasAttribute ("uiShortcutsEnabled")
                           || leadingIntegerIsNonZero (root->getStringAttribute ("uiShortcutsEnabled"));

    // Left unset when the attribute is missing, so the caller can tell "not stored" from "off".
    if (root->hasAttribute ("globalBypassOn"))
        document.bypassOn = root->getBoolAttribute ("globalBypassOn", false);

    return document;
}

} // namespace korva::state
