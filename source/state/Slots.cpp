/*
 * Keeps two parameter states side by side, makes either one the live AudioProcessorValueTreeState
 * and tracks whether the live values differ from a slot's baseline. Whole-slot operations hold the
 * re-entrant operation lock, carry the sound as binary XML, make the active slot's sound live
 * first and then write what belongs to it. parameterChanged takes none of these locks: it compares
 * with the baseline when nothing is being replaced, and requests a recompute either way.
 * serviceOnMessageThread later runs that recompute. The operation lock comes before the two spin
 * locks, which are not nested and cover short copies.
 */
#include "state/Slots.h"
#include "state/PresetIds.h"
#include "state/SlotSnapshot.h"

#include <cmath>

namespace
{
namespace ids = korva::params;

using korva::state::fallbackPresetId;

/** How long dirty tracking defers to a baseline capture that is being written. */
constexpr juce::uint32 captureGuardMs = 200;

// The clamp keeps a parameter that reports slightly outside 0..1 from reaching the range
// conversion, or a stored baseline, with an out-of-range value.
float currentNormalisedValue (const juce::RangedAudioParameter& parameter)
{
    return juce::jlimit (0.0f, 1.0f, parameter.getValue());
}

/** Nearest integer, ties to even (the default rounding mode). */
double nearestInteger (double x) { return std::nearbyint (x); }

} // namespace

//==============================================================================
namespace korva::state
{
// The signed difference keeps the test right when the 32-bit millisecond counter wraps. With a
// deadline of 100 and a clock of 4294967280 (16 ms before the wrap), the difference is 116, so the
// guard is active. At the deadline itself the difference is 0 and the guard has ended.
bool isCaptureGuardActive (juce::uint32 guardUntilMs, juce::uint32 nowMs) noexcept
{
    return guardUntilMs != 0 && (juce::int32) (guardUntilMs - nowMs) > 0;
}

// Maps a real (not normalised) value to the step used for comparison, so two values in one step
// count as equal. Filter cutoffs and the listed parameters use whole numbers, the rest hundredths:
// 0.496 and 0.504 both give 0.5, while 0.506 gives 0.51.
double quantiseForDisplay (const juce::String& id, double x)
{
    // The limit tests round halves away from zero, whereas the returned value rounds halves to
    // even: 2.5 is tested as 3 but returned as 2.
    const auto roundedAwayFromZero = std::round ((float) x);

    // Every value that rounds below the lowest cutoff collapses to -1, so such values compare
    // equal to each other and differ from any cutoff in range. The low-pass does the same above
    // its highest cutoff.
    if (id == ids::hpfHz)
        return roundedAwayFromZero < korva::params::cutFilterLowestHz ? -1.0 : nearestInteger (x);

    if (id == ids::lpfHz)
        return roundedAwayFromZero > korva::params::cutFilterHighestHz ? -1.0 : nearestInteger (x);

    if (id == ids::globalMix || id == ids::limiterButton || id == ids::filterButton || id == ids::wetPolarity
        || id == ids::channelMode || id == ids::korvaMode)
        return nearestInteger (x);

    return nearestInteger (100.0 * x) / 100.0;
}

// Takes normalised values and compares them after conversion to the parameter's own range and
// display step, so a tiny host or automation rounding difference does not count as an edit. An
// unknown id has no range, so its raw values are compared with a small tolerance.
bool parameterValuesEquivalent (const juce::AudioProcessorValueTreeState& parameters, const juce::String& id,
                                float a, float b)
{
    auto* parameter = parameters.getParameter (id);

    if (parameter == nullptr)
        return std::abs ((double) a - (double) b) <= 0.000001; // a float difference may round onto the limit

    const auto& range = parameter->getNormalisableRange();
    return quantiseForDisplay (id, range.convertFrom0to1 (a)) == quantiseForDisplay (id, range.convertFrom0to1 (b));
}

// Writes in place: a ValueTree is a handle to shared data, so callers pass a copy of the live
// state, not the state itself. PARAM nodes whose id matches no parameter keep their value.
void resetParamValuesToDefaults (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : tree)
    {
        // PARAM nodes hold real values while getDefaultValue is normalised, hence the conversion.
        // No undo manager is passed, so the change leaves no undo step.
        if (child.hasType ("PARAM"))
            if (auto* parameter = parameters.getParameter (child.getProperty ("id").toString()))
                child.setProperty ("value", (double) parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);

        resetParamValuesToDefaults (child, parameters);
    }
}
} // namespace korva::state

//==============================================================================
namespace korva::state
{
namespace
{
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
juce::ValueTree snapshotTreeFrom (const juce::MemoryBlock& blob)
{
    // The size is checked before parsing, so an oversized block costs no parsing work.
    if (blob.getSize() < 1 || blob.getSize() > maxSlotSnapshotBytes)
        return {};

    const auto xml = readBinaryXmlSafely (blob.getData(), blob.getSize());
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

} // namespace

Slots::Slots (juce::AudioProcessorValueTreeState& parametersToUse,
              const std::array<juce::String, numTrackedParameters>& trackedIds,
              std::function<void()> wake)
    : parameters (parametersToUse), trackedParameterIds (trackedIds), wakeMessageThread (std::move (wake))
{
    // The pointers are looked up once, so later code reaches a parameter by index. An id without a
    // parameter leaves a null entry, which keeps the positions aligned with ids, baseline values
    // and mask bits; each loop over the array has to allow for it.
    for (size_t i = 0; i < trackedParameterIds.size(); ++i)
        trackedParameters[i] = parameters.getParameter (trackedParameterIds[i]);
}

SlotId Slots::getActiveSlot() const noexcept
{
    return slotAActive.load() ? SlotId::A : SlotId::B;
}

void Slots::notifyStateChanged() noexcept
{
    // The flag goes up before the wake-up, because a wake-up served first would find nothing to
    // report.
    stateChanged.store (true, std::memory_order_relaxed);

    if (wakeMessageThread != nullptr)
        wakeMessageThread();
}

//==============================================================================
void Slots::captureLiveSnapshot (juce::MemoryBlock& out) const
{
    // An empty block is how failure is reported, so the old content has to go before anything can
    // return early.
    out.reset();

    // copyState returns a separate copy, so the property set and the state stripped below do not
    // touch the live tree.
    auto tree = parameters.copyState();
    tree.setProperty ("filterOffSentinelsVersion", 1, nullptr);
    stripSnapshotOnlyState (tree);

    if (! tree.isValid())
        return;

    if (auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, out);
}

bool Slots::isValidSnapshot (const void* data, size_t size) const
{
    const auto check = [&]() -> bool
    {
        if (data == nullptr || size < 1 || size > maxSlotSnapshotBytes)
            return false;

        const auto xml = readBinaryXmlSafely (data, size);

        if (xml == nullptr)
            return false;

        const auto tree = juce::ValueTree::fromXml (*xml);
        return tree.isValid() && tree.getType() == juce::Identifier (parameterStateType);
    };

    // The result stays false if parsing throws, so an exception reads as an invalid snapshot.
    bool result = false;
    runWithoutExceptions ([&]
                          { result = check(); });
    return result;
}

// The notification goes out on failure too; callers that must report once for a whole operation
// use replaceLiveState instead.
bool Slots::applySnapshot (const juce::MemoryBlock& snapshot)
{
    const juce::ScopedLock lock (operationLock);
    const bool applied = replaceLiveState (snapshot);
    notifyStateChanged();
    return applied;
}

bool Slots::replaceLiveState (const juce::MemoryBlock& snapshot)
{
    // Counts, not flags: a load that overlaps another must not end the other's mute.
    // Lowered again on every way out, an exception included.
    const CountedScope loading (stateLoading), muted (dirtyTrackingMuted);

    auto tree = snapshotTreeFrom (snapshot);

    if (! tree.isValid() || tree.getType() != juce::Identifier (parameterStateType))
        return false;

    // Copied before the replacement, since the live bypass node is taken from it below.
    const auto current = parameters.copyState();

    migrateLegacyFilterBoundaryValues (tree);
    stripSnapshotOnlyState (tree);
    // The snapshot's own bypass node has to go first, or the tree would end up with two nodes for
    // the same id once the live one is appended.
    removeParamById (tree, ids::bypassOn);

    // The bypass is not part of a slot: it keeps its live value.
    for (const auto& child : current)
    {
        if (child.hasType ("PARAM") && child.getProperty ("id").toString() == ids::bypassOn)
        {
            tree.appendChild (child.createCopy(), nullptr);
            break;
        }
    }

    parameters.replaceState (tree);
    return true;
}

bool Slots::getSnapshot (SlotId slot, juce::MemoryBlock& out)
{
    const juce::ScopedLock lock (operationLock);

    // The active slot's stored bytes may be older than the live parameters, so they are bypassed
    // here and also left as they are.
    if (slot == getActiveSlot())
    {
        captureLiveSnapshot (out);
        return ! out.isEmpty() && isValidSnapshot (out.getData(), out.getSize());
    }

    {
        const juce::SpinLock::ScopedLockType snapshots (snapshotsLock);
        copyBlock (out, slotOf (slot).storedSnapshot);
    }

    // Parsing happens on the local copy after the spin lock is released, so other threads do not
    // spin through an XML parse.
    return isValidSnapshot (out.getData(), out.getSize());
}

juce::MemoryBlock Slots::getStoredSnapshot (SlotId slot) const
{
    juce::MemoryBlock copy;
    const juce::SpinLock::ScopedLockType snapshots (snapshotsLock);
    copyBlock (copy, slotOf (slot).storedSnapshot);
    return copy;
}

void Slots::setStoredSnapshotUnchecked (SlotId slot, const juce::MemoryBlock& bytes)
{
    const juce::SpinLock::ScopedLockType snapshots (snapshotsLock);
    copyBlock (slotOf (slot).storedSnapshot, bytes);
}

// Everything that can reject the snapshot runs before the first write. The normalised bytes, not
// the incoming ones, both go live and get stored, so the slot's stored and live content come from
// the same data.
bool Slots::storeSnapshot (SlotId slot, const juce::MemoryBlock& snapshot)
{
    if (! isValidSnapshot (snapshot.getData(), snapshot.getSize()))
        return false;

    const auto xml = readBinaryXmlSafely (snapshot.getData(), snapshot.getSize());
    auto tree = normaliseSnapshotTree (xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree(), parameters);

    if (! tree.isValid())
        return false;

    stripSnapshotOnlyState (tree);

    juce::MemoryBlock normalised;
    if (auto normalisedXml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*normalisedXml, normalised);

    if (normalised.isEmpty())
        return false;

    // Live first: should it fail, the slot keeps what it had.
    if (slot == getActiveSlot() && ! replaceLiveState (normalised))
        return false;

    const juce::SpinLock::ScopedLockType snapshots (snapshotsLock);
    copyBlock (slotOf (slot).storedSnapshot, normalised);
    return true;
}

// The sound is stored first, and the id, baseline and flags follow under the caller's hold of the
// operation lock. Listeners are notified once at the end.
bool Slots::arrive (SlotId slotId, const juce::MemoryBlock& snapshot, const SlotMetadata& metadata)
{
    // A pasted snapshot is outside input: no exception may leave.
    bool arrived = false;
    runWithoutExceptions ([&]
                          {
        if (! storeSnapshot (slotId, snapshot))
            return;

        // Set as soon as the sound is in place, so an exception from a later step still leads to a
        // notification and a true result.
        arrived = true;

        if (arrivalProbe != nullptr)
            arrivalProbe();

        setPresetId (slotId, metadata.presetId);

        auto& slot = slotOf (slotId);

        // The metadata vector may be shorter than the tracked list: with two values, index 2
        // onwards becomes 0. Extra values are ignored.
        for (size_t i = 0; i < (size_t) numTrackedParameters; ++i)
            slot.baseline[i].store (i < metadata.baseline.size() ? juce::jlimit (0.0f, 1.0f, metadata.baseline[i]) : 0.0f);

        slot.hasBaseline.store (metadata.hasBaseline);
        // Edited means different from a baseline, so the flag is dropped when none came along:
        // edited true with hasBaseline false stores false.
        slot.edited.store (metadata.edited && metadata.hasBaseline); });

    if (arrived)
        notifyStateChanged();

    return arrived;
}

bool Slots::paste (SlotId slot, const juce::MemoryBlock& snapshot, const SlotMetadata& metadata)
{
    const juce::ScopedLock lock (operationLock);
    return arrive (slot, snapshot, metadata);
}

bool Slots::resetToDefaults (SlotId slot)
{
    const juce::ScopedLock lock (operationLock);

    juce::MemoryBlock defaults;
    SlotMetadata metadata { fallbackPresetId, false, true, {} };

    const bool made = runWithoutExceptions ([&]
                                            {
        auto tree = parameters.copyState();
        resetParamValuesToDefaults (tree, parameters);
        stripSnapshotOnlyState (tree);

        if (tree.isValid())
            if (auto xml = tree.createXml())
                juce::AudioProcessor::copyXmlToBinary (*xml, defaults);

        // A null parameter still adds a 0, because arrive matches baseline values to parameters by
        // position.
        for (const auto* parameter : trackedParameters)
            metadata.baseline.push_back (parameter != nullptr ? juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue()) : 0.0f); });

    return made && ! defaults.isEmpty() && arrive (slot, defaults, metadata);
}

//==============================================================================
bool Slots::recomputeEditedMask (SlotId slotId)
{
    auto& slot = slotOf (slotId);

    if (! slot.hasBaseline.load())
        return false;

    int mask = 0;

    for (size_t i = 0; i < (size_t) numTrackedParameters; ++i)
    {
        if (auto* parameter = trackedParameters[i])
        {
            const auto v = currentNormalisedValue (*parameter);

            // Bit i stands for tracked parameter i: if parameters 0 and 2 differ, the mask is 1 |
            // 4 = 5.
            if (! parameterValuesEquivalent (parameters, trackedParameterIds[i], v, slot.baseline[i].load()))
                mask |= 1 << i;
        }
    }

    slot.editedMask.store (mask);
    // exchange returns the old flag, so this is true on a transition. From not edited with mask 5
    // it compares false with true and reports a change; going from mask 5 to mask 1 reports none.
    return slot.edited.exchange (mask != 0) != (mask != 0);
}

void Slots::captureBaseline (SlotId slotId)
{
    // A host thread restoring the state writes the same baselines.
    const juce::ScopedLock lock (operationLock);

    storeBaseline (slotId);
    notifyStateChanged();
}

void Slots::storeBaseline (SlotId slotId)
{
    // Raise the guard first: changes arriving on other threads while the baseline is
    // half-written ask for a full recompute instead of comparing against it.
    const auto now = juce::Time::getMillisecondCounter();
    // The unsigned sum may wrap to exactly 0: a clock of 4294967096 plus 200 does so, and the
    // deadline then becomes 1.
    auto until = now + captureGuardMs;
    if (until == 0)
        until = 1; // 0 means "no capture running"

    // A deadline that is already as late or later is left alone. A failed exchange reloads
    // current, so the loop tests again against the newest value.
    for (auto current = captureGuardUntilMs.load(); current < until;)
        if (captureGuardUntilMs.compare_exchange_weak (current, until))
            break;

    auto& slot = slotOf (slotId);

    for (size_t i = 0; i < (size_t) numTrackedParameters; ++i)
        slot.baseline[i].store (trackedParameters[i] != nullptr ? currentNormalisedValue (*trackedParameters[i]) : 0.0f);

    slot.hasBaseline.store (true);
    slot.editedMask.store (0);
    slot.edited.store (false);

    // The release store pairs with the acquire load in parameterChanged: a thread that reads this
    // 0 also sees the complete baseline and flags written above.
    captureGuardUntilMs.store (0, std::memory_order_release);
}

void Slots::setPresetId (SlotId slot, const juce::String& presetId)
{
    // Worked out before the lock is taken, so the spin lock covers just the assignment.
    const auto id = storablePresetId (presetId);

    const juce::SpinLock::ScopedLockType lock (namesLock);
    slotOf (slot).presetId = id;
}

juce::String Slots::getPresetId (SlotId slot) const
{
    const juce::SpinLock::ScopedLockType lock (namesLock);
    return slotOf (slot).presetId;
}

std::array<juce::String, 2> Slots::getPresetIds() const
{
    const juce::SpinLock::ScopedLockType lock (namesLock);
    // recordsForSave reads this array through indexOf, so the order here has to match the one
    // indexOf gives.
    return { slotOf (SlotId::A).presetId, slotOf (SlotId::B).presetId };
}

bool Slots::isEdited (SlotId slot) const noexcept { return slotOf (slot).edited.load (std::memory_order_relaxed); }

int Slots::getEditedMask (SlotId slot) const noexcept { return slotOf (slot).editedMask.load (std::memory_order_relaxed); }

bool Slots::hasBaseline (SlotId slot) const noexcept { return slotOf (slot).hasBaseline.load (std::memory_order_relaxed); }

std::array<float, numTrackedParameters> Slots::getBaseline (SlotId slot) const noexcept
{
    std::array<float, numTrackedParameters> values {};

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = slotOf (slot).baseline[i].load (std::memory_order_relaxed);

    return values;
}

bool Slots::copy (SlotId from, SlotId to)
{
    const juce::ScopedLock lock (operationLock);

    if (from == to)
        return true;

    // getSnapshot gives the live sound when the source is the active slot, so unsaved changes are
    // copied too. The metadata is gathered under the same hold of the operation lock.
    juce::MemoryBlock snapshot;
    if (! getSnapshot (from, snapshot))
        return false;

    const auto& source = slotOf (from);
    const auto baseline = getBaseline (from);

    return arrive (to, snapshot, { getPresetId (from), source.edited.load(), source.hasBaseline.load(), { baseline.begin(), baseline.end() } });
}

void Slots::switchTo (SlotId target)
{
    const juce::ScopedLock lock (operationLock);

    const auto current = getActiveSlot();

    if (target == current)
        return;

    // Before the first prepareToPlay (and without a restored host state) nothing has
    // been stored yet; seed the slots from the live state as the first prepare would.
    bool targetEmpty = false;
    {
        const juce::SpinLock::ScopedLockType snapshots (snapshotsLock);
        targetEmpty = slotOf (target).storedSnapshot.isEmpty();
    }

    // Both empty slots are seeded here, so the target starts as a copy of the current sound and
    // the switch is not heard as a change.
    if (targetEmpty)
        seedEmptySnapshots();

    // The live state is the current slot's content: keep it as that slot's snapshot.
    juce::MemoryBlock live;
    captureLiveSnapshot (live);

    juce::MemoryBlock targetSnapshot;
    {
        const juce::SpinLock::ScopedLockType snapshots (snapshotsLock);
        copyBlock (slotOf (current).storedSnapshot, live);
        copyBlock (targetSnapshot, slotOf (target).storedSnapshot);
    }

    // The active flag flips after the target's sound is live. If that fails, the current slot
    // stays active, with its stored snapshot already refreshed.
    if (! applySnapshot (targetSnapshot))
        return;

    slotAActive.store (target == SlotId::A);

    // A slot that has had no baseline yet takes the values that just went live, and so starts out
    // unedited.
    if (! slotOf (target).hasBaseline.load())
        captureBaseline (target);

    if (recomputeEditedMask (target))
        notifyStateChanged();

    captureGuardUntilMs.store (0);
    notifyStateChanged();
}

//==============================================================================
void Slots::parameterChanged (const juce::String& parameterId)
{
    // Runs on whatever thread set the parameter, the audio thread included: atomics only.
    const bool deferToRecompute = dirtyTrackingMuted.load() > 0 || stateLoading.load() > 0
                                  || isCaptureGuardActive (captureGuardUntilMs.load (std::memory_order_acquire),
                                                           juce::Time::getMillisecondCounter());

    if (! deferToRecompute)
    {
        const auto found = std::find (trackedParameterIds.cbegin(), trackedParameterIds.cend(), parameterId);
        const auto index = (size_t) std::distance (trackedParameterIds.cbegin(), found);

        // For an id that is not tracked, index equals the array size, so the search result must be
        // tested before the array is read.
        if (found != trackedParameterIds.cend() && trackedParameters[index] != nullptr)
        {
            auto& slot = slotOf (getActiveSlot());

            if (slot.hasBaseline.load())
            {
                const auto v = currentNormalisedValue (*trackedParameters[index]);
                const int bit = 1 << index;
                bool nowEdited = true;

                // fetch_and returns the mask as it was, so the bit is cleared again to get the new
                // one. With mask 5 and index 2, 5 & ~4 = 1 and the slot stays edited; with mask 4
                // the result is 0 and it no longer is.
                if (parameterValuesEquivalent (parameters, parameterId, v, slot.baseline[index].load()))
                    nowEdited = (slot.editedMask.fetch_and (~bit) & ~bit) != 0;
                else
                    slot.editedMask.fetch_or (bit);

                if (slot.edited.exchange (nowEdited) != nowEdited)
                    stateChanged.store (true, std::memory_order_relaxed);
            }
        }
    }

    // Requested even after a direct comparison: a slot operation may have run alongside it, and
    // when the comparison was deferred this is its sole trace. The wake-up below also covers
    // stateChanged. It can run on the audio thread, so the callback must not block.
    dirtyRecomputeRequested.store (true, std::memory_order_relaxed);

    if (wakeMessageThread != nullptr)
        wakeMessageThread();
}

bool Slots::serviceOnMessageThread()
{
    // While a host thread restores the state or a slot operation runs elsewhere, the
    // active slot and its baseline may be half-replaced: a recompute now could write one
    // slot's live values into the other slot's mask. Leave both requests pending and look
    // again on the next wake-up instead of blocking the message thread.
    const juce::ScopedTryLock lock (operationLock);

    if (! lock.isLocked())
    {
        if (wakeMessageThread != nullptr)
            wakeMessageThread();

        return false;
    }

    // The request is cleared before the recompute reads the parameters, so a change that arrives
    // meanwhile raises it again and is picked up on the next pass.
    if (dirtyRecomputeRequested.exchange (false) && recomputeEditedMask (getActiveSlot()))
        notifyStateChanged();

    return stateChanged.exchange (false);
}

bool Slots::loadPreset (const juce::ValueTree& preset, const juce::String& presetId)
{
    // A preset file is outside input: no exception may leave.
    const auto load = [&]() -> bool
    {
        const juce::ScopedLock lock (operationLock);

        if (! preset.isValid() || preset.getType() != juce::Identifier (parameterStateType))
            return false;

        // Loading a preset never changes the bypass: the file's value gives way to the
        // live one.
        auto* bypass = parameters.getParameter (ids::bypassOn);
        // Read before the replacement and reduced to 0 or 1, so it can be written back afterwards
        // as a clean on or off value.
        const auto bypassBefore = (bypass != nullptr && bypass->getValue() > 0.5f) ? 1.0f : 0.0f;

        {
            // Counts, not flags, lowered again on every way out (see applySnapshot).
            const CountedScope loading (stateLoading), muted (dirtyTrackingMuted);

            // Merging the bypass into the caller's tree would alter the preset itself, since
            // ValueTree handles share their data.
            auto tree = preset.createCopy();

            if (bypass != nullptr)
                mergeParamNode (tree, ids::bypassOn, bypass->convertFrom0to1 (bypass->getValue()));

            parameters.replaceState (tree);
        }

        // The host is notified just when the value really moved, which avoids a needless
        // automation event.
        if (bypass != nullptr && bypass->getValue() != bypassBefore)
            bypass->setValueNotifyingHost (bypassBefore);

        if (arrivalProbe != nullptr)
            arrivalProbe();

        // A loaded preset always lands in the slot that is active now.
        const auto slot = getActiveSlot();
        // The baseline is read from the live parameters, so it has to follow the replacement. The
        // slot's stored snapshot is left alone; a later switch or host save refreshes it.
        setPresetId (slot, presetId);
        storeBaseline (slot);
        return true;
    };

    bool loaded = false;
    runWithoutExceptions ([&]
                          { loaded = load(); });

    if (loaded)
        notifyStateChanged();

    return loaded;
}

juce::ValueTree Slots::copyStateForPreset() const
{
    const juce::ScopedLock lock (operationLock);
    return parameters.copyState();
}

// Callers hold the operation lock, which keeps other slot operations out between the two short
// spin lock holds. The live state is serialised between them, as that takes too long for a spin
// lock.
void Slots::seedEmptySnapshots()
{
    bool emptyA = false, emptyB = false;
    {
        const juce::SpinLock::ScopedLockType snapshots (snapshotsLock);
        emptyA = slotOf (SlotId::A).storedSnapshot.isEmpty();
        emptyB = slotOf (SlotId::B).storedSnapshot.isEmpty();
    }

    if (! emptyA && ! emptyB)
        return;

    juce::MemoryBlock live;
    captureLiveSnapshot (live);

    const juce::SpinLock::ScopedLockType snapshots (snapshotsLock);
    if (emptyA) copyBlock (slotOf (SlotId::A).storedSnapshot, live);
    if (emptyB) copyBlock (slotOf (SlotId::B).storedSnapshot, live);
}

void Slots::initialiseOnce()
{
    const juce::ScopedLock lock (operationLock);

    // Seeding fills just the empty slots, so snapshots restored from a host state before the first
    // prepare survive it.
    if (initialised)
        return;

    seedEmptySnapshots();
    initialised = true;
}

bool Slots::isInitialised() const
{
    const juce::ScopedLock lock (operationLock);
    return initialised;
}

//==============================================================================
std::array<SlotRecord, 2> Slots::recordsForSave()
{
    const juce::ScopedLock lock (operationLock);

    juce::MemoryBlock live;
    captureLiveSnapshot (live);

    std::array<SlotRecord, 2> records;
    {
        const juce::SpinLock::ScopedLockType snapshots (snapshotsLock);
        // The refresh and both copies share one hold, so the two records are taken from the same
        // moment.
        copyBlock (slotOf (getActiveSlot()).storedSnapshot, live);

        for (const auto id : bothSlots)
            copyBlock (records[(size_t) indexOf (id)].snapshot, slotOf (id).storedSnapshot);
    }

    const auto presetIds = getPresetIds();

    for (const auto id : bothSlots)
    {
        auto& record = records[(size_t) indexOf (id)];
        record.presetId = presetIds[(size_t) indexOf (id)];
        record.edited = isEdited (id);
        record.hasBaseline = hasBaseline (id);
        record.baseline = getBaseline (id);
        record.editedMask = getEditedMask (id);
        record.valid = true;
    }

    return records;
}

bool Slots::restore (const std::array<SlotRecord, 2>& records, SlotId active)
{
    const juce::ScopedLock lock (operationLock);

    // This comes first because it is the step that can fail; until it succeeds, ids, baselines,
    // stored snapshots and the active slot are untouched.
    if (! applySnapshot (records[(size_t) indexOf (active)].snapshot))
        return false;

    {
        const juce::SpinLock::ScopedLockType names (namesLock);
        for (const auto id : bothSlots)
            slotOf (id).presetId = storablePresetId (records[(size_t) indexOf (id)].presetId);
    }

    for (const auto id : bothSlots)
    {
        auto& slot = slotOf (id);
        const auto& record = records[(size_t) indexOf (id)];

        for (size_t p = 0; p < slot.baseline.size(); ++p)
            slot.baseline[p].store (record.baseline[p]);

        slot.hasBaseline.store (record.hasBaseline);
        slot.editedMask.store (record.editedMask);
        slot.edited.store (record.edited);
    }

    {
        const juce::SpinLock::ScopedLockType snapshots (snapshotsLock);
        for (const auto id : bothSlots)
            copyBlock (slotOf (id).storedSnapshot, records[(size_t) indexOf (id)].snapshot);
    }

    slotAActive.store (active == SlotId::A);

    // The active slot's mask and flag are worked out afresh from the live values if it has a
    // baseline. The other slot keeps the recorded ones, since its sound is not live and cannot be
    // compared here.
    if (recomputeEditedMask (active))
        notifyStateChanged();

    captureGuardUntilMs.store (0);
    return true;
}

} // namespace korva::state
