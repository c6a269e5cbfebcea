#include "PresetTestSupport.h"

#include "processor/ParameterLayout.h"

#include <BinaryData.h>
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace korva::test
{
namespace
{
constexpr const char* childMarker = "KORVA_FRESH_TEST_PROCESS";
constexpr uid_t nobodyId = 65534;

} // namespace

//==============================================================================
ParameterHost::ParameterHost()
{
    parameters.state.setProperty ("filterOffSentinelsVersion", 1, nullptr);
}

std::unique_ptr<PresetManager> ParameterHost::makePresetManager()
{
    return std::make_unique<PresetManager> (
        parameters, "zovrin", "KORVA", &stateLoading, &dirtyTrackingMuted,
        [this] (const juce::String& id)
        { loadedIds.add (id); },
        &operationLock);
}

//==============================================================================
ScopedFreshHome::ScopedFreshHome()
{
    folder = juce::File::createTempFile ("korva-home");
    folder.createDirectory();

    if (const char* home = std::getenv ("HOME"))
        previousHome = juce::String (home);

    ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
}

ScopedFreshHome::~ScopedFreshHome()
{
    if (previousHome)
        ::setenv ("HOME", previousHome->toRawUTF8(), 1);
    else
        ::unsetenv ("HOME");

    // Read-only folders left by a test would stop the clean-up.
    for (auto& f : folder.findChildFiles (juce::File::findDirectories, true))
        ::chmod (f.getFullPathName().toRawUTF8(), 0755);

    folder.deleteRecursively();
}

juce::File ScopedFreshHome::presetsRoot() const
{
    return presetsRootIn (folder);
}

juce::File presetsRootIn (const juce::File& home)
{
    return home.getChildFile (".config/zovrin/KORVA/Presets");
}

//==============================================================================
bool isFreshTestProcess()
{
    return std::getenv (childMarker) != nullptr;
}

bool canRunUnprivileged()
{
    return ::geteuid() != 0 || findOnPath ("setpriv").isNotEmpty();
}

int runCurrentTestInFreshProcess (const juce::File& home, bool unprivileged)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string ("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    std::vector<std::string> args;
    juce::File reachableCopy;
    auto program = self;

    if (unprivileged && ::geteuid() == 0)
    {
        args = { findOnPath ("setpriv").toStdString(), "--reuid=65534", "--regid=65534", "--clear-groups" };

        // The build tree may sit in a folder the unprivileged user cannot enter.
        reachableCopy = korva::test::makeScratchFolder ("korva-tests").getChildFile (juce::File (self).getFileName());
        if (! juce::File (self).copyFileTo (reachableCopy))
            return -1;
        setMode (reachableCopy, 0755);
        program = reachableCopy.getFullPathName();
    }

    args.insert (args.end(), { program.toStdString(), filter, "--gtest_color=no" });

    // A bare environment: no display, so the child needs no X server it may not reach.
    const std::vector<std::string> env {
        "HOME=" + home.getFullPathName().toStdString(),
        "PATH=" + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin").toStdString(),
        std::string (childMarker) + "=1",
    };

    const auto exitCode = spawnAndWait (args, env);
    reachableCopy.deleteFile();
    return exitCode;
}

void handOverToUnprivilegedUser (const juce::File& folder)
{
    if (::geteuid() != 0)
        return;

    ::chown (folder.getFullPathName().toRawUTF8(), nobodyId, nobodyId);
    for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        ::lchown (f.getFullPathName().toRawUTF8(), nobodyId, nobodyId);
}

void setMode (const juce::File& file, int mode)
{
    ::chmod (file.getFullPathName().toRawUTF8(), (mode_t) mode);
}

//==============================================================================
juce::MemoryBlock embeddedPreset (const juce::String& fileName)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (fileName == BinaryData::originalFilenames[i])
        {
            int size = 0;
            auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
            return { data, (size_t) size };
        }

    return {};
}

const juce::StringArray& shippedPresetFileNames()
{
    // Every preset file in the tree's resources/presets, whether or not the build embeds it.
    static const juce::StringArray names = []
    {
        juce::StringArray result;
        const auto folder = juce::File (KORVA_SOURCE_DIR).getChildFile ("resources/presets");
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.zov"))
            result.add (file.getFileName());
        result.sort (false);
        return result;
    }();
    return names;
}

juce::String expectedShippedListText()
{
    juce::String text;
    for (auto& name : shippedPresetFileNames())
        text << "Factory/" << name << "\n";
    return text;
}

juce::StringArray fileNamesIn (const juce::File& folder, const juce::String& suffix)
{
    juce::StringArray names;
    for (auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (f.getFileName().endsWith (suffix))
            names.add (f.getFileName());
    names.sort (false);
    return names;
}

} // namespace korva::test
