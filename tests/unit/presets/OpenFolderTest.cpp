// The file work done by name in a folder held open, where it differs from a look by
// path: entries that another program removes meanwhile.

#include <gtest/gtest.h>

#include "PresetTestSupport.h"
#include "state/OpenFolder.h"

using namespace korva::test;
using korva::state::OpenFolder;

namespace
{
/** The folders the access cases look at, below a home folder: "Open" holds a file that
    may be written and one that may not; "Locked" may not be written itself. */
juce::File openFolderIn (const juce::File& home) { return home.getChildFile ("Open"); }
juce::File lockedFolderIn (const juce::File& home) { return home.getChildFile ("Locked"); }
} // namespace

// Another instance may delete a preset between the save's look at its name and the check
// that it may be replaced. A name that does not exist is writable wherever its folder is,
// so the save goes on and writes the preset afresh.
TEST (OpenFolderAccess, ANameThatDoesNotExistIsWritableWhereverItsFolderIs)
{
    const ScopedFreshHome home;
    const auto dir = openFolderIn (home.home());
    ASSERT_TRUE (dir.createDirectory());
    ASSERT_TRUE (dir.getChildFile ("There.zov").replaceWithText ("x"));

    const auto folder = OpenFolder::open (dir);
    ASSERT_TRUE (folder.isOpen());

    EXPECT_TRUE (folder.isWritable ("There.zov"));
    EXPECT_TRUE (folder.isWritable ("Gone.zov"));

    ASSERT_TRUE (dir.getChildFile ("There.zov").deleteFile()); // removed by another instance
    EXPECT_TRUE (folder.isWritable ("There.zov"));
}

// And what may not be written still may not: root may write anywhere, so this runs as
// an unprivileged user.
TEST (OpenFolderAccess, WhatMayNotBeWrittenStaysRefused)
{
    if (! isTestChild())
    {
        if (! canRunUnprivileged())
            GTEST_SKIP() << "setpriv is needed to drop root's write access";

        const ScopedFreshHome home;
        const auto open = openFolderIn (home.home()), locked = lockedFolderIn (home.home());
        ASSERT_TRUE (open.createDirectory());
        ASSERT_TRUE (locked.createDirectory());
        ASSERT_TRUE (open.getChildFile ("ReadOnly.zov").replaceWithText ("x"));
        handOverToUnprivilegedUser (home.home());
        setMode (open.getChildFile ("ReadOnly.zov"), 0444);
        setMode (locked, 0555);

        EXPECT_EQ (runCurrentTestInChild (home.home(), ChildUser::nobody), 0);
        setMode (locked, 0755);
        return;
    }

    const juce::File home ("~");
    const auto open = OpenFolder::open (openFolderIn (home));
    const auto locked = OpenFolder::open (lockedFolderIn (home));
    ASSERT_TRUE (open.isOpen());
    ASSERT_TRUE (locked.isOpen());

    EXPECT_FALSE (open.isWritable ("ReadOnly.zov"));
    EXPECT_FALSE (locked.isWritable());
    EXPECT_FALSE (locked.isWritable ("Gone.zov"));
}
