#include "processor/PluginProcessor.h"
#include "state/PresetIds.h"
#include "state/SlotSnapshot.h"

#include <cmath>

namespace
{
namespace ids = korva::params;

using korva::state::fallbackPresetId;

/** How long dirty tracking defers to a baseline capture that is being written. */
constexpr juce::uint32 captureGuardMs = 200;

/** The fields of one slot, so that every operation can be written once for A and B. */
struct SlotFields
{
    std::array<std::atomic<float>, KorvaAudioProcessor::numTrackedParameters>& baseline;
    std::atomic<bool>& hasBaseline;
    std::atomic<int>& dirtyMask;
    std::atomic<bool>& dirty;
    juce::MemoryBlock& storedBlob;
};

SlotFields fieldsOf (KorvaAudioProcessor& p, int slot)
{
    if (slot > 0)
        return { p.slotBaselineB, p.slotHasBaselineB, p.slotDirtyMaskB, p.slotDirtyB, p.storedBlobB };

    return { p.slotBaselineA, p.slotHasBaselineA, p.slotDirtyMaskA, p.slotDirtyA, p.storedBlobA };
}

int activeSlotOf (const KorvaAudioProcessor& p) { return p.isStateA.load() ? 0 : 1; }

bool isSameSlot (int a, int b) { return (a > 0) == (b > 0); }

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
bool isCaptureGuardActive (juce::uint32 guardUntilMs, juce::uint32 nowMs) noexcept
{
    return guardUntilMs != 0 && (juce::int32) (guardUntilMs - nowMs) > 0;
}

double quantiseForDisplay (const juce::String& id, double x)
{
    const auto roundedAwayFromZero = std::round ((float) x);

    if (id == ids::hpfHz)
        return roundedAwayFromZero < korva::params::cutFilterLowestHz ? -1.0 : nearestInteger (x);

    if (id == ids::lpfHz)
        return roundedAwayFromZero > korva::params::cutFilterHighestHz ? -1.0 : nearestInteger (x);

    if (id == ids::globalMix || id == ids::limiterButton || id == ids::filterButton || id == ids::wetPolarity
        || id == ids::channelMode || id == ids::korvaMode)
        return nearestInteger (x);

    return nearestInteger (100.0 * x) / 100.0;
}

bool parameterValuesEquivalent (const juce::AudioProcessorValueTreeState& parameters, const juce::String& id,
                                float a, float b)
{
    auto* parameter = parameters.getParameter (id);

    if (parameter == nullptr)
        return std::abs ((double) a - (double) b) <= 0.000001; // a float difference may round onto the limit

    const auto& range = parameter->getNormalisableRange();
    return quantiseForDisplay (id, range.convertFrom0to1 (a)) == quantiseForDisplay (id, range.convertFrom0to1 (b));
}

void resetParamValuesToDefaults (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : tree)
    {
        if (child.hasType ("PARAM"))
            if (auto* parameter = parameters.getParameter (child.getProperty ("id").toString()))
                child.setProperty ("value", (double) parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);

        resetParamValuesToDefaults (child, parameters);
    }
}
} // namespace korva::state

//==============================================================================
bool KorvaAudioProcessor::recomputeDirtyMask (int slot)
{
    auto fields = fieldsOf (*this, slot);

    if (! fields.hasBaseline.load())
        return false;

    int mask = 0;

    for (size_t i = 0; i < (size_t) numTrackedParameters; ++i)
    {
        if (auto* parameter = trackedParameters[i])
        {
            const auto v = currentNormalisedValue (*parameter);

            if (! korva::state::parameterValuesEquivalent (parameters, trackedParameterIds[i], v,
                                                           fields.baseline[i].load()))
                mask |= 1 << i;
        }
    }

    fields.dirtyMask.store (mask);
    return fields.dirty.exchange (mask != 0) != (mask != 0);
}

void KorvaAudioProcessor::captureSlotBaseline (int slot)
{
    // A host thread restoring the state writes the same baselines.
    const juce::ScopedLock operationLock (slotOperationLock);

    // Raise the guard first: changes arriving on other threads while the baseline is
    // half-written ask for a full recompute instead of comparing against it.
    const auto now = juce::Time::getMillisecondCounter();
    auto until = now + captureGuardMs;
    if (until == 0)
        until = 1; // 0 means "no capture running"

    for (auto current = captureGuardUntilMs.load(); current < until;)
        if (captureGuardUntilMs.compare_exchange_weak (current, until))
            break;

    auto fields = fieldsOf (*this, slot);

    for (size_t i = 0; i < (size_t) numTrackedParameters; ++i)
        fields.baseline[i].store (trackedParameters[i] != nullptr ? currentNormalisedValue (*trackedParameters[i]) : 0.0f);

    fields.hasBaseline.store (true);
    fields.dirtyMask.store (0);
    fields.dirty.store (false);

    captureGuardUntilMs.store (0, std::memory_order_release);
    stateChanged.store (true, std::memory_order_relaxed);
    rtAsync.trigger();
}

void KorvaAudioProcessor::setSlotPresetName (int slot, const juce::String& presetId)
{
    const auto id = korva::state::storablePresetId (presetId);

    const juce::SpinLock::ScopedLockType lock (slotNamesLock);
    (slot > 0 ? slotPresetB : slotPresetA) = id;
}

juce::String KorvaAudioProcessor::getSlotPresetName (int slot) const
{
    const juce::SpinLock::ScopedLockType lock (slotNamesLock);
    return slot > 0 ? slotPresetB : slotPresetA;
}

void KorvaAudioProcessor::setSlotMetadata (int slot, const juce::String& presetId, bool dirty, bool hasBaseline,
                                           const std::vector<float>& baseline)
{
    const juce::ScopedLock operationLock (slotOperationLock);

    setSlotPresetName (slot, presetId);

    auto fields = fieldsOf (*this, slot);

    for (size_t i = 0; i < (size_t) numTrackedParameters; ++i)
        fields.baseline[i].store (i < baseline.size() ? juce::jlimit (0.0f, 1.0f, baseline[i]) : 0.0f);

    fields.hasBaseline.store (hasBaseline);
    fields.dirty.store (dirty && hasBaseline);

    stateChanged.store (true, std::memory_order_relaxed);
    rtAsync.trigger();
}

bool KorvaAudioProcessor::getSlotBlob (int slot, juce::MemoryBlock& out)
{
    const juce::ScopedLock operationLock (slotOperationLock);

    if (isSameSlot (slot, activeSlotOf (*this)))
    {
        captureCurrentSlotBlob (out);
        return ! out.isEmpty() && isValidSlotBlob (out.getData(), out.getSize());
    }

    {
        const juce::SpinLock::ScopedLockType lock (slotBlobsLock);
        korva::state::copyBlock (out, fieldsOf (*this, slot).storedBlob);
    }

    return isValidSlotBlob (out.getData(), out.getSize());
}

bool KorvaAudioProcessor::setSlotBlob (int slot, const juce::MemoryBlock& blob)
{
    // A pasted snapshot is outside input: no exception may leave.
    const auto store = [&]() -> bool {
        const juce::ScopedLock operationLock (slotOperationLock);

        if (! isValidSlotBlob (blob.getData(), blob.getSize()))
            return false;

        const auto xml = korva::state::readBinaryXmlSafely (blob.getData(), blob.getSize());
        auto tree = korva::state::normaliseSnapshotTree (xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree(),
                                                         parameters);

        if (! tree.isValid())
            return false;

        korva::state::stripSnapshotOnlyState (tree);

        juce::MemoryBlock normalised;
        if (auto normalisedXml = tree.createXml())
            copyXmlToBinary (*normalisedXml, normalised);

        if (normalised.isEmpty())
            return false;

        {
            const juce::SpinLock::ScopedLockType lock (slotBlobsLock);
            korva::state::copyBlock (fieldsOf (*this, slot).storedBlob, normalised);
        }

        if (! isSameSlot (slot, activeSlotOf (*this)))
        {
            stateChanged.store (true, std::memory_order_relaxed);
            rtAsync.trigger();
            return true;
        }

        return applySlotBlob (normalised);
    };

    bool result = false;
    korva::state::runWithoutExceptions ([&] { result = store(); });
    return result;
}

bool KorvaAudioProcessor::copySlot (int from, int to)
{
    const juce::ScopedLock operationLock (slotOperationLock);

    if (isSameSlot (from, to))
        return true;

    juce::MemoryBlock blob;
    if (! getSlotBlob (from, blob))
        return false;

    auto source = fieldsOf (*this, from);

    std::vector<float> baseline;
    for (const auto& value : source.baseline)
        baseline.push_back (value.load());

    const auto presetId = getSlotPresetName (from).trim();
    const bool dirty = source.dirty.load();
    const bool hasBaseline = source.hasBaseline.load();

    const bool ok = setSlotBlob (to, blob);

    if (ok)
        setSlotMetadata (to, presetId.isEmpty() ? fallbackPresetId : presetId, dirty, hasBaseline, baseline);

    return ok;
}

void KorvaAudioProcessor::switchToSlotA() { switchToSlot (0); }
void KorvaAudioProcessor::switchToSlotB() { switchToSlot (1); }

void KorvaAudioProcessor::switchToSlot (int slot)
{
    const juce::ScopedLock operationLock (slotOperationLock);

    const int target = slot > 0 ? 1 : 0;
    const int current = activeSlotOf (*this);

    if (target == current)
        return;

    // Before the first prepareToPlay (and without a restored host state) nothing has
    // been stored yet; seed the slots from the live state as the first prepare would.
    bool targetEmpty = false;
    {
        const juce::SpinLock::ScopedLockType lock (slotBlobsLock);
        targetEmpty = fieldsOf (*this, target).storedBlob.isEmpty();
    }

    if (targetEmpty)
        seedEmptySlotSnapshots();

    // The live state is the current slot's content: keep it as that slot's snapshot.
    juce::MemoryBlock live;
    captureCurrentSlotBlob (live);

    juce::MemoryBlock targetBlob;
    {
        const juce::SpinLock::ScopedLockType lock (slotBlobsLock);
        korva::state::copyBlock (fieldsOf (*this, current).storedBlob, live);
        korva::state::copyBlock (targetBlob, fieldsOf (*this, target).storedBlob);
    }

    if (! applySlotBlob (targetBlob))
        return;

    isStateA.store (target == 0);

    if (! fieldsOf (*this, target).hasBaseline.load())
        captureSlotBaseline (target);

    if (recomputeDirtyMask (target))
    {
        stateChanged.store (true, std::memory_order_relaxed);
        rtAsync.trigger();
    }

    captureGuardUntilMs.store (0);
    stateChanged.store (true, std::memory_order_relaxed);
    rtAsync.trigger();
}

//==============================================================================
void KorvaAudioProcessor::parameterChanged (const juce::String& parameterID, float)
{
    // Runs on whatever thread set the parameter, the audio thread included: atomics only.
    const bool deferToRecompute = dirtyTrackingMuted.load() > 0 || stateLoading.load() > 0
                                  || korva::state::isCaptureGuardActive (captureGuardUntilMs.load (std::memory_order_acquire),
                                                       juce::Time::getMillisecondCounter());

    if (! deferToRecompute)
    {
        const auto found = std::find (trackedParameterIds.cbegin(), trackedParameterIds.cend(), parameterID);
        const auto index = (size_t) std::distance (trackedParameterIds.cbegin(), found);

        if (found != trackedParameterIds.cend() && trackedParameters[index] != nullptr)
        {
            auto fields = fieldsOf (*this, activeSlotOf (*this));

            if (fields.hasBaseline.load())
            {
                const auto v = currentNormalisedValue (*trackedParameters[index]);
                const int bit = 1 << index;
                bool nowDirty = true;

                if (korva::state::parameterValuesEquivalent (parameters, parameterID, v, fields.baseline[index].load()))
                    nowDirty = (fields.dirtyMask.fetch_and (~bit) & ~bit) != 0;
                else
                    fields.dirtyMask.fetch_or (bit);

                if (fields.dirty.exchange (nowDirty) != nowDirty)
                    stateChanged.store (true, std::memory_order_relaxed);
            }
        }
    }

    dirtyRecomputeRequested.store (true, std::memory_order_relaxed);
    rtAsync.trigger();
}

void KorvaAudioProcessor::handleAsyncUpdate()
{
    // While a host thread restores the state or a slot operation runs elsewhere, the
    // active slot and its baseline may be half-replaced: a recompute now could write one
    // slot's live values into the other slot's mask. Leave both requests pending and look
    // again on the next poller tick instead of blocking the message thread.
    const juce::ScopedTryLock operationLock (slotOperationLock);

    if (! operationLock.isLocked())
    {
        rtAsync.trigger();
        return;
    }

    if (dirtyRecomputeRequested.exchange (false) && recomputeDirtyMask (activeSlotOf (*this)))
    {
        stateChanged.store (true, std::memory_order_relaxed);
        rtAsync.trigger();
    }

    if (stateChanged.exchange (false))
        sendChangeMessage();
}

//==============================================================================
void KorvaAudioProcessor::onPresetLoaded (const juce::String& presetId)
{
    const juce::ScopedLock operationLock (slotOperationLock);

    // A loaded preset always lands in the slot that is active now.
    const int slot = activeSlotOf (*this);
    setSlotPresetName (slot, presetId);
    captureSlotBaseline (slot);
    stateChanged.store (true, std::memory_order_relaxed);
    rtAsync.trigger();
}

void KorvaAudioProcessor::seedEmptySlotSnapshots()
{
    bool emptyA = false, emptyB = false;
    {
        const juce::SpinLock::ScopedLockType lock (slotBlobsLock);
        emptyA = storedBlobA.isEmpty();
        emptyB = storedBlobB.isEmpty();
    }

    if (! emptyA && ! emptyB)
        return;

    juce::MemoryBlock live;
    captureCurrentSlotBlob (live);

    const juce::SpinLock::ScopedLockType lock (slotBlobsLock);
    if (emptyA) korva::state::copyBlock (storedBlobA, live);
    if (emptyB) korva::state::copyBlock (storedBlobB, live);
}

void KorvaAudioProcessor::fillEmptySlotSnapshots()
{
    const juce::ScopedLock operationLock (slotOperationLock);

    if (slotsInitialised)
        return;

    seedEmptySlotSnapshots();
    slotsInitialised = true;
}
