#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "params/ParameterTable.h"
#include "state/SlotId.h"

#include <array>
#include <optional>

namespace korva::state
{

/** The parameters whose edits mark a slot as edited, in baseline order. */
inline constexpr int numTrackedParameters = (int) korva::params::trackedOrder.size();

/** Bounds on outside input: one slot snapshot, and a whole host state. */
inline constexpr size_t maxSlotSnapshotBytes = 1048576;
inline constexpr int maxHostStateBytes = 4194304;

/** One slot as a host state stores it. */
struct SlotRecord
{
    juce::MemoryBlock snapshot;
    juce::String presetId;
    std::array<float, numTrackedParameters> baseline {};
    int editedMask = 0;
    bool edited = false;
    bool hasBaseline = false;
    /** Set by the reader when the slot's snapshot was usable. */
    bool valid = false;
};

/** The host state document ("KORVAStateV1") apart from the live parameters: both slots,
    which is active, the bypass and the keyboard-shortcut switch. */
struct HostStateDocument
{
    std::array<SlotRecord, 2> slots;
    SlotId active = SlotId::A;
    /** Absent in a document read from a host when it carries no "globalBypassOn". */
    std::optional<bool> bypassOn;
    bool shortcutsOn = true;
};

/** Reads and writes the host state document. The reader treats the document as outside
    input: every bound and check lives here; the slots' snapshots come out sanitised and
    in the form the plug-in writes itself. */
class HostStateCodec
{
public:
    HostStateCodec (const juce::AudioProcessorValueTreeState& parameters,
                    const std::array<juce::String, numTrackedParameters>& trackedParameterIds);

    /** The document as binary XML, attributes in the order the plug-in has always written. */
    void write (const HostStateDocument& document, juce::MemoryBlock& dest) const;

    /** The document, or nothing when it is unusable (too large, not a state, neither slot
        readable). A slot that cannot be read takes the other's content, which is then
        the active one. */
    std::optional<HostStateDocument> read (const void* data, int sizeInBytes) const;

    /** One slot of a parsed document; valid is false when its snapshot is unusable. */
    SlotRecord readSlot (const juce::XmlElement& root, SlotId slot) const;

private:
    const juce::AudioProcessorValueTreeState& parameters;
    const std::array<juce::String, numTrackedParameters> trackedParameterIds;
};

/** A slot's fifteen baseline values as stored in the host state ("0.500000000,..."). */
juce::String joinBaselineValues (const std::array<float, numTrackedParameters>& baseline);

} // namespace korva::state
