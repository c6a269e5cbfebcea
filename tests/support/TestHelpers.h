#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace korva::test
{

/** Runs the message loop until the condition holds or the time is up. */
bool pumpMessagesUntil (std::function<bool()> condition, int timeoutMs = 2000);

/** Runs the message loop for a while. */
void pumpMessagesFor (int milliseconds);

/** Sets a parameter's plain value through its normalised form, notifying the host. */
void setPlainValue (juce::AudioProcessorValueTreeState& state, const juce::String& id, float plainValue);

float getPlainValue (juce::AudioProcessorValueTreeState& state, const juce::String& id);

} // namespace korva::test
