/*
 * Thin forwarders: the slot calls go straight to the `slots` member and add no checks or locking,
 * so its rules on threads and slot state apply to callers unchanged. The rest read or set the
 * processor's own members: the tracked parameter ids, the shortcut flags and the pending-work
 * state.
 */
#include "processor/PluginProcessor.h"

// What tests, fuzzers and benchmarks alone read and set (see the last public block in
// PluginProcessor.h): the product reaches the slots through the editor's block and the
// host's state calls.

void KorvaAudioProcessor::captureCurrentSlotBlob (juce::MemoryBlock& out) { slots.captureLiveSnapshot (out); }

void KorvaAudioProcessor::captureSlotBaseline (SlotId slot) { slots.captureBaseline (slot); }

void KorvaAudioProcessor::setSlotPresetName (SlotId slot, const juce::String& presetId) { slots.setPresetId (slot, presetId); }

juce::String KorvaAudioProcessor::getSlotPresetName (SlotId slot) const { return slots.getPresetId (slot); }

void KorvaAudioProcessor::switchToSlotA() { slots.switchTo (SlotId::A); }

void KorvaAudioProcessor::switchToSlotB() { slots.switchTo (SlotId::B); }

KorvaAudioProcessor::SlotId KorvaAudioProcessor::getActiveSlot() const noexcept { return slots.getActiveSlot(); }

std::array<juce::String, 2> KorvaAudioProcessor::getSlotPresetIds() const { return slots.getPresetIds(); }

bool KorvaAudioProcessor::isSlotEdited (SlotId slot) const noexcept { return slots.isEdited (slot); }

bool KorvaAudioProcessor::slotHasBaseline (SlotId slot) const noexcept { return slots.hasBaseline (slot); }

std::array<float, KorvaAudioProcessor::numTrackedParameters> KorvaAudioProcessor::getSlotBaseline (SlotId slot) const noexcept
{
    return slots.getBaseline (slot);
}

// Hands out a reference to the member itself, not a copy, so it must not outlive the processor.
const std::array<juce::String, KorvaAudioProcessor::numTrackedParameters>&
KorvaAudioProcessor::getTrackedParameterIds() const noexcept
{
    return trackedParameterIds;
}

int KorvaAudioProcessor::getUiShortcutsFlags() const noexcept { return uiShortcutsEnabled.load(); }

// Replaces the whole flag word; to change one bit, combine it with the getter's value first, a
// read and a write that are not one atomic step.
void KorvaAudioProcessor::setUiShortcutsFlags (int flags) noexcept { uiShortcutsEnabled.store (flags); }

bool KorvaAudioProcessor::isMessageThreadWorkPending() const noexcept
{
    // The sources are read one after another, stopping at the first that is pending, so false is
    // no snapshot of a single instant while other threads still raise requests.
    return rtAsync.isPending() || slots.isRecomputeRequested() || slots.isStateChangePending();
}
