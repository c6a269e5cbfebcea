#include "state/SlotSnapshot.h"
#include "processor/PluginProcessor.h"

namespace korva::state
{
void stripSnapshotOnlyState (juce::ValueTree&) {}
void removeParamById (juce::ValueTree&, const juce::String&) {}
void migrateLegacyFilterBoundaryValues (juce::ValueTree&) {}
bool isValidStateTree (const juce::XmlElement&, const juce::AudioProcessorValueTreeState&) { return false; }
bool sanitiseParamList (juce::ValueTree&, const juce::AudioProcessorValueTreeState&, const juce::StringArray&) { return false; }
void mergeParamNode (juce::ValueTree&, const juce::String&, double) {}
bool parseStrictDecimal (const juce::String&, double&) { return false; }
bool isXmlNestingWithinLimit (const char*, size_t, int) { return false; }
std::unique_ptr<juce::XmlElement> readBinaryXmlSafely (const void*, size_t) { return {}; }
std::unique_ptr<juce::XmlElement> parseXmlTextSafely (const juce::String&) { return {}; }
} // namespace korva::state

void KorvaAudioProcessor::captureCurrentSlotBlob (juce::MemoryBlock& out) { out.reset(); }
bool KorvaAudioProcessor::isValidSlotBlob (const void*, size_t) const { return false; }
