// Preset files and preset ids as outside input: special files in place of presets and of
// the shipped list, and ids or save targets that point out of the preset folders.

#include <gtest/gtest.h>

#include "PresetTestSupport.h"
#include "processor/PluginProcessor.h"
#include "support/TestHelpers.h"

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

using namespace korva::test;

namespace
{

bool makeFifo (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    return ::mkfifo (file.getFullPathName().toRawUTF8(), 0644) == 0;
}

/** Runs work on a thread of its own and waits for it with a timeout. A reader that is
    stuck opening the FIFO is set free by opening the FIFO for writing (and closing it
    again, which it reads as the end), so a hang fails the test instead of stalling the
    run. */
bool finishesWithoutHanging (const std::function<void()>& work, const juce::File& fifo)
{
    std::promise<void> done;
    auto finished = done.get_future();
    std::thread worker ([&]
                        { work(); done.set_value(); });

    const bool inTime = finished.wait_for (std::chrono::seconds (5)) == std::future_status::ready;

    while (finished.wait_for (std::chrono::milliseconds (50)) != std::future_status::ready)
    {
        const auto fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);

        if (fd >= 0)
            ::close (fd);
    }

    worker.join();
    return inTime;
}

class OutsidePresetFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = host.makePresetManager();
        host.loadedIds.clear();
    }

    float value (const char* id) { return getPlainValue (host.parameters, id); }

    ScopedFreshHome home;
    ParameterHost host;
    std::unique_ptr<PresetManager> manager;
};

} // namespace

//==============================================================================
TEST_F (OutsidePresetFileTest, AFifoNamedLikeAPresetIsNotLoadedAndDoesNotBlock)
{
    const auto fifo = manager->userDir.getChildFile ("Pipe.zov");
    ASSERT_TRUE (makeFifo (fifo));

    bool loaded = true;
    EXPECT_TRUE (finishesWithoutHanging ([&]
                                         { loaded = host.load (*manager, fifo); },
                                         fifo));
    EXPECT_FALSE (loaded);
    EXPECT_TRUE (host.loadedIds.isEmpty());
}

TEST_F (OutsidePresetFileTest, ADeviceNamedLikeAPresetIsNotLoaded)
{
    const auto link = manager->userDir.getChildFile ("Zero.zov");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (link, true));

    EXPECT_FALSE (host.load (*manager, link));
    EXPECT_TRUE (host.loadedIds.isEmpty());

    // A link to an ordinary preset file still loads.
    const auto target = manager->getFactoryPresetFile ("Heat");
    const auto linked = manager->userDir.getChildFile ("Linked.zov");
    ASSERT_TRUE (target.createSymbolicLink (linked, true));
    EXPECT_TRUE (host.load (*manager, linked));
}

TEST (OutsidePresetFolder, AFifoInPlaceOfTheShippedListDoesNotBlockTheProcessor)
{
    const ScopedFreshHome home;
    const auto list = presetsRootIn (home.home()).getChildFile (PresetManager::shippedListFileName);
    ASSERT_TRUE (makeFifo (list));

    std::unique_ptr<KorvaAudioProcessor> processor;
    EXPECT_TRUE (finishesWithoutHanging ([&]
                                         { processor = std::make_unique<KorvaAudioProcessor>(); },
                                         list));
    ASSERT_NE (processor, nullptr);

    // The list counted as unreadable: nothing was retired, and a real list took its place.
    EXPECT_TRUE (list.existsAsFile());
    EXPECT_EQ (list.loadFileAsString(), expectedShippedListText());
    EXPECT_EQ (fileNamesIn (processor->getPresetManager()->factoryDir, ".zov").size(), shippedPresetFileNames().size());
    processor.reset();
}

//==============================================================================
TEST_F (OutsidePresetFileTest, PresetIdsResolveOnlyInsideThePresetFolders)
{
    ASSERT_TRUE (manager->userDir.getChildFile ("Mine.zov").replaceWithText ("x"));

    const auto user = [this] (const char* name)
    { return manager->userDir.getChildFile (name); };
    const auto factory = [this] (const char* name)
    { return manager->factoryDir.getChildFile (name); };
    const auto presets = [this] (const char* path)
    { return juce::File (manager->presetsRoot.getFullPathName() + "/" + path); };

    const struct
    {
        const char* id;
        juce::File expected;
    } cases[] {
        { "User/Mine", user ("Mine.zov") },
        { "User/Mine.zov", user ("Mine.zov.zov") }, // an id with a folder names only its own file
        { "Factory/Heat", factory ("Heat.zov") },
        { "User/Sub Folder/Deep", user ("Sub Folder/Deep.zov") },
        { "Mine", user ("Mine.zov") },
        { "Heat", factory ("Heat.zov") },
        { "Not There", user ("Not There.zov") },
        // Every character counts: blanks at the ends are part of the names.
        { " Factory/Heat ", presets (" Factory/Heat .zov") },
        { "Lead .zov", user ("Lead .zov") },
        // A folder of the user's own beside Factory and User, as a pack dropped in.
        { "Other/Thing", presets ("Other/Thing.zov") },
        { "~/x", presets ("~/x.zov") }, // "~" is a folder's name here, never a home
        // Anything that would leave the folders of the Presets folder names no preset.
        { "User/../../../x", {} },
        { "User/../User/Mine", {} },
        { "Factory/../../../../etc/passwd", {} },
        { "../Elsewhere", {} },
        { "..", {} },
        { ".", {} },
        { "User/./Mine", {} },
        { "/etc/passwd", {} },
        { "C:/x", presets ("C:/x.zov") }, // a folder "C:" here, never a drive
        { "User//Mine", {} },
        // "..zov" and "...zov" are never listed: their names would be folder steps in any id.
        { "User/..", {} },
        { "User/.", {} },
        { "User/.. ", presets ("User/.. .zov") },
        { "Factory", user ("Factory.zov") }, // a bare name: the User path
        { "Mine.zov", user ("Mine.zov") },   // a bare name loses a typed ".zov"
        { "User/~Mine", juce::File (manager->userDir.getFullPathName() + "/~Mine.zov") },
        { "~Mine", juce::File (manager->userDir.getFullPathName() + "/~Mine.zov") },
        { "", {} },
    };

    for (const auto& c : cases)
    {
        const auto resolved = resolvePresetFile (*manager, c.id);
        EXPECT_EQ (resolved.getFullPathName(), c.expected.getFullPathName()) << c.id;

        if (resolved != juce::File())
        {
            EXPECT_TRUE (manager->isInsidePresetFolders (resolved)) << c.id;
        }
    }
}

// Ids reach the resolver from host states, the clipboard and the list, and whatever
// their bytes it reads them safely. An id that is not UTF-8 text names no file: read as
// text, a lone continuation byte is a "/" to the framework's string functions, which then
// step back past the name's start.
TEST_F (OutsidePresetFileTest, IdsThatAreNotTextNameNoFile)
{
    const std::string ids[] = {
        "Uscrx\xafLead ", // a bare name, as an older host state carries it
        "User/Lead\xaf",
        "User/\xc0\xafLead", // an overlong "/"
        "User/Trail\xe2",    // a name ending in a lead byte
        "User/\xed\xa0\x80", // half of a UTF-16 pair
        "\xaf",
    };

    // A file of the first name, so that a bare id would have something to find.
    const auto raw = manager->userDir.getFullPathName().toStdString() + "/" + ids[0] + ".zov";
    const int fd = ::open (raw.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE (fd, 0);
    ::close (fd);

    for (const auto& bytes : ids)
    {
        SCOPED_TRACE (juce::String::toHexString (bytes.data(), (int) bytes.size(), 0));
        const auto id = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
        ASSERT_EQ (std::string (id.toRawUTF8()), bytes); // kept byte for byte

        EXPECT_EQ (resolvePresetFile (*manager, id), juce::File());
    }
}

TEST_F (OutsidePresetFileTest, OddNamesAreInsideOnlyWhenTheListWouldShowThem)
{
    // Paths as the directory walk of the framework builds them from raw names. A folder
    // name ending in a lone UTF-8 lead byte sent the framework's isAChildOf climbing
    // for ever (a stack overflow); such a path is never inside, nor is any name the
    // preset list leaves out. The others are ordinary names.
    const auto user = manager->userDir.getFullPathName().toStdString();
    const auto factory = manager->factoryDir.getFullPathName().toStdString();

    struct Case
    {
        std::string path;
        bool inside;
    };

    const Case cases[] = {
        { user + "/dir\xe2/Crash.zov", false },
        { user + "/Line\nBreak.zov", false },
        { user + "/Bass/Tab\tStop.zov", false },
        { user + "/\x1b[31mRed.zov", false },
        { user + "/Del\x7f.zov", false },
        { user + "/CSI \xc2\x9b\x33\x31m.zov",
          false },
        { user + "/Non\xef\xbf\xbe.zov", false },
        { user + "/Mine.zov", true },
        { user + "/Bass/Fat.zov", true },
        { user + "/Back\\slash.zov", true },
        { user + "/Amp \xf0\x9f\x8e\xb8.zov", true },
        { user + "/" + std::string (251, 'L') + ".zov", true },
        { factory + "/Heat.zov", true },
        { user, false },
        { user + "/~Lead.zov", true }, // a name, not the home folder
        { user + "/A:B.zov", true },   // a drive or a stream only on Windows
        { manager->presetsRoot.getFullPathName().toStdString() + "/Loose.zov", false },
    };

    for (const auto& c : cases)
    {
        const juce::File file (juce::String (juce::CharPointer_UTF8 (c.path.c_str())));
        EXPECT_EQ (manager->isInsidePresetFolders (file), c.inside) << juce::String::toHexString (c.path.data(), (int) c.path.size(), 0);
    }

    // What is inside can be saved, found by its id and loaded.
    const auto backslash = manager->userDir.getChildFile ("Back\\slash.zov");
    ASSERT_EQ (manager->savePresetFile (backslash).code, 0);
    EXPECT_EQ (resolvePresetFile (*manager, "User/Back\\slash"), backslash);
    EXPECT_TRUE (host.load (*manager, backslash));
    EXPECT_EQ (host.loadedIds, juce::StringArray ("User/Back\\slash"));
}

TEST_F (OutsidePresetFileTest, NothingIsSavedOutsideThePresetFolders)
{
    const auto escape = manager->userDir.getFullPathName() + "/../../../Escaped.zov";
    const juce::File targets[] {
        juce::File (escape),
        manager->presetsRoot.getChildFile ("User/../../Escaped.zov"),
        home.home().getChildFile ("Escaped.zov"),
        manager->presetsRoot.getChildFile ("Loose.zov"),
    };

    for (const auto& target : targets)
    {
        const auto result = manager->savePresetFile (target);
        EXPECT_EQ (result.code, 1) << target.getFullPathName();
        EXPECT_FALSE (target.exists()) << target.getFullPathName();
    }

    EXPECT_TRUE (fileNamesIn (home.home(), ".zov").isEmpty());
    EXPECT_TRUE (fileNamesIn (manager->presetsRoot, ".zov").isEmpty());

    // The folders themselves, and folders below them, still take presets.
    EXPECT_EQ (manager->savePresetFile (manager->userDir.getChildFile ("Sub/Mine.zov")).code, 0);
    EXPECT_EQ (manager->savePresetFile (manager->getFactoryPresetFile ("Default")).code, 0);
}
