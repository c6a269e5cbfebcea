#include "processor/PluginProcessor.h"
#include "state/SlotSnapshot.h"

void KorvaAudioProcessor::getStateInformation (juce::MemoryBlock& destData) { destData.reset(); }
void KorvaAudioProcessor::setStateInformation (const void*, int) {}
ParsedSlotState KorvaAudioProcessor::readSlotFromState (const juce::XmlElement&, int) { return {}; }
bool KorvaAudioProcessor::applySlotBlob (const juce::MemoryBlock&) { return false; }
