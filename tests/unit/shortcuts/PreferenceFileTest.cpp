/*
 * Reads and writes the small file that keeps the shortcut setting, and checks its place, its
 * accepted contents and what a toggle does when it cannot be saved. Reading and toggling both act
 * on an atomic switch passed in by the caller: a valid file or a toggle sets it to 2 for off or 3
 * for on, while the starting values 0 and 1 stay put if the file does not count. The path follows
 * HOME, so a ScopedFreshHome has to exist before the path is asked for.
 */
#include "ShortcutsTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>

using namespace korva::test;
using namespace korva::test::shortcuts;
using juce::AudioProcessor;

namespace
{
constexpr auto vst3 = AudioProcessor::wrapperType_VST3;

juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray names;
    // Folders and hidden entries are listed too, so whatever a save leaves behind shows up in the
    // comparison.
    for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());
    // Directory order is not fixed, so the names are sorted before they are compared.
    names.sort (false);
    return names;
}
} // namespace

TEST (ShortcutPreferenceFile, LivesBesideTheOtherSettingsOnLinux)
{
    const ScopedFreshHome home;
    EXPECT_EQ (preferenceFile(), home.home().getChildFile (".config/zovrin/Rescale-KORVA-Shortcuts.pref"));
    EXPECT_EQ (zovUiShortcuts::getShortcutPreferenceFile ("Other").getFileName(), "Rescale-Other-Shortcuts.pref");
}

TEST (ShortcutPreferenceFile, OnlyExactlyOneOrZeroAndALineFeedCount)
{
    struct Case
    {
        const char* what;
        std::optional<std::string> content; // nullopt: no file
        int before, after;
    };

    // The content must be exactly two bytes. "1\n" gives 3 and "0\n" gives 2 whatever the switch
    // held, and everything else leaves it alone, even "1" or "1\n\n". The NUL case passes its
    // length, since a plain literal would end at the NUL and repeat the empty case.
    const Case cases[] = {
        { "on", std::string ("1\n"), 1, 3 },
        { "off", std::string ("0\n"), 1, 2 },
        { "off over a toggled on", std::string ("0\n"), 3, 2 },
        { "on over a toggled off", std::string ("1\n"), 2, 3 },
        { "on over a toggled on", std::string ("1\n"), 3, 3 },
        { "no line feed", std::string ("1"), 1, 1 },
        { "carriage return and line feed", std::string ("1\r\n"), 0, 0 },
        { "another digit", std::string ("2\n"), 1, 1 },
        { "empty", std::string (""), 1, 1 },
        { "a third byte", std::string ("1\n\n"), 0, 0 },
        { "line feed first", std::string ("\n1"), 1, 1 },
        { "a letter", std::string ("y\n"), 0, 0 },
        { "a NUL", std::string ("\0\n", 2), 1, 1 },
        { "no file", std::nullopt, 1, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const ScopedFreshHome home;
        const auto file = preferenceFile();

        if (c.content)
        {
            ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
            ASSERT_TRUE (file.replaceWithData (c.content->data(), c.content->size()));
        }

        std::atomic<int> shortcutSwitch { c.before };
        // An empty optional equals no string, so the case without a file counts as invalid here
        // too.
        const bool valid = c.content == std::string ("1\n") || c.content == std::string ("0\n");
        EXPECT_EQ (zovUiShortcuts::readShortcutPreference (shortcutSwitch, "KORVA"), valid);
        EXPECT_EQ (shortcutSwitch.load(), c.after);
    }
}

TEST (ShortcutPreferenceFile, SomethingOtherThanAFileIsIgnored)
{
    const ScopedFreshHome home;
    const auto file = preferenceFile();
    ASSERT_TRUE (file.createDirectory().wasOk());

    std::atomic<int> shortcutSwitch { 1 };
    EXPECT_FALSE (zovUiShortcuts::readShortcutPreference (shortcutSwitch, "KORVA"));
    EXPECT_EQ (shortcutSwitch.load(), 1);
    // Frees the path, as mkfifo fails where something already exists.
    ASSERT_TRUE (file.deleteRecursively());

    // A FIFO would block the read until a writer came, and the editor with it.
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);

    // Read on a second thread, so that a read that blocks fails the test after five seconds
    // instead of hanging it.
    auto reading = std::async (std::launch::async, [&]
                               { return zovUiShortcuts::readShortcutPreference (shortcutSwitch, "KORVA"); });

    if (reading.wait_for (std::chrono::seconds (5)) != std::future_status::ready)
    {
        // Free the blocked reader before failing.
        const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        // A non-blocking open for writing fails when nobody is reading, hence the check. Opening
        // and closing gives a blocked reader its end of file; without that the future's destructor
        // would wait for the reader and the test could not return.
        if (fd >= 0)
            ::close (fd);
        FAIL() << "reading a FIFO blocked";
    }

    EXPECT_FALSE (reading.get());
    EXPECT_EQ (shortcutSwitch.load(), 1);
}

TEST (ShortcutPreferenceFile, ToggleWritesExactlyTheTwoBytes)
{
    struct Case
    {
        const char* what;
        std::optional<std::string> before;
        bool enabled;
        const char* expected;
    };

    // The longer text is there because a two-byte write must replace it whole, with nothing of the
    // old content left after the line feed.
    const Case cases[] = {
        { "on, no folder yet", std::nullopt, true, "1\n" },
        { "off, no folder yet", std::nullopt, false, "0\n" },
        { "off over on", std::string ("1\n"), false, "0\n" },
        { "on over off", std::string ("0\n"), true, "1\n" },
        { "on over on", std::string ("1\n"), true, "1\n" },
        { "over a longer text", std::string ("something else entirely\n"), false, "0\n" },
        { "over an empty file", std::string (""), true, "1\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const ScopedFreshHome home;
        const auto file = preferenceFile();

        if (c.before)
        {
            ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
            ASSERT_TRUE (file.replaceWithData (c.before->data(), c.before->size()));
        }

        // Starts on the opposite side of the wanted setting, 0 before on and 1 before off, so that
        // the 3 or 2 checked next is a real change.
        std::atomic<int> shortcutSwitch { c.enabled ? 0 : 1 };
        zovUiShortcuts::setUiShortcutsEnabled (shortcutSwitch, vst3, "KORVA", c.enabled);

        EXPECT_EQ (shortcutSwitch.load(), c.enabled ? 3 : 2);
        EXPECT_EQ (fileText (file), std::optional<juce::String> (c.expected));

        // The temporary file is gone.
        EXPECT_EQ (filesIn (file.getParentDirectory()), juce::StringArray ("Rescale-KORVA-Shortcuts.pref"));

        // And a later editor reads back what was written.
        std::atomic<int> nextEditorsSwitch { 1 };
        EXPECT_TRUE (zovUiShortcuts::readShortcutPreference (nextEditorsSwitch, "KORVA"));
        // This switch began at 1, so an equal 2 or 3 can only have come from the file.
        EXPECT_EQ (nextEditorsSwitch.load(), shortcutSwitch.load());
    }
}

TEST (ShortcutPreferenceFile, NoFolderForTheFileChangesTheSwitchOnly)
{
    // A file where the folder should be stops even root.
    const ScopedFreshHome home;
    const auto folder = preferenceFile().getParentDirectory();
    // Creates the level above and then puts a plain file in the folder's place, so creating the
    // folder must fail.
    ASSERT_TRUE (folder.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));

    StandInEditor other (vst3);
    std::atomic<int> shortcutSwitch { 1 };
    zovUiShortcuts::setUiShortcutsEnabled (shortcutSwitch, vst3, "KORVA", false);

    EXPECT_EQ (shortcutSwitch.load(), 2);
    // The other editor has the same product and format. It must follow the toggle, and be told
    // once, even though nothing could be saved.
    EXPECT_EQ (other.shortcutSwitch.load(), 2);
    EXPECT_EQ (other.changes.load(), 1);
    EXPECT_EQ (folder.loadFileAsString(), "not a folder");
}

TEST (ShortcutPreferenceFile, AnUnwritableFolderChangesTheSwitchOnly)
{
    // The test runs in two processes. The parent prepares a home with a read-only folder and
    // starts this same test again in a child, which takes the path below the block; afterwards the
    // parent checks that the file and its folder are unchanged.
    if (! isTestChild())
    {
        if (! canRunUnprivileged())
            GTEST_SKIP() << "setpriv is needed to drop root's write access";

        const ScopedFreshHome home;
        const auto file = preferenceFile();
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithData ("1\n", 2));
        handOverToUnprivilegedUser (home.home());
        ::chmod (file.getParentDirectory().getFullPathName().toRawUTF8(), 0555);

        // A result of 0 means the child's own checks passed.
        EXPECT_EQ (runCurrentTestInChild (home.home(), ChildUser::nobody), 0);

        EXPECT_EQ (fileText (file), std::optional<juce::String> ("1\n"));
        EXPECT_EQ (filesIn (file.getParentDirectory()), juce::StringArray ("Rescale-KORVA-Shortcuts.pref"));
        return;
    }

    // As "nobody", with HOME given by the parent.
    ASSERT_NE (::geteuid(), 0u);
    const auto file = preferenceFile();
    ASSERT_FALSE (file.getParentDirectory().hasWriteAccess());

    StandInEditor other (vst3);
    // Starts at 3 to agree with the "1\n" the parent wrote. After the toggle the switch says off
    // while the file still says on.
    std::atomic<int> shortcutSwitch { 3 };
    zovUiShortcuts::setUiShortcutsEnabled (shortcutSwitch, vst3, "KORVA", false);

    EXPECT_EQ (shortcutSwitch.load(), 2);
    EXPECT_EQ (other.shortcutSwitch.load(), 2);
    EXPECT_EQ (other.changes.load(), 1);
    EXPECT_EQ (fileText (file), std::optional<juce::String> ("1\n"));
}
