#include "processor/PluginProcessor.h"
#include "processor/SignalChainState.h"

void KorvaAudioProcessor::prepareToPlay (double, int samplesPerBlock)
{
    preparedBlockSize.store (0, std::memory_order_relaxed);
    fillEmptySlotSnapshots();
    preparedBlockSize.store (samplesPerBlock < 1 ? 64 : samplesPerBlock, std::memory_order_relaxed);
}

void KorvaAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The signal chain is not built yet: every block is silence.
    if (! buffer.hasBeenCleared())
        buffer.clear();
}

void KorvaAudioProcessor::timerCallback() {}
void KorvaAudioProcessor::updatePedalFilters (bool, float) {}
void KorvaAudioProcessor::updateCutFilters (float, float) {}
void KorvaAudioProcessor::prepareSignalChain (double, int) {}
void KorvaAudioProcessor::processSignalChain (juce::AudioBuffer<float>&) {}
void KorvaAudioProcessor::updateMeters (float, float, float, int, double) {}
