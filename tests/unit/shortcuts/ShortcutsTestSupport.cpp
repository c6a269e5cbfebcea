#include "ShortcutsTestSupport.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace korva::test::shortcuts
{
namespace
{
constexpr const char* childMarker = "KORVA_SHORTCUTS_CHILD";
constexpr uid_t nobodyId = 65534;

} // namespace

ScopedFreshHome::ScopedFreshHome()
{
    folder = juce::File::createTempFile ("korva-shortcuts-home");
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

    for (auto& f : folder.findChildFiles (juce::File::findDirectories, true))
        ::chmod (f.getFullPathName().toRawUTF8(), 0755);

    folder.deleteRecursively();
}

juce::File preferenceFile()
{
    return zovUiShortcuts::getShortcutPreferenceFile ("KORVA");
}

std::optional<juce::String> fileText (const juce::File& file)
{
    if (! file.existsAsFile())
        return std::nullopt;

    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes.toString();
}

StandInEditor::StandInEditor (juce::AudioProcessor::WrapperType type, const juce::String& product, int initialSwitch)
    : shortcutSwitch (initialSwitch), wrapperType (type)
{
    joined = zovUiShortcuts::addShortcutSubscription (subscription, shortcutSwitch, product, type,
                                                      [this]
                                                      { changes.fetch_add (1); });
}

bool isChildProcess()
{
    return std::getenv (childMarker) != nullptr;
}

bool canRunUnprivileged()
{
    return ::geteuid() != 0 || findOnPath ("setpriv").isNotEmpty();
}

static int spawnCurrentTest (const juce::File& home, bool asNobody)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string ("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

    std::vector<std::string> args;
    auto program = self;

    if (asNobody && ::geteuid() == 0)
    {
        args = { findOnPath ("setpriv").toStdString(), "--reuid=65534", "--regid=65534", "--clear-groups" };

        // The build tree may sit in a folder the unprivileged user cannot enter.
        program = korva::test::makeScratchFolder ("korva-shortcut-tests").getChildFile (self.getFileName());
        if (! self.copyFileTo (program))
            return -1;
        ::chmod (program.getFullPathName().toRawUTF8(), 0755);
    }

    args.insert (args.end(), { program.getFullPathName().toStdString(), filter, "--gtest_color=no" });

    // No display: the child needs no X server it may not be allowed to reach.
    const std::vector<std::string> env {
        "HOME=" + home.getFullPathName().toStdString(),
        "PATH=" + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin").toStdString(),
        std::string (childMarker) + "=1",
    };

    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);
    for (auto& e : env)
        envp.push_back (const_cast<char*> (e.c_str()));
    envp.push_back (nullptr);

    int exitCode = -1;
    pid_t pid = 0;

    if (posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0)
    {
        int status = 0;
        while (waitpid (pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }

    if (program != self)
        program.deleteFile();

    return exitCode;
}

int runCurrentTestInChild (const juce::File& home)
{
    return spawnCurrentTest (home, false);
}

int runCurrentTestAsNobody (const juce::File& home)
{
    return spawnCurrentTest (home, true);
}

void handOverToNobody (const juce::File& folder)
{
    if (::geteuid() != 0)
        return;

    ::chown (folder.getFullPathName().toRawUTF8(), nobodyId, nobodyId);
    for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        ::lchown (f.getFullPathName().toRawUTF8(), nobodyId, nobodyId);
}

} // namespace korva::test::shortcuts
