#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/ParameterTable.h"

/** The sixteen parameters: ids, groups, ranges and their text conversions. */
namespace korva::params
{

/** Cut-filter "off" values of the current encoding. */
inline constexpr float hpfOffValue = 0.0f;
inline constexpr float lpfOffValue = 20001.0f;

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

juce::NormalisableRange<float> makeHpfRange();
juce::NormalisableRange<float> makeLpfRange();

/** Reads a typed number with an optional unit ("%", "dB", "ms", "sec", "s", "x");
    anything that is not a plain decimal number gives 0. */
float parseNumberWithUnit (const juce::String& text);

/** Text conversions attached to the parameters (exposed for the tests and the editor). */
juce::String decibelText (float value);
juce::String millisecondText (float value);
juce::String percentText (float value);
juce::String highPassText (float value);
juce::String lowPassText (float value);
bool onOffFromText (const juce::String& text);
bool modeFromText (const juce::String& text);
float percentFromText (const juce::String& text);
float highPassFromText (const juce::String& text);
float lowPassFromText (const juce::String& text);

} // namespace korva::params
