#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/*  A test's own HOME, and cases that run once more in a child process: to start with none
    of the plug-in's once-per-process state, or as an unprivileged user (root may write
    anywhere, so read-only folders are tried as "nobody"). */
namespace korva::test
{

/** HOME pointed at a fresh folder for the lifetime of the object, restored after. The
    folder goes with everything in it, read-only folders a test left included. */
class ScopedFreshHome
{
public:
    ScopedFreshHome();
    ~ScopedFreshHome();

    ScopedFreshHome (const ScopedFreshHome&) = delete;
    ScopedFreshHome& operator= (const ScopedFreshHome&) = delete;

    juce::File home() const { return folder; }

private:
    juce::File folder;
    std::optional<juce::String> previousHome;
};

/** Who runs the child: this process's user, or "nobody" when this process runs as root
    (see canRunUnprivileged). */
enum class ChildUser
{
    same,
    nobody
};

/** The child's X display: none, so it needs no X server it may not be allowed to reach,
    or this process's display. */
enum class ChildDisplay
{
    none,
    inherited
};

/** True in a process started by runCurrentTestInChild. */
bool isTestChild();

/** Whether a case can run unprivileged: as root with setpriv, or as any other user. */
bool canRunUnprivileged();

/** Runs the current test again in a new process of this binary with HOME set to the given
    folder and a bare environment. Returns the child's exit code, or -1 when it could not
    run. */
int runCurrentTestInChild (const juce::File& home, ChildUser user = ChildUser::same,
                           ChildDisplay display = ChildDisplay::none);

/** Gives the folder and everything in it to the user an unprivileged child runs as. */
void handOverToUnprivilegedUser (const juce::File& folder);

/** Limits the size of any file this process writes (RLIMIT_FSIZE), as a full disk or a
    quota does, for the lifetime of the object: a write past the limit takes only the
    bytes below it, and the next one fails. SIGXFSZ, which would end the process, is
    ignored meanwhile. Process-wide, so for test children only. */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (juce::int64 maxBytes);
    ~ScopedFileSizeLimit();

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

private:
    juce::uint64 previousLimit = 0;
    void (*previousHandler) (int) = nullptr;
};

} // namespace korva::test
