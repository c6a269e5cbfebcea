#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "params/ParameterTable.h"

/** The parameter layout the processor's tree is built from, made from the table. */
namespace korva::params
{

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** The cut filters' ranges (CutFilterScale). */
juce::NormalisableRange<float> makeHpfRange();
juce::NormalisableRange<float> makeLpfRange();

} // namespace korva::params
