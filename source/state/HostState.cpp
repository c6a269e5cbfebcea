/*
 * Saves the plug-in's state as one XML document for the host and restores it from there. A save
 * captures the live parameters into the active slot's stored block, then writes both slots with
 * their names, edit flags and baselines. A restore parses both slots first, fills an unusable one
 * from the other, applies the active one to the parameters and only then stores names, baselines
 * and blocks. slotOperationLock is held while either runs; the spin locks inside it cover only
 * short copies.
 */
#include "processor/PluginProcessor.h"
#include "state/PresetIds.h"
#include "state/SlotSnapshot.h"

namespace
{
namespace ids = korva::params;

const juce::String stateTag { "KORVAStateV1" };
using korva::state::fallbackPresetId;
constexpr int maxSlotTextChars = 2097152;

const char* flagText (bool on) { return on ? "1" : "0"; }

/** How many entries StringArray::addTokens (text, ",", "") gives, counted without
    splitting; counting stops just past the length of a baseline list. */
int numberOfTokens (const juce::String& text)
{
    // addTokens gives no entries for an empty text; any other text gives one more than it has
    // commas, so "0.5,,1" counts as 3.
    if (text.isEmpty())
        return 0;

    int count = 1;

    for (auto t = text.getCharPointer(); ! t.isEmpty() && count <= KorvaAudioProcessor::numTrackedParameters; ++t)
        if (*t == ',')
            ++count;

    return count;
}

/** Raises a counter of state replacements in progress for a scope. */
class CountedScope
{
public:
    explicit CountedScope (std::atomic<int>& c) : counter (c) { counter.fetch_add (1); }
    ~CountedScope() { counter.fetch_sub (1); }

private:
    std::atomic<int>& counter;

    JUCE_DECLARE_NON_COPYABLE (CountedScope)
};

/** A snapshot tree from a decoded block, or an invalid tree. */
juce::ValueTree snapshotTreeFrom (const juce::MemoryBlock& blob, const juce::AudioProcessorValueTreeState& parameters,
                                  bool validate)
{
    if (blob.getSize() < 1 || blob.getSize() > KorvaAudioProcessor::maxSlotBlobBytes)
        return {};

    const auto xml = korva::state::readBinaryXmlSafely (blob.getData(), blob.getSize());

    // applySlotBlob passes validate as false and checks the tree's type itself; a slot read from a
    // document goes through isValidStateTree here.
    if (xml == nullptr || (validate && ! korva::state::isValidStateTree (*xml, parameters)))
        return {};

    return juce::ValueTree::fromXml (*xml);
}

} // namespace

namespace korva::state
{
juce::String joinBaselineValues (const KorvaAudioProcessor& processor, int slot)
{
    const auto& baseline = slot > 0 ? processor.slotBaselineB : processor.slotBaselineA;
    juce::StringArray values;

    // Fixed at nine decimals, so 0.5 becomes 0.500000000. The order must stay that of the tracked
    // parameters, because readSlotFromState assigns the entries by position.
    for (const auto& value : baseline)
        values.add (juce::String ((double) value.load (std::memory_order_relaxed), 9));

    return values.joinIntoString (",");
}
} // namespace korva::state

//==============================================================================
void KorvaAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock operationLock (slotOperationLock);

    // Read once, so that the flag written and the block refreshed below belong to the same slot.
    const bool slotAActive = isStateA.load();

    juce::XmlElement root (stateTag);
    root.setAttribute ("isStateA", flagText (slotAActive));

    auto* bypass = parameters.getParameter (ids::bypassOn);
    root.setAttribute ("globalBypassOn", flagText (bypass != nullptr && bypass->getValue() >= 0.5f));
    // Bit 0 is the switch and bit 1 marks that the editor has set it. Only bit 0 is saved: 3 is
    // written as "1" and 2 as "0".
    root.setAttribute ("uiShortcutsEnabled", flagText ((uiShortcutsEnabled.load() & 1) != 0));

    // The capture runs before slotBlobsLock is taken, so the spin lock is held for the copy alone.
    // Only the active slot's block is refreshed; the other is saved as it was last stored.
    juce::MemoryBlock live;
    captureCurrentSlotBlob (live);

    juce::MemoryBlock blobA, blobB;
    {
        const juce::SpinLock::ScopedLockType lock (slotBlobsLock);
        korva::state::copyBlock (slotAActive ? storedBlobA : storedBlobB, live);
    }
    {
        const juce::SpinLock::ScopedLockType lock (slotBlobsLock);
        korva::state::copyBlock (blobA, storedBlobA);
        korva::state::copyBlock (blobB, storedBlobB);
    }

    juce::String presetA, presetB;
    {
        const juce::SpinLock::ScopedLockType lock (slotNamesLock);
        presetA = slotPresetA;
        presetB = slotPresetB;
    }

    root.setAttribute ("slotPresetA", presetA);
    root.setAttribute ("slotPresetB", presetB);
    root.setAttribute ("slotDirtyA", flagText (slotDirtyA.load()));
    root.setAttribute ("slotDirtyB", flagText (slotDirtyB.load()));
    root.setAttribute ("slotHasBaselineA", flagText (slotHasBaselineA.load()));
    root.setAttribute ("slotHasBaselineB", flagText (slotHasBaselineB.load()));
    root.setAttribute ("slotBaselineA01", korva::state::joinBaselineValues (*this, 0));
    root.setAttribute ("slotBaselineB01", korva::state::joinBaselineValues (*this, 1));

    root.createNewChildElement ("STATE_A")->addTextElement (blobA.toBase64Encoding());
    root.createNewChildElement ("STATE_B")->addTextElement (blobB.toBase64Encoding());

    root.setAttribute ("pluginVersion", korvaPluginVersion);

    copyXmlToBinary (root, destData);
}

// Turns one slot of the document into a checked result and stores nothing in the processor. valid
// is set as the last step, so after an early return other fields may be half filled and the caller
// must test valid first.
ParsedSlotState KorvaAudioProcessor::readSlotFromState (const juce::XmlElement& root, int slot)
{
    ParsedSlotState result;
    const bool isB = slot > 0;

    const juce::String childTag (isB ? "STATE_B" : "STATE_A");
    const juce::XmlElement* child = nullptr;

    for (const auto* candidate : root.getChildIterator())
    {
        if (candidate->getTagName().equalsIgnoreCase (childTag))
        {
            child = candidate;
            break;
        }
    }

    if (child == nullptr)
        return result;

    const auto text = child->getAllSubText().trim();

    if (text.isEmpty() || text.length() > maxSlotTextChars
        || ! korva::state::decodeBase64Safely (text, result.blob, maxSlotBlobBytes))
        return result;

    auto tree = snapshotTreeFrom (result.blob, parameters, true);

    if (! tree.isValid())
        return result;

    // A restored slot passes through this step again in applySlotBlob, so values already migrated
    // must come out unchanged.
    korva::state::migrateLegacyFilterBoundaryValues (tree);

    if (! korva::state::sanitiseParamList (tree, parameters, { ids::bypassOn }))
        return result;

    // The cleaned tree replaces the decoded bytes, so the document's own block is never what gets
    // stored or applied. Emptying the block first makes a failed createXml show up as size zero
    // below, which rejects the slot.
    korva::state::stripSnapshotOnlyState (tree);
    result.blob.reset();

    if (auto xml = tree.createXml())
        copyXmlToBinary (*xml, result.blob);

    if (result.blob.getSize() < 1 || result.blob.getSize() > maxSlotBlobBytes)
        return result;

    result.presetName = root.getStringAttribute (isB ? "slotPresetB" : "slotPresetA", fallbackPresetId);
    result.dirty = korva::state::intAttributeIsNonZero (root, isB ? "slotDirtyB" : "slotDirtyA");

    const auto baselineText = root.getStringAttribute (isB ? "slotBaselineB01" : "slotBaselineA01");
    juce::StringArray tokens;

    // Split only a list of the right length: an outside list may hold millions of commas.
    if (numberOfTokens (baselineText) == numTrackedParameters)
        tokens.addTokens (baselineText, ",", "");

    // The baseline counts only as a whole: flag set, count right, every entry a number. One bad
    // entry ends the loop, and the values read before it are overwritten further down.
    bool baselineUsable = korva::state::intAttributeIsNonZero (root, isB ? "slotHasBaselineB" : "slotHasBaselineA")
                          && tokens.size() == numTrackedParameters;

    for (int i = 0; baselineUsable && i < numTrackedParameters; ++i)
    {
        double value = 0.0;
        baselineUsable = korva::state::parseStrictDecimal (tokens[i], value);
        // Baselines are normalised, so 1.2 is stored as 1.0 and -0.1 as 0.0.
        result.baseline[(size_t) i] = (float) juce::jlimit (0.0, 1.0, value);
    }

    if (! baselineUsable)
        result.dirty = false;

    for (size_t i = 0; i < (size_t) numTrackedParameters; ++i)
    {
        float v = 0.0f;

        // The tree holds plain values and the baseline normalised ones, so the value is converted
        // before they are compared. A parameter without a node counts at its default, an empty
        // tracked entry at 0.
        if (auto* parameter = trackedParameters[i])
        {
            const auto node = tree.getChildWithProperty ("id", trackedParameterIds[i]);
            const auto plain = node.isValid() ? (float) (double) node.getProperty ("value")
                                              : parameter->convertFrom0to1 (parameter->getDefaultValue());
            v = parameter->convertTo0to1 (plain);
        }

        if (! baselineUsable)
            result.baseline[i] = v;

        // Bit i stands for tracked parameter i: a difference in number 3 alone gives the mask 8.
        // The document carries no mask, only the edit flag.
        if (! korva::state::parameterValuesEquivalent (parameters, trackedParameterIds[i], v, result.baseline[i]))
            result.dirtyMask |= 1 << i;
    }

    result.valid = true;
    return result;
}

void KorvaAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Whatever the document holds, no exception may reach the host.
    korva::state::runWithoutExceptions ([&] {
        // The range is checked before the cast to size_t, which would turn a negative size into a
        // huge one.
        if (data == nullptr || sizeInBytes < 1 || sizeInBytes > maxStateBytes)
            return;

        const juce::ScopedLock operationLock (slotOperationLock);

        const auto root = korva::state::readBinaryXmlSafely (data, (size_t) sizeInBytes);

        if (root == nullptr || ! root->getTagName().equalsIgnoreCase (stateTag))
            return;

        auto a = readSlotFromState (*root, 0);
        auto b = readSlotFromState (*root, 1);

        if (! a.valid && ! b.valid)
            return;

        // If only B is usable, A becomes a copy of it and B is active; if only A is usable, A is
        // active whatever isStateA says. The stored choice counts only when both can be read.
        bool slotAActive = true;

        if (! a.valid)
        {
            a = b;
            slotAActive = false;
        }
        else if (! b.valid)
        {
            b = a;
        }
        else
        {
            slotAActive = root->getBoolAttribute ("isStateA", true);
        }

        // This takes slotOperationLock a second time, which works because a juce::CriticalSection
        // is re-entrant. If the block is refused, names, baselines and stored blocks keep their
        // previous values.
        if (! applySlotBlob (slotAActive ? a.blob : b.blob))
            return;

        {
            const juce::SpinLock::ScopedLockType lock (slotNamesLock);
            slotPresetA = korva::state::storablePresetId (a.presetName);
            slotPresetB = korva::state::storablePresetId (b.presetName);
        }

        // The editor owns bit 1: once it has set the switch, a project does not override it.
        const int shortcuts = ! root->hasAttribute ("uiShortcutsEnabled")
                                  || korva::state::leadingIntegerIsNonZero (root->getStringAttribute ("uiShortcutsEnabled"))
                                  ? 1 : 0;
        // A failed exchange reloads current, so an editor that sets bit 1 meanwhile ends the loop
        // and keeps its choice. The value stored here leaves bit 1 clear, so a later project can
        // still change it.
        for (auto current = uiShortcutsEnabled.load(); (current & 2) == 0;)
            if (uiShortcutsEnabled.compare_exchange_weak (current, shortcuts))
                break;

        const auto restoreSlotFields = [] (const ParsedSlotState& parsed, auto& baseline, auto& hasBaseline,
                                           auto& dirtyMask, auto& dirty)
        {
            for (size_t i = 0; i < baseline.size(); ++i)
                baseline[i].store (parsed.baseline[i]);

            // True even when the document had no usable baseline, because readSlotFromState then
            // puts the slot's own values in its place.
            hasBaseline.store (true);
            dirtyMask.store (parsed.dirtyMask);
            dirty.store (parsed.dirty);
        };

        restoreSlotFields (a, slotBaselineA, slotHasBaselineA, slotDirtyMaskA, slotDirtyA);
        restoreSlotFields (b, slotBaselineB, slotHasBaselineB, slotDirtyMaskB, slotDirtyB);

        {
            const juce::SpinLock::ScopedLockType lock (slotBlobsLock);
            korva::state::copyBlock (storedBlobA, a.blob);
            korva::state::copyBlock (storedBlobB, b.blob);
        }

        isStateA.store (slotAActive);

        if (recomputeDirtyMask (slotAActive ? 0 : 1))
        {
            stateChanged.store (true, std::memory_order_relaxed);
            rtAsync.trigger();
        }

        captureGuardUntilMs.store (0);

        // This has to follow applySlotBlob, which carries the live bypass over into the new state.
        // Without the attribute that live value stays.
        if (root->hasAttribute ("globalBypassOn"))
            if (auto* bypass = parameters.getParameter (ids::bypassOn))
                bypass->setValueNotifyingHost (root->getBoolAttribute ("globalBypassOn", false) ? 1.0f : 0.0f);

        stateChanged.store (true, std::memory_order_relaxed);
        rtAsync.trigger();
    });
}

// Replaces the live parameters, apart from the bypass, with a slot's snapshot. An unreadable block
// or a tree of another type gives false and leaves the parameters alone, but stateChanged is
// raised either way.
bool KorvaAudioProcessor::applySlotBlob (const juce::MemoryBlock& blob)
{
    const juce::ScopedLock operationLock (slotOperationLock);
    bool applied = false;

    {
        // Counts, not flags: a load that overlaps another must not end the other's mute.
        // Lowered again on every way out, an exception included.
        const CountedScope loading (stateLoading), muted (dirtyTrackingMuted);

        auto tree = snapshotTreeFrom (blob, parameters, false);
        applied = tree.isValid() && tree.getType() == juce::Identifier (korva::state::parameterStateType);

        if (applied)
        {
            const auto current = parameters.copyState();

            korva::state::migrateLegacyFilterBoundaryValues (tree);
            korva::state::stripSnapshotOnlyState (tree);
            // The snapshot's own bypass entry goes first, or the tree would hold two PARAM nodes
            // with the same id once the live one is appended.
            korva::state::removeParamById (tree, ids::bypassOn);

            // The bypass is not part of a slot: it keeps its live value.
            for (const auto& child : current)
            {
                if (child.hasType ("PARAM") && child.getProperty ("id").toString() == ids::bypassOn)
                {
                    // A ValueTree node can have only one parent, hence the copy.
                    tree.appendChild (child.createCopy(), nullptr);
                    break;
                }
            }

            parameters.replaceState (tree);
        }
    }

    stateChanged.store (true, std::memory_order_relaxed);
    rtAsync.trigger();
    return applied;
}
