#include "editor/presets/PresetList.h"
#include "state/PresetFolderScan.h"
#include "support/TestHelpers.h"
#include "support/TestProcesses.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using korva::presets::PresetEntry;

namespace
{
/** A preset folder of its own for each test, removed afterwards. */
class PresetFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The preset folder sits one level down, so that links climbing out of it reach
        // only this test's own folder and never the whole temporary directory.
        scratch = korva::test::makeScratchFolder ("korva-presetlist");
        root = scratch.getChildFile ("Presets");
        ASSERT_TRUE (root.createDirectory());
    }

    // Removed by the standard library, which takes names as bytes: the framework's own
    // recursive delete would build juce::Strings from the odd names some cases leave.
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all (scratch.getFullPathName().toStdString(), ignored);
    }

    void add (const juce::String& relativePath)
    {
        auto file = root.getChildFile (relativePath);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText ("<preset/>"));
    }

    /** Creates a preset file, and the folders on its way, by a path of raw bytes below
        the preset folder: some of these names cannot pass through juce::String. */
    static void addRaw (const juce::File& folder, const std::string& relativePath)
    {
        const auto base = folder.getFullPathName().toStdString() + "/";

        for (auto slash = relativePath.find ('/'); slash != std::string::npos; slash = relativePath.find ('/', slash + 1))
            ::mkdir ((base + relativePath.substr (0, slash)).c_str(), 0755);

        const int fd = ::open ((base + relativePath).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE (fd, 0) << relativePath;
        ASSERT_EQ (::write (fd, "<preset/>", 9), 9);
        ::close (fd);
    }

    void addRaw (const std::string& relativePath) { addRaw (root, relativePath); }

    /** A symbolic link at a path below the preset folder, pointing where it says. */
    void link (const juce::String& target, const juce::String& relativePath)
    {
        const auto at = root.getChildFile (relativePath);
        ASSERT_TRUE (at.getParentDirectory().createDirectory());
        ASSERT_EQ (::symlink (target.toRawUTF8(), at.getFullPathName().toRawUTF8()), 0) << relativePath;
    }

    std::vector<juce::String> scannedIds() const
    {
        std::vector<juce::String> ids;
        for (const auto& entry : korva::presets::scanPresetFolder (root))
            ids.push_back (entry.id);
        return ids;
    }

    juce::File scratch, root;
};

std::vector<juce::String> idsOf (const std::vector<PresetEntry>& entries)
{
    std::vector<juce::String> ids;
    for (const auto& e : entries)
        ids.push_back (e.id);
    return ids;
}

std::vector<PresetEntry> entriesFor (std::initializer_list<const char*> ids)
{
    std::vector<PresetEntry> list;
    for (const auto* id : ids)
    {
        juce::String category, name;
        list.push_back ({ id, korva::presets::splitPresetId (id, category, name) ? name : juce::String (id) });
    }
    return list;
}
} // namespace

//==============================================================================
TEST (PresetIdRules, SplitTakesTheFirstFolderAndTheLastName)
{
    struct Case
    {
        const char* id;
        bool ok;
        const char* category;
        const char* name;
    };
    const Case cases[] = {
        { "Factory/Heat", true, "Factory", "Heat" },
        { "User/Bass/Fat", true, "User", "Fat" },
        { "User/", false, "", "" },
        { "/Heat", false, "", "" },
        { "Heat", false, "", "" },
        { "User//", false, "", "" },
        { "", false, "", "" },
        { "Ünïcode/Naïve", true, "Ünïcode", "Naïve" },
    };

    for (const auto& c : cases)
    {
        juce::String category, name;
        EXPECT_EQ (korva::presets::splitPresetId (juce::CharPointer_UTF8 (c.id), category, name), c.ok) << c.id;
        if (c.ok)
        {
            EXPECT_EQ (category, juce::String (juce::CharPointer_UTF8 (c.category))) << c.id;
            EXPECT_EQ (name, juce::String (juce::CharPointer_UTF8 (c.name))) << c.id;
        }
    }
}

// Only a preset whose file lies in the User folder is the user's to delete: an id's
// first name is that folder's exactly, blanks included, as the platform matches names.
TEST (PresetIdRules, FactoryIdsAreEveryFolderButUser)
{
    const bool caseSensitive = juce::File::areFileNamesCaseSensitive();

    struct Case
    {
        const char* id;
        bool factory;
    };
    const Case cases[] = {
        { "Factory/Heat", true },
        { "Other/X", true },
        { "Factory/Default", true },
        { "FACTORY/Heat", true },
        { " Factory/Heat ", true },
        { "User/Mine", false },
        { "User/Bass/Fat", false },
        { "user/Mine", caseSensitive },
        { "USER/Bass/Fat", caseSensitive },
        { " User/Lead", true }, // a pack folder named " User"
        { "User /Lead", true },
        { "Users/Lead", true },
        // Bare names, as older host states carry them, are looked up in User first.
        { " User\\Mine", false },
        { "  Factory\\Heat  ", false },
        { "Mine", false },
        { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (korva::presets::isFactoryPresetId (c.id), c.factory) << c.id;
}

//==============================================================================
TEST_F (PresetFolder, EmptyFolderListsOnlyTheDefault)
{
    const auto list = korva::presets::scanPresetFolder (root);
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].id, "Factory/Default");
    EXPECT_EQ (list[0].displayName, "Default");
}

TEST_F (PresetFolder, MissingFolderListsOnlyTheDefault)
{
    const auto list = korva::presets::scanPresetFolder (root.getChildFile ("absent"));
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].id, "Factory/Default");
}

TEST_F (PresetFolder, MissingDefaultIsAppendedLastAndAnExistingOneTakesItsSortedPlace)
{
    add ("User/Zeta.zov");
    add ("Factory/Heat.zov");
    EXPECT_EQ (scannedIds(), (std::vector<juce::String> { "Factory/Heat", "User/Zeta", "Factory/Default" }));

    add ("Factory/Default.zov");
    EXPECT_EQ (scannedIds(), (std::vector<juce::String> { "Factory/Default", "Factory/Heat", "User/Zeta" }));
}

TEST_F (PresetFolder, LooseFilesAreSkippedAndNestedOnesKeepTheirPath)
{
    add ("Loose.zov");
    add ("User/Bass/Fat.zov");
    add ("User/notes.txt");
    add ("User/.hidden.zov");

    const auto list = korva::presets::scanPresetFolder (root);
    EXPECT_EQ (idsOf (list), (std::vector<juce::String> { "User/.hidden", "User/Bass/Fat", "Factory/Default" }));
    EXPECT_EQ (list[1].displayName, "Fat");

    const auto grouped = korva::presets::groupPresetList (list);
    ASSERT_EQ (grouped.groups.size(), 2u);
    EXPECT_EQ (grouped.groups[1].category, "User");
    EXPECT_EQ (idsOf (grouped.groups[1].entries), (std::vector<juce::String> { "User/.hidden", "User/Bass/Fat" }));
}

TEST_F (PresetFolder, NumbersSortByValueAndCaseIsIgnored)
{
    add ("User/Preset 10.zov");
    add ("User/Preset 2.zov");
    add ("User/b.zov");
    add ("User/A.zov");

    EXPECT_EQ (scannedIds(), (std::vector<juce::String> { "User/A", "User/b", "User/Preset 2", "User/Preset 10",
                                                          "Factory/Default" }));
    EXPECT_EQ (juce::String ("User/abc").compareNatural ("User/ABC", false), 0);
}

TEST_F (PresetFolder, OnlyTheLowerCaseExtensionIsListedAndCut)
{
    // Linux matches the wildcard with case: ".ZOV" files are not presets here.
    add ("User/Loud.ZOV");
    add ("User/Tape.zov.zov");
    EXPECT_EQ (scannedIds(), (std::vector<juce::String> { "User/Tape.zov", "Factory/Default" }));
}

TEST_F (PresetFolder, AFileNamedOnlyTheExtensionIsUncategorised)
{
    add ("User/.zov");

    const auto list = korva::presets::scanPresetFolder (root);
    ASSERT_EQ (list.size(), 2u);
    EXPECT_EQ (list[0].id, "User/");
    EXPECT_EQ (list[0].displayName, "User/");

    const auto grouped = korva::presets::groupPresetList (list);
    ASSERT_EQ (grouped.uncategorised.size(), 1u);
    EXPECT_EQ (grouped.uncategorised[0].id, "User/");
}

// "..zov" would be listed as "User/." and "...zov" as "User/..": names that mean a
// folder in any path, not a preset.
TEST_F (PresetFolder, AFileNamedAsAFolderStepIsNotListed)
{
    add ("User/..zov");
    add ("User/...zov");
    add ("User/....zov");

    EXPECT_EQ (scannedIds(), (std::vector<juce::String> { "User/...", "Factory/Default" }));
}

TEST_F (PresetFolder, LinksBackUpTheTreeListEachPresetOnce)
{
    add ("Factory/Heat.zov");
    add ("User/Mine.zov");
    ASSERT_EQ (symlink ("..", root.getChildFile ("User/loop").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink ("../..", root.getChildFile ("User/up").getFullPathName().toRawUTF8()), 0);

    // Without the cycle check the scan walks "User/loop/loop/..." until the paths grow too
    // long, listing every preset again at each depth.
    const auto ids = scannedIds();

    EXPECT_EQ (std::count (ids.begin(), ids.end(), juce::String ("Factory/Heat")), 1);
    EXPECT_EQ (std::count (ids.begin(), ids.end(), juce::String ("User/Mine")), 1);
    EXPECT_EQ (std::count_if (ids.begin(), ids.end(), [] (const juce::String& id)
                              { return id.contains ("/loop/"); }),
               0);
}

//==============================================================================
// Names as outside input. A folder's names come from other file systems, archives and
// sync tools as bytes: only names that are UTF-8 text without control characters are
// listed (and so shown, loaded or deleted); the rest are left out, whether they name the
// file or a folder on its way.
TEST_F (PresetFolder, OnlyNamesThatAreTextFitToShowAreListed)
{
    const auto repeated = [] (const std::string& piece, int times)
    {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    };

    const auto utf8 = [] (const std::string& bytes)
    { return juce::String (juce::CharPointer_UTF8 (bytes.c_str())); };

    struct Case
    {
        const char* what;
        std::string path;   // raw bytes below the preset folder
        juce::String id;    // the listed id, or empty when the file is left out
        juce::String shown; // the name shown for it
    };

    const auto leftOut = [] (const char* what, const std::string& path)
    { return Case { what, path, {}, {} }; };

    const auto listed = [&] (const char* what, const std::string& path, const std::string& shown)
    {
        const auto id = path.substr (0, path.size() - 4); // without ".zov"
        return Case { what, path, utf8 (id), utf8 (shown) };
    };

    const Case cases[] = {
        // Not UTF-8: left out.
        leftOut ("overlong '/' repeated", "User/Bass " + repeated ("\xc0\xaf", 40) + ".zov"),
        leftOut ("overlong '/' without the extension", "User/Bass " + repeated ("\xc0\xaf", 40)),
        leftOut ("three-byte overlong", "User/Over\xe0\x80\xaf.zov"),
        leftOut ("name ending in a lone lead byte", "User/Trail\xe2"),
        leftOut ("lead byte cut short", "User/Cut\xe2\x82.zov"),
        leftOut ("stray continuation byte", "User/\x80Stray.zov"),
        leftOut ("encoded UTF-16 surrogate half", "User/Half \xed\xa0\x80.zov"),
        leftOut ("past U+10FFFF", "User/Big \xf4\x90\x80\x80.zov"),
        leftOut ("five-byte form", "User/Five \xf8\x88\x80\x80\x80.zov"),
        leftOut ("bytes never in UTF-8", "User/\xfe\xff.zov"),
        leftOut ("folder ending in a lone lead byte", "User/dir\xe2/Crash.zov"),
        leftOut ("overlong folder", "User/Dir\xc0\xaf/Inside.zov"),
        // Text, but not fit for a one-line label or the host state's XML: left out.
        leftOut ("newline", "User/Line\nBreak.zov"),
        leftOut ("carriage return", "User/Return\r.zov"),
        leftOut ("tab", "User/Tab\tStop.zov"),
        leftOut ("terminal escape sequence", "User/\x1b[31mRed\x1b[0m.zov"),
        leftOut ("bell", "User/Bell\x07.zov"),
        leftOut ("delete", "User/Del\x7f.zov"),
        leftOut ("C1 control sequence introducer", "User/CSI \xc2\x9b\x33\x31m.zov"),
        leftOut ("U+FFFE", "User/Non\xef\xbf\xbe.zov"),
        leftOut ("control character in a folder", "User/Tab\tDir/Inside.zov"),
        // Odd, but ordinary text: listed as they are.
        listed ("backslash", "User/Back\\slash.zov", "Back\\slash"),
        listed ("backslashes that look like a path", "User/..\\..\\Factory\\Heat.zov", "..\\..\\Factory\\Heat"),
        listed ("255 bytes", "User/" + std::string (251, 'L') + ".zov", std::string (251, 'L')),
        listed ("255 bytes of two-byte characters", "User/" + repeated ("\xc3\xa9", 125) + "x.zov",
                repeated ("\xc3\xa9", 125) + "x"),
        listed ("four-byte character", "User/Amp \xf0\x9f\x8e\xb8.zov", "Amp \xf0\x9f\x8e\xb8"),
        listed ("accents", "User/\xc3\x9cn\xc3\xaf\x63ode.zov",
                "\xc3\x9cn\xc3\xaf\x63ode"),
        listed ("ordinary folder", "User/Good Dir/Inside.zov", "Inside"),
    };

    for (const auto& c : cases)
        addRaw (c.path);

    const auto list = korva::presets::scanPresetFolder (root);
    const auto ids = idsOf (list);
    size_t expectedSize = 1; // "Factory/Default", appended

    for (const auto& c : cases)
    {
        if (c.id.isEmpty())
            continue;

        ++expectedSize;
        ASSERT_EQ (std::count (ids.begin(), ids.end(), c.id), 1) << c.what;
        EXPECT_EQ (list[(size_t) korva::presets::findPresetIndex (list, c.id)].displayName, c.shown) << c.what;
    }

    // Everything else was left out: the list holds just the above.
    EXPECT_EQ (list.size(), expectedSize);

    for (const auto& entry : list)
    {
        juce::StringArray names;
        names.addTokens (entry.id, "/", {});

        for (const auto& name : names)
            EXPECT_TRUE (korva::state::isUsablePresetName (name)) << entry.id;
    }
}

TEST (PresetNameRules, StrictUtf8)
{
    struct Case
    {
        std::string bytes;
        bool valid;
    };

    const Case cases[] = {
        { "", true },
        { "Plain ASCII", true },
        { "\xc2\x80", true },                  // U+0080, the smallest two-byte form
        { "\xdf\xbf", true },                  // U+07FF
        { "\xe0\xa0\x80", true },              // U+0800
        { "\xed\x9f\xbf", true },              // U+D7FF, just below the surrogates
        { "\xee\x80\x80", true },              // U+E000, just above them
        { "\xef\xbf\xbf", true },              // U+FFFF
        { "\xf0\x90\x80\x80", true },          // U+10000
        { "\xf4\x8f\xbf\xbf", true },          // U+10FFFF
        { "\xc0\xaf", false },                 // overlong '/'
        { "\xc1\xbf", false },                 // overlong
        { "\xe0\x9f\xbf", false },             // overlong three-byte
        { "\xf0\x8f\xbf\xbf", false },         // overlong four-byte
        { "\xed\xa0\x80", false },             // U+D800
        { "\xed\xbf\xbf", false },             // U+DFFF
        { "\xf4\x90\x80\x80", false },         // U+110000
        { "\xf5\x80\x80\x80", false },         // lead byte past the range
        { "\xf8\x88\x80\x80\x80", false },     // five-byte form
        { "\xfc\x84\x80\x80\x80\x80", false }, // six-byte form
        { "\xff", false },
        { "\x80", false },  // continuation without a lead
        { "a\xe2", false }, // cut short at the end
        { "\xe2\x82", false },
        { "\xe2\x82x", false }, // cut short by an ordinary byte
        { "\xf0\x9f\x8e", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (korva::state::isStrictUtf8 (c.bytes.data(), c.bytes.size()), c.valid)
            << juce::String::toHexString (c.bytes.data(), (int) c.bytes.size());
}

//==============================================================================
// Links, walked by the real folders and files they lead to.
TEST_F (PresetFolder, ATwoLinkCycleIsWalkedOnce)
{
    add ("Factory/Heat.zov");
    add ("User/Mine.zov");
    link ("b", "User/a");
    link ("..", "User/b");

    EXPECT_EQ (scannedIds(), (std::vector<juce::String> { "Factory/Heat", "User/Mine", "Factory/Default" }));
}

TEST_F (PresetFolder, AnAbsoluteLinkBackThroughALinkedParentIsWalkedOnce)
{
    // The preset folder's own path passes through a link, as with a linked ~/.config;
    // a link written with that path leads back to the preset folder.
    const auto real = scratch.getChildFile ("real");
    const auto linked = scratch.getChildFile ("linked");
    ASSERT_TRUE (real.getChildFile ("Presets").createDirectory());
    ASSERT_EQ (::symlink ("real", linked.getFullPathName().toRawUTF8()), 0);

    root = linked.getChildFile ("Presets");
    add ("Factory/Heat.zov");
    add ("User/Mine.zov");
    link (root.getFullPathName(), "User/back");
    link (linked.getFullPathName(), "User/above");

    EXPECT_EQ (scannedIds(), (std::vector<juce::String> { "Factory/Heat", "User/Mine", "Factory/Default" }));
}

TEST_F (PresetFolder, AFactoryFolderReachedThroughLinksIsListedOnlyAsFactory)
{
    add ("Factory/Default.zov");
    add ("Factory/Heat.zov");
    link ("../Factory", "User/Shortcut");
    link ("../Factory", "Aardvark/Shortcut"); // a folder that sorts before Factory

    // A link to one preset is a name of its own, and listed under it.
    link ("../Factory/Heat.zov", "User/Heat.zov");

    // A folder outside the preset folder, linked from User, is still the user's.
    addRaw (scratch, "Elsewhere/Fat.zov");
    link (scratch.getChildFile ("Elsewhere").getFullPathName(), "User/Shared");

    EXPECT_EQ (scannedIds(), (std::vector<juce::String> { "Factory/Default", "Factory/Heat", "User/Heat", "User/Shared/Fat" }));
}

TEST_F (PresetFolder, AFolderOfLinksWithTwoPathsPerLevelListsEachPresetOnce)
{
    // Each level's folder holds a preset and two links to the next level: 2^n paths lead
    // to level n, but it is one real folder with one real file.
    constexpr int levels = 16;
    const auto level = [] (int i)
    { return "User/Levels/L" + juce::String (i).paddedLeft ('0', 2); };

    for (int i = 0; i < levels; ++i)
    {
        add (level (i) + "/P" + juce::String (i) + ".zov");

        if (i + 1 < levels)
        {
            const auto next = "../L" + juce::String (i + 1).paddedLeft ('0', 2);
            link (next, level (i) + "/a");
            link (next, level (i) + "/b");
        }
    }

    const auto ids = scannedIds();
    ASSERT_EQ (ids.size(), (size_t) levels + 1);

    for (int i = 0; i < levels; ++i)
        EXPECT_EQ (std::count (ids.begin(), ids.end(), level (i) + "/P" + juce::String (i)), 1) << i;
}

TEST_F (PresetFolder, FoldersReachedOnlyThroughLinksAreListedAsDeepAsAPathAllows)
{
    // A chain of levels outside the preset folder, reached by one link from User; each
    // level links to the next with a name long enough that the path outgrows what the
    // system opens after a dozen levels.
    constexpr int levels = 30;
    const auto chain = scratch.getChildFile ("Chain");
    ASSERT_TRUE (chain.createDirectory());
    const auto level = [] (int i)
    { return "L" + juce::String (i).paddedLeft ('0', 2); };
    const auto longName = std::string (250, 'a');

    for (int i = 0; i < levels; ++i)
    {
        addRaw (chain, (level (i) + "/P" + juce::String (i) + ".zov").toStdString());

        if (i + 1 < levels)
        {
            const auto next = ("../" + level (i + 1)).toStdString();
            const auto at = chain.getChildFile (level (i)).getFullPathName().toStdString();
            ASSERT_EQ (::symlink (next.c_str(), (at + "/" + longName).c_str()), 0);
        }
    }

    link (chain.getChildFile (level (0)).getFullPathName(), "User/in");

    const auto scan = korva::state::scanPresetFiles (root, ".zov");

    // Level i's preset lies at "User/in", then i times the long name: listed exactly when
    // its whole path fits, and then it opens.
    int listed = 0;
    auto folder = juce::String ("User/in");

    for (int i = 0; i < levels; ++i, folder += "/" + juce::String (longName))
    {
        const auto relative = folder + "/P" + juce::String (i) + ".zov";
        const auto fullPath = root.getFullPathName() + "/" + relative;
        const bool fits = (int) std::strlen (fullPath.toRawUTF8()) <= korva::state::PresetFolderScanLimits::defaultMaxPathBytes;

        EXPECT_EQ (scan.relativePaths.contains (relative), fits) << i;

        if (fits)
        {
            ++listed;
            EXPECT_TRUE (juce::File (fullPath).existsAsFile()) << i;
        }
    }

    // Deeper than the 16 levels a fixed depth bound would allow, and not all of them.
    EXPECT_GT (listed, 10);
    EXPECT_LT (listed, levels);
    EXPECT_EQ (scan.relativePaths.size(), listed);
    EXPECT_TRUE (scan.reachedLimit);
}

// A sync tool's old versions, samples and other files beside the presets cost a name each,
// far below the bound on names read: they hide nothing, and a collection of tens of
// thousands of presets is listed whole.
TEST_F (PresetFolder, OtherFilesHideNothingAndLargeCollectionsAreListedWhole)
{
    const auto addPlainFiles = [this] (const std::string& folder, const std::string& prefix, const char* suffix, int count)
    {
        ::mkdir ((root.getFullPathName().toStdString() + "/" + folder).c_str(), 0755);

        for (int i = 0; i < count; ++i)
            addRaw (folder + "/" + prefix + std::to_string (i) + suffix);
    };

    addPlainFiles (".stversions", "Heat~2024", ".zov~", 10001);
    add ("User/Samples/x.txt");
    addPlainFiles ("User/Samples", "kick", ".wav", 10001);
    add ("User/Zz/Late.zov");
    add ("Factory/Heat.zov");
    addPlainFiles ("User/Many", "P", ".zov", 10050);

    const auto scan = korva::state::scanPresetFiles (root, ".zov");

    EXPECT_FALSE (scan.reachedLimit);
    EXPECT_EQ (scan.relativePaths.size(), 10050 + 2);
    EXPECT_TRUE (scan.relativePaths.contains ("User/Zz/Late.zov"));
    EXPECT_TRUE (scan.relativePaths.contains ("Factory/Heat.zov"));
    EXPECT_TRUE (scan.relativePaths.contains ("User/Many/P10049.zov"));
}

TEST_F (PresetFolder, ABoundReachedEndsTheScanAndSaysSo)
{
    for (int i = 0; i < 40; ++i)
        add ("User/P" + juce::String (i).paddedLeft ('0', 2) + ".zov");

    for (int i = 0; i < 5; ++i)
        add ("User/Sub" + juce::String (i) + "/In.zov");

    const struct
    {
        const char* what;
        korva::state::PresetFolderScanLimits limits;
        int listed;
        bool reached;
    } cases[] {
        { "no bound reached", {}, 45, false },
        { "presets, one short", { 44, 100 }, 44, true },
        { "presets, exactly enough", { 45, 100 }, 45, false },
        // The root and User, then the first two of User's own folders.
        { "folders", { 100, 4 }, 42, true },
        // Fewer presets and folders left than User holds: only its first names are kept.
        { "presets and folders both short", { 10, 3 }, 10, true },
        { "presets short, one folder left", { 40, 3 }, 40, true },
    };

    for (const auto& c : cases)
    {
        const auto scan = korva::state::scanPresetFiles (root, ".zov", c.limits);
        EXPECT_EQ (scan.relativePaths.size(), c.listed) << c.what;
        EXPECT_EQ (scan.reachedLimit, c.reached) << c.what;

        // What is listed is the start of the walk, in name order: never a choice of the
        // order the file system hands out names in.
        for (int i = 0; i < juce::jmin (40, c.listed); ++i)
            EXPECT_EQ (scan.relativePaths[i], "User/P" + juce::String (i).paddedLeft ('0', 2) + ".zov") << c.what;
    }

    // The list the browser shows says it is not whole.
    EXPECT_TRUE (korva::presets::listPresetFolder (root, { 10, 100 }).incomplete);
    EXPECT_FALSE (korva::presets::listPresetFolder (root).incomplete);
}

// What the scan reads is bounded, not only what it lists: every name read counts, whatever
// it names, every link followed, and every folder met, each link to a folder already met
// included.
TEST_F (PresetFolder, EveryNameReadAndEveryFolderMetCountTowardTheBounds)
{
    // Read in this order: the root (1 name), User (13), Links (30 links), Samples (20),
    // Sub (1). Folders met: the root, User, its three folders and the 30 links to Sub.
    for (int i = 0; i < 10; ++i)
        add ("User/P" + juce::String (i).paddedLeft ('0', 2) + ".zov");

    for (int i = 0; i < 20; ++i)
        addRaw ("User/Samples/kick" + std::to_string (i) + ".wav");

    add ("User/Sub/In.zov");

    for (int i = 0; i < 30; ++i)
        link ("../Sub", "User/Links/L" + juce::String (i).paddedLeft ('0', 2));

    const auto bounds = [] (int names, int folders, int links, int listedBytes)
    {
        korva::state::PresetFolderScanLimits limits;
        limits.maxNames = names;
        limits.maxFolders = folders;
        limits.maxLinks = links;
        limits.maxListedBytes = listedBytes;
        return limits;
    };

    // "User/P00.zov" and its nine neighbours take 12 bytes each, "User/Sub/In.zov" 15.
    const struct
    {
        const char* what;
        korva::state::PresetFolderScanLimits limits;
        int listed;
        bool reached;
    } cases[] {
        { "names, exactly enough", bounds (65, 100, 100, 1000), 11, false },
        { "names, one short: the last folder read adds nothing", bounds (64, 100, 100, 1000), 10, true },
        { "names, enough for the root and User alone", bounds (14, 100, 100, 1000), 10, true },
        { "folders, exactly enough", bounds (100, 35, 100, 1000), 11, false },
        { "folders, one short: the last link to Sub", bounds (100, 34, 100, 1000), 11, true },
        { "folders, enough for the real ones and five links", bounds (100, 10, 100, 1000), 11, true },
        { "folders, one short of Sub", bounds (100, 4, 100, 1000), 10, true },
        { "links, exactly enough", bounds (100, 100, 30, 1000), 11, false },
        { "links, one short: the scan ends in Links, before Sub", bounds (100, 100, 29, 1000), 10, true },
        { "listed bytes, exactly enough", bounds (100, 100, 100, 135), 11, false },
        { "listed bytes, one short", bounds (100, 100, 100, 134), 10, true },
    };

    for (const auto& c : cases)
    {
        const auto scan = korva::state::scanPresetFiles (root, ".zov", c.limits);
        EXPECT_EQ (scan.relativePaths.size(), c.listed) << c.what;
        EXPECT_EQ (scan.reachedLimit, c.reached) << c.what;
        EXPECT_EQ (scan.relativePaths.contains ("User/Sub/In.zov"), c.listed == 11) << c.what;

        for (int i = 0; i < 10; ++i)
            EXPECT_EQ (scan.relativePaths[i], "User/P" + juce::String (i).paddedLeft ('0', 2) + ".zov") << c.what;
    }
}

// Links to one folder are not read again, but each one met counts: a folder of countless
// links ends the scan, and the browser says the list is not whole. The folder they lead to
// is listed once, under its own path.
TEST_F (PresetFolder, ManyLinksToOneFolderCountAndEndTheScan)
{
    add ("User/Target/In.zov");

    for (int i = 0; i < 300; ++i)
        link ("../Target", "User/w/L" + juce::String (i).paddedLeft ('0', 3));

    korva::state::PresetFolderScanLimits limits;
    limits.maxFolders = 200;

    const auto cut = korva::state::scanPresetFiles (root, ".zov", limits);
    EXPECT_TRUE (cut.reachedLimit);
    EXPECT_EQ (cut.relativePaths, juce::StringArray ("User/Target/In.zov"));
    EXPECT_TRUE (korva::presets::listPresetFolder (root, limits).incomplete);

    // Links met while the folder they lead to waits to be read by its own path, or before
    // that path is met at all.
    add ("User/z/Deep/Deeper.zov");

    for (int i = 0; i < 3; ++i)
        link ("../z/Deep", "User/a/L" + juce::String (i));

    const auto whole = korva::state::scanPresetFiles (root, ".zov");
    EXPECT_FALSE (whole.reachedLimit);
    EXPECT_EQ (whole.relativePaths, juce::StringArray ("User/Target/In.zov", "User/z/Deep/Deeper.zov"));
}

// Every row the list shows loads: a preset this user may not read is not listed, nor are
// the presets in a folder that may be read but not searched (its names can be read, its
// files not opened), nor anything below a folder whose names cannot be read (a folder
// that may only be searched). Root reads anything, so this runs as an unprivileged user.
TEST (PresetFolderUnprivileged, OnlyPresetsThatCanBeReadAreListed)
{
    using namespace korva::test;
    const auto presetsIn = [] (const juce::File& home)
    { return home.getChildFile ("Presets"); };
    const struct
    {
        const char* path;
        int mode;
    } folderModes[] { { "User/No search", 0644 }, { "User/Names hidden", 0311 } };

    if (! isTestChild())
    {
        if (! canRunUnprivileged())
            GTEST_SKIP() << "setpriv is needed to drop root's access";

        ScopedFreshHome home;
        const auto root = presetsIn (home.home());

        for (const auto* path : { "Factory/Heat.zov", "User/Open.zov", "User/Locked.zov", "User/No search/In.zov",
                                  "User/Names hidden/In.zov", "User/Names hidden/Open/In.zov" })
        {
            ASSERT_TRUE (root.getChildFile (path).getParentDirectory().createDirectory());
            ASSERT_TRUE (root.getChildFile (path).replaceWithText ("<preset/>"));
        }

        ASSERT_EQ (::symlink ("Locked.zov", root.getChildFile ("User/Link to locked.zov").getFullPathName().toRawUTF8()), 0);
        ASSERT_EQ (::symlink ("Names hidden/Open", root.getChildFile ("User/Through").getFullPathName().toRawUTF8()), 0);
        handOverToUnprivilegedUser (home.home());
        ASSERT_EQ (::chmod (root.getChildFile ("User/Locked.zov").getFullPathName().toRawUTF8(), 0), 0);

        for (const auto& f : folderModes)
            ASSERT_EQ (::chmod (root.getChildFile (f.path).getFullPathName().toRawUTF8(), (mode_t) f.mode), 0);

        EXPECT_EQ (runCurrentTestInChild (home.home(), ChildUser::nobody), 0);

        for (const auto& f : folderModes)
            ::chmod (root.getChildFile (f.path).getFullPathName().toRawUTF8(), 0755);

        return;
    }

    const auto root = presetsIn (juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    const auto list = korva::presets::scanPresetFolder (root);

    // A link through the searchable folder to a folder of its own is read as usual.
    EXPECT_EQ (idsOf (list), (std::vector<juce::String> { "Factory/Heat", "User/Open", "User/Through/In", "Factory/Default" }));

    for (const auto& entry : list)
    {
        if (entry.id == "Factory/Default")
            continue;

        EXPECT_TRUE (juce::FileInputStream (root.getChildFile (entry.id + ".zov")).openedOk()) << entry.id;
    }
}

// Every name of a file is a preset of its own: a hard link (a copy made without copying)
// is listed under each name, a symbolic link under its own name; a name that leads to no
// file is not listed, so no row is left that could never load.
TEST_F (PresetFolder, EveryNameOfAFileIsListedAndNamesThatLeadNowhereAreNot)
{
    add ("Factory/Heat.zov");
    add ("User/Lead.zov");
    const auto user = root.getChildFile ("User").getFullPathName().toStdString();
    ASSERT_EQ (::link ((user + "/Lead.zov").c_str(), (user + "/Lead copy.zov").c_str()), 0);
    ASSERT_EQ (::link ((root.getFullPathName().toStdString() + "/Factory/Heat.zov").c_str(), (user + "/My Heat.zov").c_str()), 0);
    link ("Lead.zov", "User/Soft.zov");
    link ("Missing.zov", "User/Ghost.zov");
    link ("Ghost.zov", "User/Ghost of a ghost.zov");
    link ("Loop.zov", "User/Loop.zov");
    ASSERT_EQ (::mkfifo ((user + "/Pipe.zov").c_str(), 0644), 0);
    ASSERT_TRUE (root.getChildFile ("User/Folder.zov").createDirectory());

    EXPECT_EQ (scannedIds(), (std::vector<juce::String> { "Factory/Heat", "User/Lead", "User/Lead copy", "User/My Heat",
                                                          "User/Soft", "Factory/Default" }));
}

//==============================================================================
TEST (PresetGrouping, FactoryFirstWithDefaultOnTopAndOtherFoldersAlphabetical)
{
    const auto list = entriesFor ({ "Bass/Low", "Factory/Heat", "Factory/Classic OD", "Factory/Default",
                                    "Factory/Grind-y Bass", "User/Mine", "Zeta/Last", "Aardvark/First" });
    const auto grouped = korva::presets::groupPresetList (list);

    std::vector<juce::String> categories;
    for (const auto& g : grouped.groups)
        categories.push_back (g.category);

    EXPECT_EQ (categories, (std::vector<juce::String> { "Factory", "Aardvark", "Bass", "User", "Zeta" }));

    std::vector<juce::String> factoryNames;
    for (const auto& e : grouped.groups[0].entries)
        factoryNames.push_back (e.displayName);
    EXPECT_EQ (factoryNames, (std::vector<juce::String> { "Default", "Classic OD", "Grind-y Bass", "Heat" }));
    EXPECT_TRUE (grouped.uncategorised.empty());
}

TEST (PresetGrouping, CategoriesAreToldApartWithCase)
{
    const auto grouped = korva::presets::groupPresetList (entriesFor ({ "factory/a", "Factory/b" }));
    ASSERT_EQ (grouped.groups.size(), 2u);
    EXPECT_EQ (grouped.groups[0].entries.size(), 1u);
    EXPECT_EQ (grouped.groups[1].entries.size(), 1u);
}

TEST (PresetGrouping, EntriesInsideAGroupSortByNameNotPath)
{
    const auto grouped = korva::presets::groupPresetList (entriesFor ({ "User/A/zed", "User/B/alpha", "User/Preset 10",
                                                                        "User/preset 9" }));
    ASSERT_EQ (grouped.groups.size(), 1u);
    EXPECT_EQ (idsOf (grouped.groups[0].entries),
               (std::vector<juce::String> { "User/B/alpha", "User/preset 9", "User/Preset 10", "User/A/zed" }));
}

TEST (PresetGrouping, UnsplittableIdsSortAndAnEmptyListBecomesTheDefault)
{
    auto grouped = korva::presets::groupPresetList (entriesFor ({ "b", "User/", "A" }));
    EXPECT_TRUE (grouped.groups.empty());
    EXPECT_EQ (idsOf (grouped.uncategorised), (std::vector<juce::String> { "A", "b", "User/" }));

    grouped = korva::presets::groupPresetList ({});
    ASSERT_EQ (grouped.uncategorised.size(), 1u);
    EXPECT_EQ (grouped.uncategorised[0].id, "Factory/Default");
    EXPECT_EQ (grouped.uncategorised[0].displayName, "Default");
}

//==============================================================================
TEST_F (PresetFolder, NamesDifferingOnlyInCaseAreBothListedAndFoundExactly)
{
    add ("User/abc.zov");
    add ("User/ABC.zov");

    const auto list = korva::presets::scanPresetFolder (root);
    ASSERT_EQ (list.size(), 3u);

    const int lower = korva::presets::findPresetIndex (list, "User/abc");
    const int upper = korva::presets::findPresetIndex (list, "User/ABC");
    EXPECT_NE (lower, upper);
    EXPECT_EQ (list[(size_t) lower].id, "User/abc");
    EXPECT_EQ (list[(size_t) upper].id, "User/ABC");

    // Without an exact match the first case-blind match is taken.
    EXPECT_GE (korva::presets::findPresetIndex (list, "user/Abc"), 0);
    EXPECT_EQ (korva::presets::findPresetIndex (list, "User/none"), -1);
}
