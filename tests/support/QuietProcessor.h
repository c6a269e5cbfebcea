#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace korva::test
{

/** A processor that does no audio work, has no editor, one program and no state: the base
    of the tests' stand-ins, which add only what they test (a parameter tree, buses). */
class QuietProcessor : public juce::AudioProcessor
{
public:
    explicit QuietProcessor (juce::String processorName) : name (std::move (processorName)) {}

    QuietProcessor (juce::String processorName, const BusesProperties& buses)
        : juce::AudioProcessor (buses), name (std::move (processorName))
    {
    }

    const juce::String getName() const override { return name; }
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

private:
    const juce::String name;
};

} // namespace korva::test
