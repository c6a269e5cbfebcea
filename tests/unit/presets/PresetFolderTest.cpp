// The preset folders, the once-per-process factory install and the sync of the shipped
// presets against the list of what the previous version shipped.

#include <gtest/gtest.h>

#include "PresetTestSupport.h"

#include <map>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <thread>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korva::test;

namespace
{
juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

void expectShippedPresetsInPlace (const juce::File& presetsRoot)
{
    for (auto& name : shippedPresetFileNames())
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (fileBytes (presetsRoot.getChildFile ("Factory").getChildFile (name)), embeddedPreset (name));
    }
}

juce::String listText (const juce::File& presetsRoot)
{
    return presetsRoot.getChildFile (PresetManager::shippedListFileName).loadFileAsString();
}

/** Constructs a manager, as an instance of the plug-in does, and drops it. */
void constructInstance()
{
    ParameterHost host;
    host.makePresetManager();
}

/** Records the names created in, and renamed into, one folder. */
class FolderWatch
{
public:
    explicit FolderWatch (const juce::File& folder)
        : fd (inotify_init1 (IN_NONBLOCK))
    {
        inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_CREATE | IN_MOVED_TO);
    }

    ~FolderWatch() { ::close (fd); }

    juce::StringArray createdNames()
    {
        drain();
        return created;
    }
    juce::StringArray movedInNames()
    {
        drain();
        return movedIn;
    }

private:
    void drain()
    {
        alignas (inotify_event) char buffer[16384];

        for (;;)
        {
            const auto n = ::read (fd, buffer, sizeof (buffer));
            if (n <= 0)
                return;

            for (auto* p = buffer; p < buffer + n;)
            {
                auto* event = reinterpret_cast<inotify_event*> (p);
                if (event->len > 0)
                    ((event->mask & IN_CREATE) != 0 ? created : movedIn).add (juce::String::fromUTF8 (event->name));
                p += sizeof (inotify_event) + event->len;
            }
        }
    }

    int fd;
    juce::StringArray created, movedIn;
};

class PresetFolderTest : public ::testing::Test
{
protected:
    ScopedFreshHome home;
    juce::File root = presetsRootIn (home.home());
    juce::File factory = root.getChildFile ("Factory");
    juce::File user = root.getChildFile ("User");
};
} // namespace

//==============================================================================
// First use needs a process in which nothing was installed yet.

TEST (PresetFirstUse, CreatesFoldersInstallsAndWritesTheList)
{
    if (! isTestChild())
    {
        ScopedFreshHome home;
        EXPECT_EQ (runCurrentTestInChild (home.home()), 0);
        return;
    }

    ASSERT_FALSE (PresetManager::factoryPresetsInstalled.load());
    const auto root = presetsRootIn (juce::File ("~"));

    ParameterHost host;
    auto manager = host.makePresetManager();

    EXPECT_TRUE (PresetManager::factoryPresetsInstalled.load());
    EXPECT_FALSE (PresetManager::factoryPresetUpdateFailed.load());
    EXPECT_EQ (manager->presetsRoot, root);
    EXPECT_TRUE (manager->factoryDir.isDirectory());
    EXPECT_TRUE (manager->userDir.isDirectory());

    expectShippedPresetsInPlace (root);
    EXPECT_EQ (listText (root), expectedShippedListText());

    // Default.zov was installed, so nothing was saved over it, and no temporary file stays.
    EXPECT_EQ (fileNamesIn (manager->factoryDir).size(), 10);
    EXPECT_EQ (fileNamesIn (root), juce::StringArray (PresetManager::shippedListFileName));
    EXPECT_TRUE (fileNamesIn (manager->userDir).isEmpty());
}

TEST (PresetFirstUse, ReadOnlyPresetsFolderInstallsButDoesNotSync)
{
    if (! isTestChild())
    {
        if (! canRunUnprivileged())
            GTEST_SKIP() << "setpriv is needed to drop root's write access";

        ScopedFreshHome home;
        const auto root = presetsRootIn (home.home());
        const auto factory = root.getChildFile ("Factory");
        ASSERT_TRUE (factory.createDirectory());
        ASSERT_TRUE (root.getChildFile ("User").createDirectory());
        ASSERT_TRUE (factory.getChildFile ("Default.zov").replaceWithText ("edited default"));
        ASSERT_TRUE (factory.getChildFile ("Heat.zov").replaceWithText ("edited heat"));
        handOverToUnprivilegedUser (home.home());
        setMode (root, 0555);

        EXPECT_EQ (runCurrentTestInChild (home.home(), ChildUser::nobody), 0);

        // The install rewrote Default.zov and added the missing presets, but left the
        // edited one; the sync, which would restore it, never ran.
        EXPECT_EQ (fileBytes (factory.getChildFile ("Default.zov")), embeddedPreset ("Default.zov"));
        EXPECT_EQ (factory.getChildFile ("Heat.zov").loadFileAsString(), "edited heat");
        EXPECT_EQ (fileBytes (factory.getChildFile ("Solo Sizzler.zov")), embeddedPreset ("Solo Sizzler.zov"));
        EXPECT_FALSE (root.getChildFile (PresetManager::shippedListFileName).exists());
        return;
    }

    constructInstance();
    EXPECT_TRUE (PresetManager::factoryPresetUpdateFailed.load());
}

TEST (PresetFirstUse, UnwritableFoldersAreLeftUntouched)
{
    if (! isTestChild())
    {
        if (! canRunUnprivileged())
            GTEST_SKIP() << "setpriv is needed to drop root's write access";

        ScopedFreshHome home;
        const auto root = presetsRootIn (home.home());
        ASSERT_TRUE (root.getChildFile ("Factory").createDirectory());
        ASSERT_TRUE (root.getChildFile ("User").createDirectory());
        handOverToUnprivilegedUser (home.home());
        setMode (root.getChildFile ("Factory"), 0555);
        setMode (root.getChildFile ("User"), 0555);
        setMode (root, 0555);

        EXPECT_EQ (runCurrentTestInChild (home.home(), ChildUser::nobody), 0);

        EXPECT_TRUE (fileNamesIn (root).isEmpty());
        EXPECT_TRUE (fileNamesIn (root.getChildFile ("Factory")).isEmpty());
        EXPECT_TRUE (fileNamesIn (root.getChildFile ("User")).isEmpty());
        return;
    }

    ParameterHost host;
    auto manager = host.makePresetManager();
    EXPECT_TRUE (PresetManager::factoryPresetUpdateFailed.load());

    // The default preset could not be saved either; a save into a read-only folder
    // reports it and leaves no temporary file behind.
    const auto result = manager->savePresetFile (manager->userDir.getChildFile ("Mine.zov"));
    EXPECT_EQ (result.code, 3);
    EXPECT_EQ (result.reason, "Write access denied for preset target.");
}

// Links the user put into the Factory folder: the install and the sync never write
// through them, and report the factory update as failed instead.
namespace
{
struct UsersFiles
{
    juce::File folder;
    std::map<juce::String, juce::MemoryBlock> bytes;
};

/** A folder of the user's holding their own Default.zov and Heat.zov. */
UsersFiles makeUsersFolder (const juce::File& home)
{
    UsersFiles mine { home.getChildFile ("My Presets"), {} };
    EXPECT_TRUE (mine.folder.createDirectory().wasOk());

    for (auto* name : { "Default.zov", "Heat.zov" })
    {
        const juce::String text ("the user's own " + juce::String (name));
        EXPECT_TRUE (mine.folder.getChildFile (name).replaceWithText (text));
        mine.bytes[name] = fileBytes (mine.folder.getChildFile (name));
    }

    return mine;
}

void expectUsersFilesUntouched (const UsersFiles& mine)
{
    EXPECT_EQ (fileNamesIn (mine.folder), juce::StringArray ({ "Default.zov", "Heat.zov" }));

    for (auto& [name, bytes] : mine.bytes)
        EXPECT_EQ (fileBytes (mine.folder.getChildFile (name)).toString(), bytes.toString()) << name;
}

/** In a fresh process, so the first instance installs; a second one only syncs. */
void constructTwoInstancesReportingFailure()
{
    ASSERT_FALSE (PresetManager::factoryPresetsInstalled.load());

    for (int instance = 0; instance < 2; ++instance)
    {
        constructInstance();
        EXPECT_TRUE (PresetManager::factoryPresetUpdateFailed.load()) << instance;
    }
}
} // namespace

TEST (PresetFactoryLinks, AFactoryFolderLinkedToTheUsersFolderIsNotWrittenThrough)
{
    if (! isTestChild())
    {
        ScopedFreshHome home;
        const auto root = presetsRootIn (home.home());
        ASSERT_TRUE (root.createDirectory().wasOk());
        const auto mine = makeUsersFolder (home.home());
        ASSERT_TRUE (mine.folder.createSymbolicLink (root.getChildFile ("Factory"), false));

        EXPECT_EQ (runCurrentTestInChild (home.home()), 0);

        expectUsersFilesUntouched (mine);
        EXPECT_TRUE (root.getChildFile ("Factory").isSymbolicLink());

        // Nothing was retired on the strength of it, and the old list was kept.
        EXPECT_FALSE (root.getChildFile (PresetManager::shippedListFileName).exists());
        return;
    }

    constructTwoInstancesReportingFailure();
}

TEST (PresetFactoryLinks, LinksInPlaceOfFactoryPresetsAreLeftAsTheyAre)
{
    if (! isTestChild())
    {
        ScopedFreshHome home;
        const auto factory = presetsRootIn (home.home()).getChildFile ("Factory");
        ASSERT_TRUE (factory.createDirectory().wasOk());
        const auto mine = makeUsersFolder (home.home());

        // Default.zov is rewritten by every install, Heat.zov by every sync.
        for (auto& [name, bytes] : mine.bytes)
            ASSERT_TRUE (mine.folder.getChildFile (name).createSymbolicLink (factory.getChildFile (name), false));

        EXPECT_EQ (runCurrentTestInChild (home.home()), 0);

        expectUsersFilesUntouched (mine);

        for (auto& [name, bytes] : mine.bytes)
            EXPECT_TRUE (factory.getChildFile (name).isSymbolicLink()) << name;

        // The other shipped presets are installed as usual.
        EXPECT_EQ (fileBytes (factory.getChildFile ("Solo Sizzler.zov")), embeddedPreset ("Solo Sizzler.zov"));
        return;
    }

    constructTwoInstancesReportingFailure();
}

// Another program (a sync tool) swaps the Factory folder for a link to a folder of the
// user's, again and again, while instances install and sync the factory presets. Every
// file is checked and written inside the Factory folder held open, so nothing is ever
// written, renamed or left behind in the user's folder.
TEST (PresetFactoryLinks, AFactoryFolderSwappedForALinkMidSyncIsNeverWrittenThrough)
{
    ScopedFreshHome home;
    ParameterHost host;
    const PresetFolders folders ("zovrin", "KORVA");
    folders.createFolders();
    const FactoryPresets factoryPresets (folders, [] (const juce::String&)
                                         { return true; });
    factoryPresets.install();

    const auto mine = makeUsersFolder (home.home());
    const auto parked = folders.presetsRoot.getChildFile ("parked");
    ASSERT_TRUE (mine.folder.createSymbolicLink (parked, true));

    // The real Factory folder moves between the two names; a descriptor follows it, to
    // take a preset away before each round so that every round writes.
    const int realFactory = ::open (folders.factoryDir.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE (realFactory, 0);

    std::atomic<bool> stop { false };
    std::thread swapper ([&]
                         {
        while (! stop.load())
            ::renameat2 (AT_FDCWD, folders.factoryDir.getFullPathName().toRawUTF8(), AT_FDCWD,
                         parked.getFullPathName().toRawUTF8(), RENAME_EXCHANGE); });

    for (int round = 0; round < 300; ++round)
    {
        ::unlinkat (realFactory, "Heat.zov", 0);
        ::unlinkat (realFactory, "Default.zov", 0);
        factoryPresets.install();
        factoryPresets.sync();
    }

    stop = true;
    swapper.join();
    ::close (realFactory);

    expectUsersFilesUntouched (mine);
}

// A write killed half-way (the host crashed, say) leaves its temporary file behind. The
// next save removes those of its folder, and the next scan of the list those of every
// folder the plug-in writes into, once they are over a minute old: a younger one may be
// another instance's write in progress. Nothing but such files is touched.
TEST_F (PresetFolderTest, WhatAKilledWriteLeftBehindIsRemovedOnceItIsAMinuteOld)
{
    ParameterHost host;
    auto manager = host.makePresetManager();

    const auto place = [] (const juce::File& folder, const char* name, int ageSeconds, bool asLink = false)
    {
        const auto path = folder.getChildFile (name).getFullPathName();

        if (asLink)
            ASSERT_EQ (::symlink ("elsewhere", path.toRawUTF8()), 0);
        else
            ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("half"));

        const timespec when[2] { { std::time (nullptr) - ageSeconds, 0 }, { std::time (nullptr) - ageSeconds, 0 } };
        ASSERT_EQ (::utimensat (AT_FDCWD, path.toRawUTF8(), when, AT_SYMLINK_NOFOLLOW), 0);
    };

    for (const auto& folder : { root, factory, user })
    {
        place (folder, "korva_temp0123abcd.tmp", 120);
        place (folder, "korva_temp1a2b2.tmp", 3600);
        place (folder, "korva_tempfeed1.tmp", 0);
        place (folder, "korva_tempnotes.tmp", 3600);
        place (folder, "korva_temp0123.tmp.bak", 3600);
        place (folder, "my korva_temp0123.tmp", 3600);
        place (folder, "korva_tempdead.tmp", 3600, true);
    }

    const auto leftovers = [] (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
            if (entry.getFile().getFileName().contains ("korva_temp"))
                names.add (entry.getFile().getFileName());
        if (folder.getChildFile ("korva_tempdead.tmp").isSymbolicLink())
            names.addIfNotAlreadyThere ("korva_tempdead.tmp");
        names.sort (false);
        return names;
    };

    juce::StringArray untouched { "korva_temp0123.tmp.bak", "korva_temp0123abcd.tmp", "korva_temp1a2b2.tmp",
                                  "korva_tempdead.tmp", "korva_tempfeed1.tmp", "korva_tempnotes.tmp", "my korva_temp0123.tmp" };
    juce::StringArray cleaned { "korva_temp0123.tmp.bak", "korva_tempdead.tmp", "korva_tempfeed1.tmp", "korva_tempnotes.tmp",
                                "my korva_temp0123.tmp" };
    untouched.sort (false);
    cleaned.sort (false);

    ASSERT_EQ (manager->savePresetFile (user.getChildFile ("Mine.zov")).code, 0);
    EXPECT_EQ (leftovers (user), cleaned);
    EXPECT_EQ (leftovers (factory), untouched);
    EXPECT_EQ (leftovers (root), untouched);

    manager->removeStaleTemporaries();

    for (const auto& folder : { root, factory, user })
        EXPECT_EQ (leftovers (folder), cleaned) << folder.getFullPathName();
}

//==============================================================================
TEST_F (PresetFolderTest, EditedOrDeletedFactoryPresetsAreRestored)
{
    constructInstance();
    ASSERT_TRUE (factory.getChildFile ("Heat.zov").replaceWithText ("<KORVAParamsV1/>"));
    ASSERT_TRUE (factory.getChildFile ("Classic OD.zov").deleteFile());

    constructInstance();

    expectShippedPresetsInPlace (root);
    EXPECT_FALSE (PresetManager::factoryPresetUpdateFailed.load());
}

// Whatever stands in a shipped preset's place, only the exact embedded bytes count as up
// to date: an edit of the same length, a longer file and a FIFO (which must not block the
// constructor) are all replaced by the shipped file.
TEST_F (PresetFolderTest, OnlyTheExactShippedBytesCountAsUpToDate)
{
    const juce::String name = "Heat.zov";
    const auto shipped = embeddedPreset (name);
    ASSERT_GT (shipped.getSize(), 1u);

    const auto sameLengthOtherBytes = [&]
    {
        auto edited = shipped;
        auto* bytes = static_cast<char*> (edited.getData());
        bytes[edited.getSize() - 2] = bytes[edited.getSize() - 2] == 'x' ? 'y' : 'x';
        return edited;
    }();

    const auto longer = [&]
    {
        auto edited = shipped;
        edited.append ("\n", 1);
        return edited;
    }();

    struct Case
    {
        const char* what;
        std::function<bool (const juce::File&)> replace;
    };

    const Case cases[] = {
        { "same length, other bytes", [&] (const juce::File& f)
          { return f.replaceWithData (sameLengthOtherBytes.getData(), sameLengthOtherBytes.getSize()); } },
        { "one byte longer", [&] (const juce::File& f)
          { return f.replaceWithData (longer.getData(), longer.getSize()); } },
        { "a FIFO", [] (const juce::File& f)
          { return f.deleteFile() && ::mkfifo (f.getFullPathName().toRawUTF8(), 0644) == 0; } },
    };

    constructInstance();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto target = factory.getChildFile (name);
        ASSERT_TRUE (c.replace (target));

        constructInstance();

        EXPECT_EQ (fileBytes (target), shipped);
        expectShippedPresetsInPlace (root);
        EXPECT_FALSE (PresetManager::factoryPresetUpdateFailed.load());
    }
}

TEST_F (PresetFolderTest, OldListLinesRetireOnlyFactoryPresets)
{
    struct Case
    {
        const char* listLine;
        const char* existingFile; // relative to the Presets folder
        bool deleted;
    };

    const std::vector<Case> cases {
        { "Factory/Retired One.zov", "Factory/Retired One.zov", true },
        { "/Factory/Retired Two.zov", "Factory/Retired Two.zov", true },
        { "Factory\\Retired Three.zov", "Factory/Retired Three.zov", true },
        { "  Factory//Retired Four.zov  ", "Factory/Retired Four.zov", true },
        { "User/Mine.zov", "User/Mine.zov", false },
        { "user/Lower.zov", "User/Lower.zov", false },
        { "./User/Dotted.zov", "User/Dotted.zov", false },
        { "Factory/../User/Climb.zov", "User/Climb.zov", false },
        { "Factory/./Here.zov", "Factory/Here.zov", false },
        { "Backups/x.txt", "Backups/x.txt", false },
        { "Factory/notes.txt", "Factory/notes.txt", false },
        { "Factory/Sub/Deep.zov", "Factory/Sub/Deep.zov", false },
        { "Loose.zov", "Loose.zov", false },
        { "Factory\\Heat.zov", "Factory/Heat.zov", false }, // still shipped
        { "Factory/heat.zov", "Factory/heat.zov", false },  // the shipped file on a volume that ignores case
    };

    constructInstance();

    juce::String oldList;
    for (auto& c : cases)
    {
        // Mixed line ends: every one of them ends a line.
        oldList << c.listLine << (oldList.length() % 2 == 0 ? "\r\n" : "\r");
        const auto file = root.getChildFile (c.existingFile);
        if (! file.existsAsFile())
        {
            ASSERT_TRUE (file.create().wasOk() && file.replaceWithText ("bytes of " + juce::String (c.existingFile)));
        }
    }
    ASSERT_TRUE (root.getChildFile (PresetManager::shippedListFileName).replaceWithText (oldList));

    constructInstance();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.listLine);
        EXPECT_EQ (! root.getChildFile (c.existingFile).existsAsFile(), c.deleted);
    }

    expectShippedPresetsInPlace (root);
    EXPECT_EQ (listText (root), expectedShippedListText());
    EXPECT_FALSE (PresetManager::factoryPresetUpdateFailed.load());
}

TEST_F (PresetFolderTest, ListLinesNeverFollowALinkOutOfTheFactoryFolder)
{
    constructInstance();
    const auto mine = user.getChildFile ("Mine.zov");
    ASSERT_TRUE (mine.replaceWithText ("mine"));
    ASSERT_TRUE (mine.createSymbolicLink (factory.getChildFile ("Linked.zov"), false));
    ASSERT_TRUE (root.getChildFile (PresetManager::shippedListFileName).replaceWithText ("Factory/Linked.zov\n"));

    constructInstance();

    EXPECT_TRUE (factory.getChildFile ("Linked.zov").isSymbolicLink());
    EXPECT_EQ (mine.loadFileAsString(), "mine");
}

TEST_F (PresetFolderTest, WithoutAnOldListNothingIsDeleted)
{
    constructInstance();
    ASSERT_TRUE (factory.getChildFile ("Extra.zov").replaceWithText ("extra"));

    for (const bool listFileExists : { true, false })
    {
        const auto listFile = root.getChildFile (PresetManager::shippedListFileName);
        ASSERT_TRUE (listFileExists ? listFile.replaceWithText ({}) : listFile.deleteFile());

        constructInstance();

        EXPECT_TRUE (factory.getChildFile ("Extra.zov").existsAsFile());
        EXPECT_EQ (listText (root), expectedShippedListText());
    }
}

TEST_F (PresetFolderTest, UnwritableListFileRaisesTheFlagWithEveryPresetInPlace)
{
    constructInstance();
    ASSERT_FALSE (PresetManager::factoryPresetUpdateFailed.load());

    // A folder in the list file's place, with something in it, cannot be replaced.
    const auto listFile = root.getChildFile (PresetManager::shippedListFileName);
    ASSERT_TRUE (listFile.deleteFile());
    ASSERT_TRUE (listFile.getChildFile ("keep").create().wasOk());

    constructInstance();

    EXPECT_TRUE (PresetManager::factoryPresetUpdateFailed.load());
    expectShippedPresetsInPlace (root);

    // Once it can be written again, the next instance clears the flag.
    ASSERT_TRUE (listFile.deleteRecursively());
    constructInstance();
    EXPECT_FALSE (PresetManager::factoryPresetUpdateFailed.load());
}

TEST_F (PresetFolderTest, TemporaryFilesAreWrittenBesideTheTargetAndNeverEndInZov)
{
    constructInstance();
    ASSERT_TRUE (factory.getChildFile ("Heat.zov").deleteFile());

    FolderWatch factoryWatch (factory), userWatch (user);
    constructInstance(); // restores Heat.zov through a temporary file

    ParameterHost host;
    auto manager = host.makePresetManager();
    ASSERT_EQ (manager->savePresetFile (user.getChildFile ("Mine.zov")).code, 0);

    for (auto* watch : { &factoryWatch, &userWatch })
    {
        const auto created = watch->createdNames();
        EXPECT_FALSE (created.isEmpty());
        for (auto& name : created)
            EXPECT_FALSE (name.endsWithIgnoreCase (".zov")) << name;
    }

    EXPECT_TRUE (factoryWatch.movedInNames().contains ("Heat.zov"));
    EXPECT_TRUE (userWatch.movedInNames().contains ("Mine.zov"));
    EXPECT_EQ (fileNamesIn (user), juce::StringArray ("Mine.zov"));
    EXPECT_EQ (fileNamesIn (factory).size(), 10);
}

TEST_F (PresetFolderTest, AnUnchangedListIsLeftAsItIsAndOnlyAChangedOneIsRewritten)
{
    constructInstance();
    const auto listFile = root.getChildFile (PresetManager::shippedListFileName);
    ASSERT_EQ (listText (root), expectedShippedListText());

    {
        // A later instance finds every preset and the list as it would write them: it
        // creates nothing and moves nothing in, so the list is not written again.
        FolderWatch rootWatch (root), factoryWatch (factory);
        constructInstance();

        EXPECT_TRUE (rootWatch.createdNames().isEmpty());
        EXPECT_TRUE (rootWatch.movedInNames().isEmpty());
        EXPECT_TRUE (factoryWatch.createdNames().isEmpty());
        EXPECT_FALSE (PresetManager::factoryPresetUpdateFailed.load());
        EXPECT_EQ (listText (root), expectedShippedListText());
    }

    // The same lines with other line ends, or one line short, are not what this version
    // writes: the list is rewritten.
    for (const auto& text : { expectedShippedListText().replace ("\n", "\r\n"),
                              expectedShippedListText().fromFirstOccurrenceOf ("\n", false, false) })
    {
        ASSERT_TRUE (listFile.replaceWithText (text, false, false, nullptr));

        FolderWatch rootWatch (root);
        constructInstance();

        EXPECT_TRUE (rootWatch.movedInNames().contains (PresetManager::shippedListFileName));
        EXPECT_FALSE (PresetManager::factoryPresetUpdateFailed.load());
        EXPECT_EQ (listText (root), expectedShippedListText());
    }
}

TEST_F (PresetFolderTest, AListLinkedToTheSameTextIsStillReplacedByAFileOfItsOwn)
{
    constructInstance();

    const auto listFile = root.getChildFile (PresetManager::shippedListFileName);
    const auto elsewhere = home.home().getChildFile ("list elsewhere.txt");
    ASSERT_TRUE (elsewhere.replaceWithText (expectedShippedListText(), false, false, nullptr));
    ASSERT_TRUE (listFile.deleteFile());
    ASSERT_TRUE (elsewhere.createSymbolicLink (listFile, true));

    constructInstance();

    EXPECT_FALSE (listFile.isSymbolicLink());
    EXPECT_EQ (listText (root), expectedShippedListText());
    EXPECT_EQ (elsewhere.loadFileAsString(), expectedShippedListText());
    EXPECT_FALSE (PresetManager::factoryPresetUpdateFailed.load());
}
