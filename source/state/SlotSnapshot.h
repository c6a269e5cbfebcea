#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "state/SafeInput.h"

/** Tree helpers shared by the host state, the slots and the preset files. */
namespace korva::state
{

/** The parameter tree's state type. Kept as a constant so that code running on a host
    thread never has to read the live tree (which another thread may be replacing). */
inline constexpr const char* parameterStateType = "KORVAParamsV1";

void stripSnapshotOnlyState (juce::ValueTree& tree);
void removeParamById (juce::ValueTree& tree, const juce::String& id);
void migrateLegacyFilterBoundaryValues (juce::ValueTree& tree);
bool isValidStateTree (const juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& parameters);
bool sanitiseParamList (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& parameters,
                        const juce::StringArray& excludedIds);
void mergeParamNode (juce::ValueTree& tree, const juce::String& id, double value);

/** A pasted or stored snapshot reduced to what the plug-in writes: the root's filter-off
    marker and one "PARAM" (id and value only) per known parameter, the first of each
    id, its value a number clamped to the range; parameters it lacks are added at their
    defaults. Children that are not parameters or carry no number are left out. Invalid
    when the tree is not a parameter tree. */
juce::ValueTree normaliseSnapshotTree (const juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& parameters);

/** A slot's preset id as stored: as given (it names a file, blanks at its ends
    included), and "Factory/Default" in place of an empty or blank id or one longer than
    any path (an outside state could otherwise grow every state saved
    after it past what the reader accepts). */
inline constexpr int maxPresetIdChars = 4096;
juce::String storablePresetId (const juce::String& id);

/** dest = src that is also defined for an empty source: JUCE's copy assignment passes
    a null pointer to memcpy then, which UndefinedBehaviorSanitizer rightly reports. */
inline void copyBlock (juce::MemoryBlock& dest, const juce::MemoryBlock& src)
{
    if (src.isEmpty())
        dest.reset();
    else
        dest = src;
}

//==============================================================================
// Dirty tracking at display precision.

/** A plain value as the editor shows it: cut filters collapse to -1 when off, switches
    and the mix to whole numbers, everything else to two decimals. */
double quantiseForDisplay (const juce::String& id, double plainValue);

/** Whether two normalised values of a parameter look the same on screen. */
bool parameterValuesEquivalent (const juce::AudioProcessorValueTreeState& parameters, const juce::String& id,
                                float a, float b);

/** Sets every "PARAM" value that names a parameter to that parameter's default. */
void resetParamValuesToDefaults (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& parameters);

/** Whether a baseline capture is still being written: the guard holds a millisecond
    counter deadline, 0 when none is set. The signed difference copes with the counter
    wrapping; the zero test keeps "none" from reading as "running" once the counter has
    passed 2^31 (about 24.9 days of uptime). */
bool isCaptureGuardActive (juce::uint32 guardUntilMs, juce::uint32 nowMs) noexcept;

} // namespace korva::state
