#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace korva::formattest
{

enum class FormatKind
{
    vst3,
    lv2
};

/** Loads the plug-in built in this tree in the given format, or returns null and an error. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (FormatKind kind, juce::String& error,
                                                       double sampleRate = 48000.0, int blockSize = 256);

/** The bundle path of the built plug-in of that format. */
juce::String bundlePath (FormatKind kind);

} // namespace korva::formattest
