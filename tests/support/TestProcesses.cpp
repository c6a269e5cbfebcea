/*
 * Runs the current test again in a child process with a chosen home, user and display, and changes
 * process-wide settings for the length of a scope. The child gets an environment built from
 * nothing, with a marker by which it knows its role and keeps the given HOME. When root has to be
 * dropped, the child runs through setpriv from a copy of the test program. The scoped types put
 * back the previous HOME or file size limit when they end.
 */
#include "support/TestProcesses.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <string>
#include <vector>

namespace korva::test
{
namespace
{
constexpr const char* childMarker = "KORVA_TEST_CHILD";
// Must stay the same number as in the setpriv arguments below, or the child would not own the
// files handed to it.
constexpr uid_t nobodyId = 65534;

void chownToNobody (const juce::File& file)
{
    ::lchown (file.getFullPathName().toRawUTF8(), nobodyId, nobodyId);
}

} // namespace

//==============================================================================
ScopedFreshHome::ScopedFreshHome()
{
    folder = makeScratchFolder ("korva-home");

    // Copied before setenv, which may invalidate the pointer. It stays empty when HOME was unset,
    // so the destructor can tell unset from set.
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

//==============================================================================
bool isTestChild()
{
    return std::getenv (childMarker) != nullptr;
}

bool canRunUnprivileged()
{
    // A process that is not root is unprivileged already; only root needs setpriv to step down.
    return ::geteuid() != 0 || findOnPath ("setpriv").isNotEmpty();
}

int runCurrentTestInChild (const juce::File& home, ChildUser user, ChildDisplay display)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string ("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

    std::vector<std::string> args;
    // The parent's XDG folders are left out on purpose of isolation: they would point the child
    // away from the home given here.
    std::vector<std::string> env {
        "HOME=" + home.getFullPathName().toStdString(),
        "PATH=" + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin").toStdString(),
        std::string (childMarker) + "=1",
    };

    const auto dropsRoot = user == ChildUser::nobody && ::geteuid() == 0;
    // The build tree and the X authority file may sit where "nobody" cannot read them:
    // the child gets copies in a folder of its own.
    const auto scratch = dropsRoot ? makeScratchFolder ("korva-test-child") : juce::File();
    auto program = self;

    if (dropsRoot)
    {
        // setpriv replaces itself with the program that follows in args, so the exit code is the
        // test's own. Clearing the groups drops root's supplementary groups too.
        args = { findOnPath ("setpriv").toStdString(), "--reuid=65534", "--regid=65534", "--clear-groups" };
        program = scratch.getChildFile (self.getFileName());
        if (! self.copyFileTo (program))
        {
            scratch.deleteRecursively();
            return -1;
        }
        ::chmod (program.getFullPathName().toRawUTF8(), 0755);
    }

    // Without this the child has no DISPLAY; its main then sets ":65533" and hasDisplay is false
    // there.
    if (display == ChildDisplay::inherited)
    {
        env.push_back ("DISPLAY=" + juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).toStdString());

        const juce::File authority (juce::SystemStats::getEnvironmentVariable ("XAUTHORITY", {}));
        if (authority.existsAsFile())
        {
            auto reachable = authority;
            if (dropsRoot)
            {
                reachable = scratch.getChildFile ("Xauthority");
                authority.copyFileTo (reachable);
                // Authority files are usually readable by their owner alone, so the copy has to
                // belong to the child's user.
                chownToNobody (reachable);
            }
            env.push_back ("XAUTHORITY=" + reachable.getFullPathName().toStdString());
        }
    }

    args.insert (args.end(), { program.getFullPathName().toStdString(), filter, "--gtest_color=no" });

    // This returns only after the child has ended, so the copies can be deleted next.
    const auto exitCode = spawnAndWait (args, env);
    if (dropsRoot)
        scratch.deleteRecursively();
    return exitCode;
}

void handOverToUnprivilegedUser (const juce::File& folder)
{
    if (::geteuid() != 0)
        return;

    // The search below lists only what is inside the folder, so the folder itself is handed over
    // separately.
    chownToNobody (folder);
    for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        chownToNobody (f);
}

//==============================================================================
ScopedFileSizeLimit::ScopedFileSizeLimit (juce::int64 maxBytes)
{
    // Ignored before the limit is set: a write past the limit then fails with an error, where the
    // default action would end the process.
    previousHandler = std::signal (SIGXFSZ, SIG_IGN);

    rlimit limit {};
    ::getrlimit (RLIMIT_FSIZE, &limit);
    previousLimit = (juce::uint64) limit.rlim_cur;
    // Only the soft limit moves. The hard limit stays, so the destructor can raise the soft one
    // again without privileges. The limit holds for the whole process, not just for one file.
    limit.rlim_cur = (rlim_t) maxBytes;
    EXPECT_EQ (::setrlimit (RLIMIT_FSIZE, &limit), 0);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    rlimit limit {};
    ::getrlimit (RLIMIT_FSIZE, &limit);
    // The limit goes back before the signal handler, so no write can meet the low limit with the
    // default action in place.
    limit.rlim_cur = (rlim_t) previousLimit;
    ::setrlimit (RLIMIT_FSIZE, &limit);
    std::signal (SIGXFSZ, previousHandler);
}

} // namespace korva::test
