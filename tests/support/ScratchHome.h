#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

/*  Every program that constructs the processor outside a host (tests, fuzzers, benchmarks,
    the format test's renderer) writes preset folders and settings under HOME. Each one
    moves HOME into a folder of its own first, so that no way of starting it (a script,
    ctest, the program alone) can touch the user's files. Header only: the fuzzers and the
    benchmarks use it without the test libraries. */
namespace korva::test
{

namespace detail
{
inline std::string& scratchHomePath()
{
    static std::string path;
    return path;
}

inline void removeScratchHome()
{
    namespace fs = std::filesystem;
    const auto& path = scratchHomePath();
    if (path.empty())
        return;

    // Cases leave read-only folders behind on purpose; open them so the removal gets in.
    std::error_code error;
    ::chmod (path.c_str(), 0700);
    for (fs::recursive_directory_iterator it (path, fs::directory_options::skip_permission_denied, error), end;
         ! error && it != end; it.increment (error))
        if (it->is_directory (error) && ! it->is_symlink (error))
            ::chmod (it->path().c_str(), 0700);

    fs::remove_all (path, error);
}
} // namespace detail

/** Points HOME and the XDG folders at a new temporary folder and removes it when the
    process exits normally. Call it first thing in main, before the framework starts. A
    test's child process (started by the helpers in TestProcesses.h or PrivateDisplay.h)
    keeps the HOME its parent gave it: the parent chose that folder on purpose. */
inline void useScratchHome()
{
    if (std::getenv ("KORVA_TEST_CHILD") != nullptr || std::getenv ("KORVA_TEST_PRIVATE_DISPLAY") != nullptr)
        return;

    if (! detail::scratchHomePath().empty())
        return;

    const char* tmp = std::getenv ("TMPDIR");
    std::string pattern = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/korva-test-home-XXXXXX";
    if (::mkdtemp (pattern.data()) == nullptr)
    {
        // Never fall back to the real HOME: a test run that cannot make a folder must not
        // write into the user's presets instead.
        std::perror ("korva: cannot make a scratch HOME");
        std::exit (1);
    }

    detail::scratchHomePath() = pattern;
    ::setenv ("HOME", pattern.c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", (pattern + "/.config").c_str(), 1);
    ::setenv ("XDG_DATA_HOME", (pattern + "/.local/share").c_str(), 1);
    ::setenv ("XDG_CACHE_HOME", (pattern + "/.cache").c_str(), 1);
    ::setenv ("XDG_STATE_HOME", (pattern + "/.local/state").c_str(), 1);
    // GLib's settings go to dconf, whose writer outlives this process and would make the
    // folder again after it is removed; nothing here needs them to persist.
    ::setenv ("GSETTINGS_BACKEND", "memory", 1);
    std::atexit (detail::removeScratchHome);
}

} // namespace korva::test
