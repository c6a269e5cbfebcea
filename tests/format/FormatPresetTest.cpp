// The built VST3 in a fresh home: the first instance lays out the factory presets, and
// a new instance starts from the default preset.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "FormatHost.h"
#include "support/TestProcesses.h"

using korva::formattest::FormatKind;
using korva::formattest::loadPlugin;

namespace
{
juce::File shippedPresetsFolder()
{
    return juce::File (KORVA_SOURCE_DIR).getChildFile ("resources/presets");
}

/** Every preset file in the tree, whether or not the build embeds it. */
const juce::StringArray factoryPresetNames = []
{
    juce::StringArray names;
    for (const auto& file : shippedPresetsFolder().findChildFiles (juce::File::findFiles, false, "*.zov"))
        names.add (file.getFileName());
    names.sort (false);
    return names;
}();

/** Points HOME at a new empty folder for one test; the plug-in resolves it on every
    construction, so instances made meanwhile use it. */
class FormatPresetTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (home.isDirectory()); }

    juce::File factoryFolder() const { return home.getChildFile (".config/zovrin/KORVA/Presets/Factory"); }

    korva::test::ScopedFreshHome freshHome;
    const juce::File home = freshHome.home();
};
} // namespace

TEST_F (FormatPresetTest, FirstInstanceInstallsTheFactoryPresets)
{
    juce::String error;
    auto instance = loadPlugin (FormatKind::vst3, error);
    ASSERT_NE (instance, nullptr) << error;

    for (auto& name : factoryPresetNames)
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock installed, shipped;
        EXPECT_TRUE (factoryFolder().getChildFile (name).loadFileAsData (installed));
        ASSERT_TRUE (shippedPresetsFolder().getChildFile (name).loadFileAsData (shipped));
        EXPECT_EQ (installed, shipped);
    }

    EXPECT_EQ (factoryFolder().findChildFiles (juce::File::findFiles, false).size(), factoryPresetNames.size());
}

TEST_F (FormatPresetTest, NewInstanceStartsWithTheDefaultPresetsValues)
{
    juce::String error;
    auto first = loadPlugin (FormatKind::vst3, error);
    ASSERT_NE (first, nullptr) << error;
    first.reset();

    auto instance = loadPlugin (FormatKind::vst3, error);
    ASSERT_NE (instance, nullptr) << error;

    // "Default.zov" holds every parameter's default value.
    int checked = 0;
    for (auto* parameter : instance->getParameters())
    {
        if (parameter == instance->getBypassParameter())
            continue;

        EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue()) << parameter->getName (64);
        ++checked;
    }

    EXPECT_EQ (checked, 16);
}
