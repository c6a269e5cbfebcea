#include "processor/PluginProcessor.h"
#include "state/SlotSnapshot.h"

void KorvaAudioProcessor::captureSlotBaseline (int) {}
bool KorvaAudioProcessor::copySlot (int, int) { return false; }
bool KorvaAudioProcessor::getSlotBlob (int, juce::MemoryBlock&) { return false; }
bool KorvaAudioProcessor::setSlotBlob (int, const juce::MemoryBlock&) { return false; }
void KorvaAudioProcessor::setSlotMetadata (int, const juce::String&, bool, bool, const std::vector<float>&) {}

void KorvaAudioProcessor::setSlotPresetName (int slot, const juce::String& presetId)
{
    auto id = presetId.trim();
    if (id.isEmpty())
        id = "Factory/Default";
    const juce::SpinLock::ScopedLockType lock (slotNamesLock);
    (slot > 0 ? slotPresetB : slotPresetA) = id;
}

juce::String KorvaAudioProcessor::getSlotPresetName (int slot) const
{
    const juce::SpinLock::ScopedLockType lock (slotNamesLock);
    return slot > 0 ? slotPresetB : slotPresetA;
}

void KorvaAudioProcessor::switchToSlotA() {}
void KorvaAudioProcessor::switchToSlotB() {}
void KorvaAudioProcessor::parameterChanged (const juce::String&, float) {}
void KorvaAudioProcessor::handleAsyncUpdate() {}
void KorvaAudioProcessor::onPresetLoaded (const juce::String&) {}
void KorvaAudioProcessor::fillEmptySlotSnapshots() { slotsInitialised = true; }
