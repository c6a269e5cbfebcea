/*
 * Passes the editor's reads and writes on to state that the processor holds: the parameter tree,
 * the presets, the slots, the tuning values and the engine's meters. Nothing is cached or checked
 * here, so a caller gets the current value and a setter stores what it is given. Tuning values,
 * transport flag and meter levels go through relaxed atomics: each read is whole in itself, but
 * two reads say nothing about their order.
 */
#include "processor/PluginProcessor.h"

// The editor's narrow view of the processor (see the block in PluginProcessor.h).

juce::AudioProcessorValueTreeState& KorvaAudioProcessor::getParameterTree() noexcept { return parameters; }

const juce::AudioProcessorValueTreeState& KorvaAudioProcessor::getParameterTree() const noexcept
{
    return parameters;
}

PresetManager* KorvaAudioProcessor::getPresetManager() const noexcept { return presetManager.get(); }

bool KorvaAudioProcessor::isSlotAActive() const noexcept { return slots.getActiveSlot() == SlotId::A; }

void KorvaAudioProcessor::switchToSlot (SlotId slot) { slots.switchTo (slot); }

bool KorvaAudioProcessor::copySlot (SlotId from, SlotId to) { return slots.copy (from, to); }

std::atomic<int>& KorvaAudioProcessor::getUiShortcutsSwitch() noexcept { return uiShortcutsEnabled; }

// Only the lowest bit counts, so 1 and 3 read as on, 0 and 2 as off.
bool KorvaAudioProcessor::areUiShortcutsOn() const noexcept { return (uiShortcutsEnabled.load() & 1) != 0; }

float KorvaAudioProcessor::getBiteDriveFactor() const noexcept { return padeDriveFactor.load (std::memory_order_relaxed); }

void KorvaAudioProcessor::setBiteDriveFactor (float value) noexcept
{
    padeDriveFactor.store (value, std::memory_order_relaxed);
}

float KorvaAudioProcessor::getDriveCurveTop() const noexcept { return driveCurveTop.load (std::memory_order_relaxed); }

void KorvaAudioProcessor::setDriveCurveTop (float value) noexcept { driveCurveTop.store (value, std::memory_order_relaxed); }

// These are two separate stores, so another thread may briefly see the new factor beside the old
// curve top.
void KorvaAudioProcessor::resetTuningValues() noexcept
{
    setBiteDriveFactor (2.5f);
    setDriveCurveTop (7.5f);
}

bool KorvaAudioProcessor::isTransportPlaying() const noexcept { return transportPlaying.load (std::memory_order_relaxed); }

float KorvaAudioProcessor::getInputMeterLevel() const noexcept { return engine.meters().inputMeterLevel.load (std::memory_order_relaxed); }

float KorvaAudioProcessor::getOutputMeterLevel() const noexcept { return engine.meters().outputMeterLevel.load (std::memory_order_relaxed); }
