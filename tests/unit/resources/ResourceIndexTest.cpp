// The embedded resource index: names, order, sizes, the name hash and both lookups,
// and the ten factory preset texts byte for byte.

#include <gtest/gtest.h>
#include <BinaryData.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Rows are matched by position: row i is held against entry i of both the resource name list and
// the file name list, so moving a row changes what is tested.
struct ExpectedResource
{
    const char* resourceName;
    const char* fileName;
    int fixedSize; // 0 where the size belongs to the artwork
};

// Index order; fonts and presets have fixed sizes, the images change with the artwork.
const std::vector<ExpectedResource> expectedIndex {
    { "Classic_OD_zov", "Classic OD.zov", 794 },
    { "Grindy_Bass_zov", "Grind-y Bass.zov", 749 },
    { "Heat_zov", "Heat.zov", 765 },
    { "Kick_Attack_zov", "Kick Attack.zov", 763 },
    { "Old_Radio_FX_zov", "Old Radio FX.zov", 806 },
    { "Vintage_Overheads_zov", "Vintage Overheads.zov", 805 },
    { "Default_zov", "Default.zov", 729 },
    { "Midnight_Sauce_zov", "Midnight Sauce.zov", 731 },
    { "Velvet_Grind_zov", "Velvet Grind.zov", 730 },
    { "Solo_Sizzler_zov", "Solo Sizzler.zov", 730 },
    { "ZBT_PEDALS_OD_LED_png", "ZBT_PEDALS_OD_LED.png", 0 },
    { "JostBlack_ttf", "JostBlack.ttf", 61692 },
    { "TBV_PEDALS_OD_KNOB_png", "TBV_PEDALS_OD_KNOB.png", 0 },
    { "TBV_PEDALS_OD_SWITCH_png", "TBV_PEDALS_OD_SWITCH.png", 0 },
    { "TBV_PEDALS_OD_TOGGLE_png", "TBV_PEDALS_OD_TOGGLE.png", 0 },
    { "MontserratBold_ttf", "MontserratBold.ttf", 335788 },
    { "MontserratLight_ttf", "MontserratLight.ttf", 330888 },
    { "MontserratMedium_ttf", "MontserratMedium.ttf", 330872 },
    { "PEDALS_BG_png", "PEDALS_BG.png", 0 },
    { "PEDALS_WHITE_KNOB_png", "PEDALS_WHITE_KNOB.png", 0 },
};

/** The index's name hash: 31 * h + each byte taken as signed, wrapping at 32 bits. */
unsigned int nameHash (const char* name)
{
    // Unsigned arithmetic makes the 32-bit wrap well defined. For "He" the loop gives 72, then 31
    // * 72 + 101 = 2333. The cast through signed char sign-extends bytes from 0x80 up even where
    // plain char is unsigned. The name must not be null, since the loop reads its first byte
    // unconditionally.
    unsigned int hash = 0;
    for (; *name != 0; ++name)
        hash = 31 * hash + (unsigned int) (signed char) *name;
    return hash;
}

// Copies by the reported size instead of stopping at a zero byte, so the comparison covers
// everything the index counts. An unknown name gives an empty string, which cannot equal an
// expected preset text because that text holds at least the XML header.
std::string resourceBytes (const char* resourceName)
{
    int size = 0;
    auto* data = BinaryData::getNamedResource (resourceName, size);
    return data == nullptr ? std::string() : std::string (data, (size_t) size);
}
} // namespace

TEST (ResourceIndex, HoldsTheTwentyResourcesInOrder)
{
    // A wrong count has to end the test here, because the loop runs over expectedIndex and would
    // read past the end of shorter library arrays.
    ASSERT_EQ (BinaryData::namedResourceListSize, (int) expectedIndex.size());

    for (size_t i = 0; i < expectedIndex.size(); ++i)
    {
        SCOPED_TRACE (expectedIndex[i].resourceName);
        EXPECT_STREQ (BinaryData::namedResourceList[i], expectedIndex[i].resourceName);
        EXPECT_STREQ (BinaryData::originalFilenames[i], expectedIndex[i].fileName);

        int size = 0;
        EXPECT_NE (BinaryData::getNamedResource (expectedIndex[i].resourceName, size), nullptr);
        if (expectedIndex[i].fixedSize != 0)
            EXPECT_EQ (size, expectedIndex[i].fixedSize);
        else
            EXPECT_GT (size, 0);
    }
}

// These comparisons are between addresses, not text: the lookup has to return the named array
// itself, and an equal copy elsewhere would fail.
TEST (ResourceIndex, NamedArraysAreTheLookedUpData)
{
    int size = 0;
    EXPECT_EQ (BinaryData::getNamedResource ("Heat_zov", size), BinaryData::Heat_zov);
    EXPECT_EQ (size, BinaryData::Heat_zovSize);
    EXPECT_EQ (BinaryData::getNamedResource ("PEDALS_BG_png", size), BinaryData::PEDALS_BG_png);
    EXPECT_EQ (size, BinaryData::PEDALS_BG_pngSize);
}

TEST (ResourceIndex, LookupByNameFindsOnlyResourceNames)
{
    struct Case
    {
        const char* name;
        bool found;
    };

    const std::vector<Case> cases {
        { "Heat_zov", true },
        { "Heat.zov", false }, // a source file name is not a resource name
        { "heat_zov", false },
        { "", false },
        { nullptr, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name == nullptr ? "(null)" : c.name);
        // Starting at -1 proves that a failed lookup writes 0 to the size; starting at 0 would
        // hide a lookup that leaves it alone.
        int size = -1;
        auto* data = BinaryData::getNamedResource (c.name, size);
        EXPECT_EQ (data != nullptr, c.found);
        EXPECT_EQ (size, c.found ? 765 : 0);
    }
}

TEST (ResourceIndex, LookupComparesTheHashOnly)
{
    // "He" and "IF" hash alike (31 * 'H' + 'e' == 31 * 'I' + 'F'), so this other name
    // reaches the same resource.
    ASSERT_EQ (nameHash ("IFat_zov"), nameHash ("Heat_zov"));
    // After two characters both names have reached hash 2333, and the remaining "at_zov" is the
    // same, so the final hashes agree too. A non-null result therefore does not prove that the
    // exact name exists in the index.
    int size = 0;
    EXPECT_EQ (BinaryData::getNamedResource ("IFat_zov", size), BinaryData::Heat_zov);
    EXPECT_EQ (size, 765);
}

TEST (ResourceIndex, NoPresetFileNameHashesToAResource)
{
    // The first ten index entries are the presets, so this bound depends on the order in
    // expectedIndex. Since lookup goes by hash, a file name that collided with a resource name
    // would silently return data. "Heat.zov" and "Heat_zov" differ in one byte, '.' (46) against
    // '_' (95), with three bytes after it, so their hashes lie 49 * 31 * 31 * 31 = 1459759 apart.
    for (int i = 0; i < 10; ++i)
    {
        const char* fileName = BinaryData::originalFilenames[i];
        SCOPED_TRACE (fileName);

        for (int j = 0; j < BinaryData::namedResourceListSize; ++j)
            EXPECT_NE (nameHash (fileName), nameHash (BinaryData::namedResourceList[j]));

        int size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (fileName, size), nullptr);
        EXPECT_EQ (size, 0);
    }
}

TEST (ResourceIndex, OriginalFilenameLookupIsExact)
{
    // The hyphen and the space show why the original name has to be stored: it cannot be rebuilt
    // from the resource name. A change of case alone must already give null.
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("Grindy_Bass_zov"), "Grind-y Bass.zov");
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("grindy_bass_zov"), nullptr);
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("Grind-y Bass.zov"), nullptr);
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("PEDALS_WHITE_KNOB_png"), "PEDALS_WHITE_KNOB.png");
}

//==============================================================================
namespace
{
const char* const presetParameterOrder[] = {
    "bypassOn", "channelMode", "filterButton", "globalMix", "hpfHz", "inputGain", "limiterButton", "lpfHz",
    "msDelayForPhase", "outputGain", "korvaDrive", "korvaTone", "korvaLevel", "korvaBite", "korvaMode", "wetPolarity"
};

// Each row needs exactly twelve values in the order noted below, because the text builder indexes
// them without a bounds check. They are kept as strings so that no number formatting can alter a
// digit.
struct FactoryPreset
{
    const char* resourceName;
    // Line ends count towards the size. Default and Grindy_Bass have values of equal length and 20
    // line ends each, so "\n" gives 729 bytes and "\r\n" gives 749, as in expectedIndex.
    const char* lineEnd;
    // korvaDrive, korvaTone, korvaLevel, korvaBite, korvaMode, hpfHz, lpfHz,
    // filterButton, globalMix, inputGain, outputGain, limiterButton
    std::vector<const char*> values;
};

const std::vector<FactoryPreset> factoryPresets {
    { "Classic_OD_zov", "\r\n", { "10.0", "6.339999675750732", "-10.44999980926514", "5.639999866485596", "0.0", "20.0", "18000.0", "0.0", "100.0", "0.0", "0.0", "0.0" } },
    { "Default_zov", "\n", { "5.0", "5.0", "0.0", "5.0", "0.0", "0.0", "20001.0", "0.0", "100.0", "0.0", "0.0", "0.0" } },
    { "Grindy_Bass_zov", "\r\n", { "5.0", "5.0", "0.0", "5.0", "0.0", "0.0", "20001.0", "0.0", "100.0", "0.0", "0.0", "1.0" } },
    { "Heat_zov", "\r\n", { "4.8", "5.2", "-2.160000324249268", "4.0", "0.0", "20.0", "18000.0", "0.0", "100.0", "0.0", "0.0", "0.0" } },
    { "Kick_Attack_zov", "\r\n", { "2.869999885559082", "5.0", "0.0", "5.0", "1.0", "0.0", "20001.0", "0.0", "100.0", "0.0", "0.0", "0.0" } },
    { "Midnight_Sauce_zov", "\n", { "6.6", "4.6", "1.5", "6.0", "1.0", "25.0", "16500.0", "1.0", "100.0", "2.0", "-1.0", "0.0" } },
    { "Old_Radio_FX_zov", "\r\n", { "3.149999856948853", "5.130000114440918", "-8.670000076293945", "3.639999866485596", "1.0", "0.0", "20001.0", "0.0", "100.0", "0.0", "0.0", "1.0" } },
    { "Solo_Sizzler_zov", "\n", { "7.4", "6.1", "2.5", "6.8", "0.0", "18.0", "16000.0", "0.0", "100.0", "0.5", "0.5", "0.0" } },
    { "Velvet_Grind_zov", "\n", { "5.9", "3.8", "0.8", "5.5", "1.0", "28.0", "17000.0", "0.0", "96.0", "1.0", "-0.5", "0.0" } },
    { "Vintage_Overheads_zov", "\r\n", { "1.569999933242798", "8.260000228881836", "0.0", "6.639999866485596", "0.0", "231.7162780761719", "20001.0", "0.0", "100.0", "0.0", "0.0", "1.0" } },
};

std::string expectedPresetText (const FactoryPreset& preset)
{
    // Translates between two orders: values follow these columns, while the written lines follow
    // presetParameterOrder. For Heat, "hpfHz" is column 5 and yields "20.0".
    const char* const columns[] = { "korvaDrive", "korvaTone", "korvaLevel", "korvaBite", "korvaMode", "hpfHz",
                                    "lpfHz", "filterButton", "globalMix", "inputGain", "outputGain", "limiterButton" };

    auto valueOf = [&] (const std::string& id) -> std::string
    {
        for (size_t i = 0; i < 12; ++i)
            if (id == columns[i])
                return preset.values[i];
        // Four ids have no column and are the same in all ten presets: bypassOn, channelMode,
        // wetPolarity and msDelayForPhase. The last is written with two decimals, which matters in
        // a byte comparison.
        return id == "msDelayForPhase" ? "0.00" : "0.0";
    };

    // Being a std::string, eol lets the literals around it be joined with +. Used twice after the
    // XML declaration, it produces the blank line before the root element.
    const std::string eol = preset.lineEnd;
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + eol + eol
                       + "<KORVAParamsV1 filterOffSentinelsVersion=\"1\">" + eol;

    for (auto* id : presetParameterOrder)
        text += "  <PARAM id=\"" + std::string (id) + "\" value=\"" + valueOf (id) + "\"/>" + eol;

    return text + "</KORVAParamsV1>" + eol;
}
} // namespace

TEST (FactoryPresetTexts, AreByteExact)
{
    for (auto& preset : factoryPresets)
    {
        SCOPED_TRACE (preset.resourceName);
        EXPECT_EQ (resourceBytes (preset.resourceName), expectedPresetText (preset));
    }
}
