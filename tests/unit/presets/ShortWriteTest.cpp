// Every file the plug-in writes, written when the file system takes fewer bytes than it
// is given (a full disk, a quota, a file-size limit): the old file must stay as it was.

#include <gtest/gtest.h>

#include "PresetTestSupport.h"
#include "editor/Shortcuts.h"
#include "support/TestHelpers.h"
#include "ui/rescale/ScaleSettingsFile.h"

#include <functional>

using namespace korva::test;

namespace
{
/** A file's bytes as text (all these files are text), so a failure shows them. */
juce::String bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data.toString();
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

/** One of the plug-in's writers, cut short by a file-size limit. */
struct Writer
{
    const char* what;
    std::function<juce::File()> writeOldFile; // writes the good old file; returns it
    juce::int64 limit;                        // below the new file's size
    std::function<bool()> writeAnew;          // true when the failure was reported
};
} // namespace

TEST (ShortWrites, LeaveEveryWritersOldFileAsItWas)
{
    // The limit is process-wide, and the install runs once per process: a fresh child.
    if (! isTestChild())
    {
        ScopedFreshHome home;
        EXPECT_EQ (runCurrentTestInChild (home.home()), 0);
        return;
    }

    ASSERT_FALSE (PresetManager::factoryPresetsInstalled.load());
    const auto root = presetsRootIn (juce::File ("~"));
    const auto factory = root.getChildFile ("Factory");

    ParameterHost host;
    std::unique_ptr<PresetManager> manager;

    // Larger than the limits below, so each write is cut short.
    for (auto& name : shippedPresetFileNames())
        ASSERT_GT (embeddedPreset (name).getSize(), 600u) << name;

    const Writer writers[] = {
        { "the factory install rewriting Default.zov (the first instance)",
          [&]
          {
              const auto file = factory.getChildFile ("Default.zov");
              EXPECT_TRUE (factory.createDirectory().wasOk());
              EXPECT_TRUE (file.replaceWithText ("the user's edited default"));
              return file;
          },
          600,
          [&]
          {
              manager = host.makePresetManager();
              return PresetManager::factoryPresetsInstalled.load() && PresetManager::factoryPresetUpdateFailed.load();
          } },

        { "the sync restoring an edited Heat.zov (every instance)",
          [&]
          {
              // Without the limit this instance installs and syncs everything.
              manager = host.makePresetManager();
              EXPECT_FALSE (PresetManager::factoryPresetUpdateFailed.load());
              const auto file = factory.getChildFile ("Heat.zov");
              EXPECT_TRUE (file.replaceWithText ("the user's edited heat"));
              return file;
          },
          600,
          [&]
          {
              auto another = host.makePresetManager();
              return PresetManager::factoryPresetUpdateFailed.load();
          } },

        { "saving over a user preset",
          [&]
          {
              setPlainValue (host.parameters, "korvaDrive", 3.0f);
              const auto file = manager->userDir.getChildFile ("Mine.zov");
              EXPECT_EQ (manager->savePresetFile (file).code, 0);
              EXPECT_GT (file.getSize(), 600);
              setPlainValue (host.parameters, "korvaDrive", 7.0f);
              return file;
          },
          600,
          [&]
          {
              const auto result = manager->savePresetFile (manager->userDir.getChildFile ("Mine.zov"));
              EXPECT_EQ (result.reason, "Failed while writing temporary preset file.");
              return result.code == 5;
          } },

        { "the shortcut preference file",
          [&]
          {
              const auto file = zovUiShortcuts::getShortcutPreferenceFile ("KORVA");
              EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
              EXPECT_TRUE (file.replaceWithData ("1\n", 2));
              return file;
          },
          1,
          [&]
          {
              // Failures are silent; the switch itself changes.
              std::atomic<int> shortcutSwitch { 3 };
              zovUiShortcuts::setUiShortcutsEnabled (shortcutSwitch, juce::AudioProcessor::wrapperType_VST3, "KORVA", false);
              return shortcutSwitch.load() == 2;
          } },

        { "the scale settings file",
          [&]
          {
              const auto file = scaleSettingsFileIn (juce::File ("~"));
              EXPECT_TRUE (zovRescale::writeScaleSettingsFile (file, 150));
              return file;
          },
          40,
          [&]
          { return ! zovRescale::writeScaleSettingsFile (scaleSettingsFileIn (juce::File ("~")), 200); } },
    };

    for (const auto& writer : writers)
    {
        SCOPED_TRACE (writer.what);
        const auto file = writer.writeOldFile();
        const auto before = bytesOf (file);
        const auto namesBefore = namesIn (file.getParentDirectory());
        ASSERT_TRUE (before.isNotEmpty());

        bool reported = false;
        {
            const ScopedFileSizeLimit limit (writer.limit);
            reported = writer.writeAnew();
        }

        EXPECT_TRUE (reported);
        EXPECT_EQ (bytesOf (file), before);

        // No temporary file stays, and no other file was cut short in its place.
        EXPECT_EQ (namesIn (file.getParentDirectory()), namesBefore);
    }

    // Without the limit, every writer works again.
    ASSERT_EQ (manager->savePresetFile (manager->userDir.getChildFile ("Mine.zov")).code, 0);
    EXPECT_EQ (zovRescale::readScaleSettingsFile (scaleSettingsFileIn (juce::File ("~"))), std::optional<int> (150));
    EXPECT_TRUE (zovRescale::writeScaleSettingsFile (scaleSettingsFileIn (juce::File ("~")), 200));
    EXPECT_EQ (zovRescale::readScaleSettingsFile (scaleSettingsFileIn (juce::File ("~"))), std::optional<int> (200));
}
