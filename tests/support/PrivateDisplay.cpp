/*
 * Reruns the current test in a child process on an Xvfb that lives only as long as that run. The
 * server object starts Xvfb, reads its display number through a pipe and stops the server when it
 * leaves scope. The runner puts that number into the child's DISPLAY and adds a marker variable,
 * which makes the child run the test body instead of starting one more server.
 */
#include "support/PrivateDisplay.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace korva::test
{
namespace
{
constexpr const char* childMarker = "KORVA_TEST_PRIVATE_DISPLAY";
constexpr int serverStartTimeoutMs = 10000;

std::vector<char*> pointersTo (std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (auto& s : strings)
        pointers.push_back (s.data());
    pointers.push_back (nullptr);
    return pointers;
}

/** An Xvfb started for one test, stopped (and its socket removed) when it goes. */
class PrivateXServer
{
public:
    PrivateXServer()
    {
        int fds[2];
        // pid stays -1 and display stays empty here, so the destructor has nothing to stop and the
        // caller returns -1.
        if (::pipe (fds) != 0)
            return;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, fds[1], 3); // -displayfd 3
        posix_spawn_file_actions_addclose (&actions, fds[0]);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

        // posix_spawn does not search PATH, so the program needs its full path. argv points into
        // args, which must stay unchanged until the spawn.
        std::vector<std::string> args { findOnPath ("Xvfb").toStdString(), "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp" };
        auto argv = pointersTo (args);
        const auto spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy (&actions);
        ::close (fds[1]);

        // The parent's write end is closed by now, so a server that dies early gives end of file
        // instead of using up the timeout.
        if (spawned)
            display = readDisplayNumber (fds[0]);
        else
            pid = -1;

        ::close (fds[0]);
    }

    ~PrivateXServer()
    {
        if (pid <= 0)
            return;

        ::kill (pid, SIGTERM);
        int status = 0;
        ::waitpid (pid, &status, 0);
    }

    std::string display; // ":N", empty when the server did not come up

private:
    // The server writes its display number once it accepts connections.
    static std::string readDisplayNumber (int fd)
    {
        std::string number;
        pollfd pfd { fd, POLLIN, 0 };

        // The timeout starts anew for each byte. The bytes 9, 9 and a newline give ":99"; a
        // newline or end of file straight away gives an empty string.
        while (::poll (&pfd, 1, serverStartTimeoutMs) > 0)
        {
            char c = 0;
            if (::read (fd, &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }

        return number.empty() ? std::string() : ":" + number;
    }

    pid_t pid = -1;
};
} // namespace

bool isOnPrivateDisplay()
{
    return std::getenv (childMarker) != nullptr;
}

bool canStartPrivateDisplay()
{
    return findOnPath ("Xvfb").isNotEmpty();
}

int runCurrentTestOnPrivateDisplay()
{
    PrivateXServer server;
    if (server.display.empty())
        return -1;

    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::vector<std::string> args {
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString(),
        std::string ("--gtest_filter=") + info->test_suite_name() + "." + info->name(),
        "--gtest_color=no",
    };

    std::vector<std::string> env;
    // With two DISPLAY entries the child could read the old one, so the parent's is dropped. The
    // match is at position 0 only, which keeps WAYLAND_DISPLAY.
    for (auto** e = environ; *e != nullptr; ++e)
        if (std::string (*e).rfind ("DISPLAY=", 0) != 0)
            env.emplace_back (*e);
    env.push_back ("DISPLAY=" + server.display);
    env.push_back (std::string (childMarker) + "=1");

    return spawnAndWait (args, env);
}
} // namespace korva::test
