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

KorvaAudioProcessor::SlotId KorvaAudioProcessor::getActiveSlot() const noexcept { return slots.getActiveSlot(); }

bool KorvaAudioProcessor::isSlotAActive() const noexcept { return getActiveSlot() == SlotId::A; }

std::array<juce::String, 2> KorvaAudioProcessor::getSlotPresetIds() const { return slots.getPresetIds(); }

bool KorvaAudioProcessor::isSlotEdited (SlotId slot) const noexcept { return slots.isEdited (slot); }

bool KorvaAudioProcessor::slotHasBaseline (SlotId slot) const noexcept { return slots.hasBaseline (slot); }

std::array<float, KorvaAudioProcessor::numTrackedParameters> KorvaAudioProcessor::getSlotBaseline (SlotId slot) const noexcept
{
    return slots.getBaseline (slot);
}

void KorvaAudioProcessor::switchToSlot (SlotId slot) { slots.switchTo (slot); }

bool KorvaAudioProcessor::copySlot (SlotId from, SlotId to) { return slots.copy (from, to); }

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
