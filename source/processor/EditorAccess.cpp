#include "processor/PluginProcessor.h"

// The editor's narrow view of the processor (see the block in PluginProcessor.h).

juce::AudioProcessorValueTreeState& KorvaAudioProcessor::getParameterTree() noexcept { return parameters; }

const juce::AudioProcessorValueTreeState& KorvaAudioProcessor::getParameterTree() const noexcept
{
    return parameters;
}

const std::array<juce::String, KorvaAudioProcessor::numTrackedParameters>&
    KorvaAudioProcessor::getTrackedParameterIds() const noexcept
{
    return trackedParameterIds;
}

PresetManager* KorvaAudioProcessor::getPresetManager() const noexcept { return presetManager.get(); }

KorvaAudioProcessor::SlotId KorvaAudioProcessor::getActiveSlot() const noexcept
{
    return isSlotAActive() ? SlotId::A : SlotId::B;
}

bool KorvaAudioProcessor::isSlotAActive() const noexcept { return isStateA.load (std::memory_order_relaxed); }

std::array<juce::String, 2> KorvaAudioProcessor::getSlotPresetIds() const
{
    const juce::SpinLock::ScopedLockType lock (slotNamesLock);
    return { slotPresetA, slotPresetB };
}

bool KorvaAudioProcessor::isSlotEdited (int slot) const noexcept
{
    return (slot > 0 ? slotDirtyB : slotDirtyA).load (std::memory_order_relaxed);
}

bool KorvaAudioProcessor::slotHasBaseline (int slot) const noexcept
{
    return (slot > 0 ? slotHasBaselineB : slotHasBaselineA).load (std::memory_order_relaxed);
}

std::array<float, KorvaAudioProcessor::numTrackedParameters> KorvaAudioProcessor::getSlotBaseline (int slot) const noexcept
{
    const auto& source = slot > 0 ? slotBaselineB : slotBaselineA;
    std::array<float, numTrackedParameters> values {};

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = source[i].load (std::memory_order_relaxed);

    return values;
}

void KorvaAudioProcessor::switchToSlot (SlotId slot)
{
    if (slot == SlotId::A)
        switchToSlotA();
    else
        switchToSlotB();
}

bool KorvaAudioProcessor::copySlot (SlotId from, SlotId to) { return copySlot (slotIndex (from), slotIndex (to)); }

std::atomic<int>& KorvaAudioProcessor::getUiShortcutsSwitch() noexcept { return uiShortcutsEnabled; }

int KorvaAudioProcessor::getUiShortcutsFlags() const noexcept { return uiShortcutsEnabled.load(); }

void KorvaAudioProcessor::setUiShortcutsFlags (int flags) noexcept { uiShortcutsEnabled.store (flags); }

bool KorvaAudioProcessor::areUiShortcutsOn() const noexcept { return (getUiShortcutsFlags() & 1) != 0; }

float KorvaAudioProcessor::getBiteDriveFactor() const noexcept { return padeDriveFactor.load (std::memory_order_relaxed); }

void KorvaAudioProcessor::setBiteDriveFactor (float value) noexcept
{
    padeDriveFactor.store (value, std::memory_order_relaxed);
}

float KorvaAudioProcessor::getDriveCurveTop() const noexcept { return driveCurveTop.load (std::memory_order_relaxed); }

void KorvaAudioProcessor::setDriveCurveTop (float value) noexcept { driveCurveTop.store (value, std::memory_order_relaxed); }

void KorvaAudioProcessor::resetTuningValues() noexcept
{
    setBiteDriveFactor (2.5f);
    setDriveCurveTop (7.5f);
}

bool KorvaAudioProcessor::isTransportPlaying() const noexcept { return transportPlaying.load (std::memory_order_relaxed); }

float KorvaAudioProcessor::getInputMeterLevel() const noexcept { return engine.meters().inputMeterLevel.load (std::memory_order_relaxed); }

float KorvaAudioProcessor::getOutputMeterLevel() const noexcept { return engine.meters().outputMeterLevel.load (std::memory_order_relaxed); }
