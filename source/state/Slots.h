#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "state/HostStateCodec.h"
#include "state/SlotId.h"

#include <array>
#include <atomic>
#include <functional>
#include <vector>

namespace korva::state
{

/** What one slot holds besides the live parameters. */
struct Slot
{
    /** Read and written under the slots' names lock. */
    juce::String presetId { "Factory/Default" };

    std::atomic<bool> edited { false };
    /** Bit i set: tracked parameter i differs from the baseline on screen. */
    std::atomic<int> editedMask { 0 };
    std::array<std::atomic<float>, numTrackedParameters> baseline {};
    std::atomic<bool> hasBaseline { false };

    /** The slot's parameter snapshot (binary XML); read and written under the
        snapshots lock. The active slot's snapshot is refreshed from the live state
        whenever it is needed (switch, copy, host save). */
    juce::MemoryBlock storedSnapshot;
};

/** What arrives with a slot's snapshot (from the clipboard, or from the other slot): the
    preset id, the edited flag and the baseline, normalised in tracked-parameter order. */
struct SlotMetadata
{
    juce::String presetId;
    bool edited = false;
    bool hasBaseline = false;
    std::vector<float> baseline;
};

/** The two slots and every operation on a whole slot: switch, the arrivals (paste, reset,
    copy, preset), capture, the baselines and the edited flags. One re-entrant operation
    lock serialises them across the host's threads and the message thread; the audio
    thread and parameterChanged never take it.

    Change notification: notifyStateChanged() raises a flag and wakes the message thread
    through the callback given at construction (one relaxed store, callable from any
    thread); serviceOnMessageThread() then reports whether listeners should hear of it. */
class Slots
{
public:
    Slots (juce::AudioProcessorValueTreeState& parameters,
           const std::array<juce::String, numTrackedParameters>& trackedParameterIds,
           std::function<void()> wakeMessageThread);

    //==============================================================================
    juce::CriticalSection& getOperationLock() noexcept { return operationLock; }

    /** Counters of state replacements in progress (a snapshot or a preset going live):
        while the first is above 0 the signal chain passes audio through; while either is,
        dirty tracking leaves the comparison to the next recompute. Counts, not flags:
        overlapping loads cannot end each other. */
    std::atomic<int>& getLoadingCounter() noexcept { return stateLoading; }
    std::atomic<int>& getDirtyTrackingMuteCounter() noexcept { return dirtyTrackingMuted; }
    bool isStateLoading() const noexcept { return stateLoading.load (std::memory_order_relaxed) > 0; }
    bool isDirtyTrackingMuted() const noexcept { return dirtyTrackingMuted.load (std::memory_order_relaxed) > 0; }

    SlotId getActiveSlot() const noexcept;

    //==============================================================================
    // Snapshots.

    /** The live parameter state as a slot snapshot. */
    void captureLiveSnapshot (juce::MemoryBlock& out) const;
    bool isValidSnapshot (const void* data, size_t size) const;
    /** Replaces the live parameters by a snapshot (the bypass keeps its live value). */
    bool applySnapshot (const juce::MemoryBlock& snapshot);

    /** The slot's snapshot: the live state for the active slot, else the stored one. */
    bool getSnapshot (SlotId slot, juce::MemoryBlock& out);
    /** A copy of what the slot has stored, without refreshing the active slot's. */
    juce::MemoryBlock getStoredSnapshot (SlotId slot) const;
    /** Stores bytes as the slot's snapshot without any check. Every product path stores
        checked snapshots only; this lets a test make a switch fail. */
    void setStoredSnapshotUnchecked (SlotId slot, const juce::MemoryBlock& bytes);

    //==============================================================================
    // Slot operations.

    void switchTo (SlotId slot);
    void captureBaseline (SlotId slot);
    void setPresetId (SlotId slot, const juce::String& presetId);
    juce::String getPresetId (SlotId slot) const;
    /** Both slots' preset ids, copied under one hold of the names lock. */
    std::array<juce::String, 2> getPresetIds() const;

    bool isEdited (SlotId slot) const noexcept;
    int getEditedMask (SlotId slot) const noexcept;
    bool hasBaseline (SlotId slot) const noexcept;
    std::array<float, numTrackedParameters> getBaseline (SlotId slot) const noexcept;

    //==============================================================================
    // Arrivals. A slot's sound and what names it (id, edited flag, baseline) arrive
    // together, each in one hold of the operation lock: a host saving the state on
    // another thread (recordsForSave) waits for the whole, so it never stores the new
    // sound under the old id and baseline. Listeners hear of each arrival once.

    /** A pasted slot: the snapshot is checked and stored, and goes live when the slot is
        the active one (the bypass keeps its live value); the slot takes the id (as it stands,
        "Factory/Default" when blank), the edited flag and the baseline (values clamped
        to 0..1, missing ones 0). False, and nothing changed, when the snapshot is not one. */
    bool paste (SlotId slot, const juce::MemoryBlock& snapshot, const SlotMetadata& metadata);

    /** The slot set to every parameter's default, as paste does with a snapshot of the
        defaults, the id "Factory/Default", not edited, the defaults as its baseline. */
    bool resetToDefaults (SlotId slot);

    /** One slot copied onto the other, sound, id, edited flag and baseline, as paste does.
        False, and nothing changed, when the source has no snapshot yet. */
    bool copy (SlotId from, SlotId to);

    /** A preset read from a file arrives, all in one hold of the operation lock: it
        replaces the live parameters (counted as a state load; the bypass keeps its live
        value, and is set back should it have moved all the same), and the slot active now
        takes the preset id and a fresh baseline, so it is no longer edited. Listeners hear
        of it once. False, and nothing changed, when the tree is not a parameter state. */
    bool loadPreset (const juce::ValueTree& preset, const juce::String& presetId);

    /** The live parameter state as a preset file stores it, copied while no slot
        operation is half done. */
    juce::ValueTree copyStateForPreset() const;

    /** Seeds empty stored snapshots from the live state, once (the first prepare). */
    void initialiseOnce();
    bool isInitialised() const;

    //==============================================================================
    // Host state.

    /** The slots as a host state stores them; the active slot's snapshot is refreshed
        from the live state first. */
    std::array<SlotRecord, 2> recordsForSave();

    /** Takes over two slots read from a host state: the active one goes live first;
        false (and nothing else changed) when it cannot. */
    bool restore (const std::array<SlotRecord, 2>& records, SlotId active);

    //==============================================================================
    // Dirty tracking and notification.

    /** A tracked parameter changed, on any thread (the audio thread included): atomics only. */
    void parameterChanged (const juce::String& parameterId);

    /** Runs on the message thread when woken: the pending dirty recompute, unless a slot
        operation holds the lock elsewhere (then it is left pending and the thread woken
        again). True when listeners should be told that the state changed. */
    bool serviceOnMessageThread();

    /** Marks the state as changed and wakes the message thread; any thread. */
    void notifyStateChanged() noexcept;
    /** Drops a change not reported yet (the host released the resources). */
    void clearStateChanged() noexcept { stateChanged.store (false, std::memory_order_relaxed); }

    bool isStateChangePending() const noexcept { return stateChanged.load (std::memory_order_relaxed); }
    bool isRecomputeRequested() const noexcept { return dirtyRecomputeRequested.load (std::memory_order_relaxed); }
    /** The millisecond deadline of a baseline capture being written, 0 when none runs. */
    juce::uint32 getCaptureGuardDeadline() const noexcept { return captureGuardUntilMs.load (std::memory_order_acquire); }

    juce::RangedAudioParameter* getTrackedParameter (size_t index) const noexcept { return trackedParameters[index]; }

    /** Runs inside every arrival, after the sound is written and before the id and
        baseline are, under the same hold: lets a test start a host save right there.
        Empty in the product; set it while no slot operation runs. */
    void setArrivalProbe (std::function<void()> probe) { arrivalProbe = std::move (probe); }

private:
    Slot& slotOf (SlotId slot) noexcept { return slots[(size_t) indexOf (slot)]; }
    const Slot& slotOf (SlotId slot) const noexcept { return slots[(size_t) indexOf (slot)]; }

    /** Recomputes a slot's edited mask from the live parameters; true when its edited
        flag changed. Does nothing for a slot without a baseline. */
    bool recomputeEditedMask (SlotId slot);
    /** captureBaseline without the lock and the notification, for operations that hold
        the one and send the other once for the whole. */
    void storeBaseline (SlotId slot);
    void seedEmptySnapshots();

    /** applySnapshot without the lock and the notification. */
    bool replaceLiveState (const juce::MemoryBlock& snapshot);
    /** Checks, normalises and stores a snapshot; the active slot's goes live first. False,
        and nothing changed, when it is not a snapshot. The caller holds the lock and
        sends the notification. */
    bool storeSnapshot (SlotId slot, const juce::MemoryBlock& snapshot);
    /** The arrival shared by paste, reset and copy; the caller holds the lock. */
    bool arrive (SlotId slot, const juce::MemoryBlock& snapshot, const SlotMetadata& metadata);

    juce::AudioProcessorValueTreeState& parameters;
    const std::array<juce::String, numTrackedParameters> trackedParameterIds;
    std::array<juce::RangedAudioParameter*, numTrackedParameters> trackedParameters {};
    std::function<void()> wakeMessageThread;
    std::function<void()> arrivalProbe;

    juce::CriticalSection operationLock;
    mutable juce::SpinLock namesLock;
    mutable juce::SpinLock snapshotsLock;

    std::array<Slot, 2> slots;
    std::atomic<bool> slotAActive { true };
    bool initialised = false;

    std::atomic<int> stateLoading { 0 };
    std::atomic<int> dirtyTrackingMuted { 0 };
    std::atomic<bool> dirtyRecomputeRequested { false };
    std::atomic<bool> stateChanged { false };
    std::atomic<juce::uint32> captureGuardUntilMs { 0 };

    JUCE_DECLARE_NON_COPYABLE (Slots)
};

} // namespace korva::state
