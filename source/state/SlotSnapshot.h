#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Tree helpers shared by the host state, the slots and the preset files. */
namespace korva::state
{

void stripSnapshotOnlyState (juce::ValueTree& tree);
void removeParamById (juce::ValueTree& tree, const juce::String& id);
void migrateLegacyFilterBoundaryValues (juce::ValueTree& tree);
bool isValidStateTree (const juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& parameters);
bool sanitiseParamList (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& parameters,
                        const juce::StringArray& excludedIds);
void mergeParamNode (juce::ValueTree& tree, const juce::String& id, double value);
bool parseStrictDecimal (const juce::String& text, double& out);

/** Nesting depth guard for outside XML: JUCE's parser recurses once per level. */
inline constexpr int maxXmlNestingDepth = 16;
bool isXmlNestingWithinLimit (const char* utf8, size_t numBytes, int maxDepth = maxXmlNestingDepth);

/** getXmlFromBinary with the nesting guard applied to the text first. */
std::unique_ptr<juce::XmlElement> readBinaryXmlSafely (const void* data, size_t size);

/** XmlDocument::parse with the nesting guard applied first. */
std::unique_ptr<juce::XmlElement> parseXmlTextSafely (const juce::String& text);

} // namespace korva::state
