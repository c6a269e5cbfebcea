#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace korva::test
{
/** Counts what a host hears of a processor's parameters: value changes and gestures. */
struct HostLog : juce::AudioProcessorListener
{
    std::atomic<int> valueChanges { 0 }, gestures { 0 };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++valueChanges; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }
};
} // namespace korva::test
