#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace korva::formattest
{

enum class FormatKind
{
    vst3,
    lv2
};

/** The plug-in built in this tree, found once in the given format; makes instances of it
    as a host does. */
class PluginLoader
{
public:
    explicit PluginLoader (FormatKind kind);

    /** A new instance, or null and an error. */
    std::unique_ptr<juce::AudioPluginInstance> create (juce::String& error, double sampleRate = 48000.0,
                                                       int blockSize = 256);

    /** Destroys an instance on the calling thread, as a host thread that removes an effect
        does. This process's message thread is held meanwhile: JUCE's VST3 hosting tears the
        instance down on that thread and then frees the rest on the calling one, and its own
        parameter timer would otherwise run in between, into the plug-in's released
        controller or into the instance being freed. The plug-in's message thread is its
        own and runs on throughout. */
    static void destroyOnThisThread (std::unique_ptr<juce::AudioPluginInstance> instance);

private:
    FormatKind kind;
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::OwnedArray<juce::PluginDescription> found;
};

/** Loads the plug-in built in this tree in the given format, or returns null and an error. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (FormatKind kind, juce::String& error,
                                                       double sampleRate = 48000.0, int blockSize = 256);

/** The bundle path of the built plug-in of that format. */
juce::String bundlePath (FormatKind kind);

} // namespace korva::formattest
