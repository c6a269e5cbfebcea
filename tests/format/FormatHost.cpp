#include "FormatHost.h"

#include "support/ScratchHome.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <csignal>

namespace korva::formattest
{

juce::String bundlePath (FormatKind kind)
{
    return kind == FormatKind::vst3 ? juce::String (KORVA_VST3_BUNDLE) : juce::String (KORVA_LV2_BUNDLE);
}

PluginLoader::PluginLoader (FormatKind kindToLoad) : kind (kindToLoad)
{
    if (kind == FormatKind::vst3)
    {
        format = std::make_unique<juce::VST3PluginFormat>();
        format->findAllTypesForFile (found, bundlePath (kind));
    }
    else
    {
        format = std::make_unique<juce::LV2PluginFormat>();

        // LV2 plug-ins are found by URI once the folder holding the bundle is scanned.
        const auto folder = juce::File (bundlePath (kind)).getParentDirectory();
        format->searchPathsForPlugins (juce::FileSearchPath (folder.getFullPathName()), false, false);
        format->findAllTypesForFile (found, KORVA_LV2_URI);
    }
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::create (juce::String& error, double sampleRate, int blockSize)
{
    if (found.isEmpty())
    {
        error = "no plug-in found in " + bundlePath (kind);
        return {};
    }

    // Called off this process's message thread, the framework makes the instance there
    // and waits for it, as hosts that add an effect from their interface thread do.
    return format->createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);
}

void PluginLoader::destroyOnThisThread (std::unique_ptr<juce::AudioPluginInstance> instance)
{
    const juce::MessageManagerLock hostMessageThreadHeld;
    instance.reset();
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (FormatKind kind, juce::String& error,
                                                       double sampleRate, int blockSize)
{
    return PluginLoader (kind).create (error, sampleRate, blockSize);
}

} // namespace korva::formattest

int main (int argc, char** argv)
{
    korva::test::useScratchHome();

    // A write to a closed pipe or socket (the X connection, a child process's pipe) must
    // fail as an error the code sees, not end the whole run.
    std::signal (SIGPIPE, SIG_IGN);

    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    if (! korva::test::displayPromiseKept())
        return 1;
    return RUN_ALL_TESTS();
}
