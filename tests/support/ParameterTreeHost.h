#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/ParameterLayout.h"

namespace korva::test
{

/** A processor that only owns the plug-in's parameter tree, for testing the layout and the
    code that works on the tree without the rest of the plug-in. */
class ParameterTreeHost : public juce::AudioProcessor
{
public:
    ParameterTreeHost() : parameters (*this, nullptr, "KORVAParamsV1", korva::params::createParameterLayout()) {}

    const juce::String getName() const override { return "ParameterTreeHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState parameters;
};

} // namespace korva::test
