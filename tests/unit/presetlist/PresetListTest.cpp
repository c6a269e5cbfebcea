#include "editor/presets/PresetList.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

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

    void TearDown() override { scratch.deleteRecursively(); }

    void add (const juce::String& relativePath)
    {
        auto file = root.getChildFile (relativePath);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText ("<preset/>"));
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

TEST (PresetIdRules, FactoryIdsAreEveryFolderButUser)
{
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
        { "  Factory\\Heat  ", true },
        { "User/Mine", false },
        { "user/Mine", false },
        { "USER/Bass/Fat", false },
        { " User\\Mine", false },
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
    const int upper = korva::presets::findPresetIndex (list, " User/ABC ");
    EXPECT_NE (lower, upper);
    EXPECT_EQ (list[(size_t) lower].id, "User/abc");
    EXPECT_EQ (list[(size_t) upper].id, "User/ABC");

    // Without an exact match the first case-blind match is taken.
    EXPECT_GE (korva::presets::findPresetIndex (list, "user/Abc"), 0);
    EXPECT_EQ (korva::presets::findPresetIndex (list, "User/none"), -1);
}
