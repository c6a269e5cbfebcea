// The slot snapshot: capture, the validity check, the tree validator, the sanitiser,
// the filter-encoding migration and the strict decimal reader.

#include "StateTestSupport.h"

using namespace korva::statetest;
namespace state = korva::state;

namespace
{

// Text that does not parse gives an invalid tree instead of a null pointer to follow. Attributes
// arrive as string properties, so a value keeps its exact spelling until some code writes a number
// over it.
juce::ValueTree treeFromXmlText (const juce::String& text)
{
    auto xml = juce::parseXML (text);
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

// Looks at direct children only. A missing parameter gives an empty string, because an invalid
// tree returns an empty property; the tables below use "" to mean exactly that.
juce::String paramValueText (const juce::ValueTree& tree, const juce::String& id)
{
    return tree.getChildWithProperty ("id", id).getProperty ("value").toString();
}

using SnapshotFixture = ProcessorFixture;

} // namespace

TEST_F (SnapshotFixture, CapturedDefaultSnapshotHoldsFifteenParamsWithoutBypass)
{
    // Even with the bypass on and stray root properties, neither reaches the snapshot.
    setPlain (proc(), "bypassOn", 1.0f);
    // Set on the live tree, so the capture has something to strip. The null argument means that no
    // undo manager records the change.
    proc().getParameterTree().state.setProperty ("isStateA", 1, nullptr);
    proc().getParameterTree().state.setProperty ("presetName", "x", nullptr);

    juce::MemoryBlock blob;
    proc().captureCurrentSlotBlob (blob);

    // The frame alone takes 9 bytes: 4 for the magic, 4 for the length and 1 for the closing zero.
    // The reads below and the unsigned subtraction of 9 rely on there being more than that.
    ASSERT_GT (blob.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The stored length counts the text without the header and without the closing zero, so a blob
    // of 109 bytes would store 100.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto xml = fromBinary (blob);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "KORVAParamsV1");
    EXPECT_EQ (xml->getStringAttribute ("filterOffSentinelsVersion"), "1");
    EXPECT_FALSE (xml->hasAttribute ("isStateA"));
    EXPECT_FALSE (xml->hasAttribute ("presetName"));
    EXPECT_EQ (xml->getNumChildElements(), 15);
    // NaN is the answer for a parameter the snapshot does not hold. Together with the count of 15
    // this shows that the bypass was left out, not saved with another value.
    EXPECT_TRUE (std::isnan (paramValueIn (*xml, "bypassOn")));
    EXPECT_DOUBLE_EQ (paramValueIn (*xml, "korvaDrive"), 5.0);
    // 20001 is the value that means "off" for this filter, the same one the migration writes in
    // place of 20000.
    EXPECT_DOUBLE_EQ (paramValueIn (*xml, "lpfHz"), 20001.0);
    EXPECT_TRUE (proc().isValidSlotBlob (blob.getData(), blob.getSize()));
}

TEST_F (SnapshotFixture, SlotBlobValidity)
{
    juce::MemoryBlock valid;
    proc().captureCurrentSlotBlob (valid);

    auto oversized = valid;
    // 1048577 is 1024 * 1024 + 1. The added bytes are zeros behind an intact frame, so the size is
    // the only thing wrong with the block.
    oversized.setSize (1048577, true); // a valid block padded past the limit

    auto wrongMagic = valid;
    // Flips a single bit of the first byte, the smallest possible error in the magic.
    static_cast<char*> (wrongMagic.getData())[0] ^= 1;

    auto zeroLength = valid;
    static_cast<juce::uint32*> (zeroLength.getData())[1] = 0;

    // isValidStateTree accepts this tag, the snapshot check wants the type exactly.
    const auto lowerCaseRoot = frameText ("<korvaparamsv1 filterOffSentinelsVersion=\"1\"/>");
    const auto otherRoot = frameText ("<KORVAStateV1/>");
    // Valid although it holds no parameters: this check does not ask for completeness, which
    // sanitiseParamList provides.
    const auto emptyRoot = frameText ("<KORVAParamsV1/>");
    // The frame is correct and only its content is not XML, so this block has to be refused by the
    // parsing step and not by the header checks.
    const auto notXml = frameText ("not xml at all");

    const struct
    {
        const char* name;
        juce::MemoryBlock block;
        bool valid;
    } cases[] {
        { "captured", valid, true },
        { "empty root", emptyRoot, true },
        { "0 bytes", juce::MemoryBlock(), false },
        { "1048577 bytes", oversized, false },
        { "wrong magic", wrongMagic, false },
        { "n = 0", zeroLength, false },
        { "lower-case root", lowerCaseRoot, false },
        { "other root", otherRoot, false },
        { "not xml", notXml, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (proc().isValidSlotBlob (c.block.getData(), c.block.getSize()), c.valid) << c.name;
}

TEST (SnapshotHelpers, MigratesTheOlderFilterOffEncoding)
{
    // The expected columns are compared as text. Migrated values are written as numbers and print
    // as "0.0" or "20001.0", while "5000" and "120" keep their spelling, which shows that they
    // were not rewritten. The marked tree carries version "0" and is still left alone: having the
    // property is what counts, not its value.
    const struct
    {
        const char* name;
        const char* xml;
        const char* hpf;
        const char* lpf;
        const char* version;
    } cases[] {
        { "hpf near 10 becomes off", R"(<KORVAParamsV1><PARAM id="hpfHz" value="10.00005"/><PARAM id="lpfHz" value="5000"/></KORVAParamsV1>)", "0.0", "5000", "1" },
        { "lpf 20000 becomes off", R"(<KORVAParamsV1><PARAM id="hpfHz" value="120"/><PARAM id="lpfHz" value="20000"/></KORVAParamsV1>)", "120", "20001.0", "1" },
        { "lpf 19999.9 is too far", R"(<KORVAParamsV1><PARAM id="lpfHz" value="19999.9"/></KORVAParamsV1>)", "", "19999.9", "1" },
        { "marked trees are left alone", R"(<KORVAParamsV1 filterOffSentinelsVersion="0"><PARAM id="hpfHz" value="10"/><PARAM id="lpfHz" value="20000"/></KORVAParamsV1>)", "10", "20000", "0" },
        { "nested params are visited", R"(<KORVAParamsV1><GROUP><PARAM id="hpfHz" value="10"/></GROUP></KORVAParamsV1>)", "", "", "1" },
    };

    for (const auto& c : cases)
    {
        // Parsed again for each row because the migration edits the tree in place.
        auto tree = treeFromXmlText (c.xml);
        state::migrateLegacyFilterBoundaryValues (tree);
        EXPECT_EQ (paramValueText (tree, "hpfHz"), juce::String (c.hpf)) << c.name;
        EXPECT_EQ (paramValueText (tree, "lpfHz"), juce::String (c.lpf)) << c.name;
        EXPECT_EQ (tree.getProperty ("filterOffSentinelsVersion").toString(), juce::String (c.version)) << c.name;
    }

    // The nested row finds no direct child and so expects "" in the loop; its value is checked
    // here by position. The index 4 must follow that row if the table changes.
    auto nested = treeFromXmlText (cases[4].xml);
    state::migrateLegacyFilterBoundaryValues (nested);
    EXPECT_EQ (nested.getChild (0).getChild (0).getProperty ("value").toString(), "0.0");

    // An invalid tree has nowhere to store the version marker, so the call must leave it invalid
    // without failing.
    juce::ValueTree invalid;
    state::migrateLegacyFilterBoundaryValues (invalid);
    EXPECT_FALSE (invalid.isValid());
}

TEST_F (SnapshotFixture, ValidatesStateTrees)
{
    // Tag names may differ in case but attribute names may not, so "ID" counts as a missing id.
    // Repeated parameters are compared as numbers: "1" and "1.0" agree, 1 and 2 do not. A single
    // bad entry makes the whole document invalid.
    const struct
    {
        const char* name;
        const char* xml;
        bool valid;
    } cases[] {
        { "empty root", "<KORVAParamsV1/>", true },
        { "one param", R"(<KORVAParamsV1><PARAM id="korvaDrive" value="3.5"/></KORVAParamsV1>)", true },
        { "tags ignore case", R"(<korvaparamsv1><param id="korvaDrive" value="3.5"/></korvaparamsv1>)", true },
        { "repeat with equal value", R"(<KORVAParamsV1><PARAM id="inputGain" value="1"/><PARAM id="inputGain" value="1.0"/></KORVAParamsV1>)", true },
        { "repeat with other value", R"(<KORVAParamsV1><PARAM id="inputGain" value="1"/><PARAM id="inputGain" value="2"/></KORVAParamsV1>)", false },
        { "exponent value", R"(<KORVAParamsV1><PARAM id="globalMix" value="1e1"/></KORVAParamsV1>)", true },
        { "other root", R"(<KORVAStateV1><PARAM id="korvaDrive" value="3"/></KORVAStateV1>)", false },
        { "other child", R"(<KORVAParamsV1><PRESET id="korvaDrive" value="3"/></KORVAParamsV1>)", false },
        { "param with a child", R"(<KORVAParamsV1><PARAM id="korvaDrive" value="3"><X/></PARAM></KORVAParamsV1>)", false },
        { "unknown id", R"(<KORVAParamsV1><PARAM id="korvaFuzz" value="3"/></KORVAParamsV1>)", false },
        { "empty id", R"(<KORVAParamsV1><PARAM id="" value="3"/></KORVAParamsV1>)", false },
        { "attribute names are exact", R"(<KORVAParamsV1><PARAM ID="korvaDrive" value="3"/></KORVAParamsV1>)", false },
        { "missing value", R"(<KORVAParamsV1><PARAM id="korvaDrive"/></KORVAParamsV1>)", false },
        { "value not a number", R"(<KORVAParamsV1><PARAM id="korvaDrive" value="loud"/></KORVAParamsV1>)", false },
        { "value nan", R"(<KORVAParamsV1><PARAM id="korvaDrive" value="nan"/></KORVAParamsV1>)", false },
    };

    for (const auto& c : cases)
    {
        const auto xml = juce::parseXML (c.xml);
        // Every row has to be well-formed XML, so that a refusal comes from the validator and not
        // from the parser.
        ASSERT_NE (xml, nullptr) << c.name;
        EXPECT_EQ (state::isValidStateTree (*xml, proc().getParameterTree()), c.valid) << c.name;
    }
}

TEST_F (SnapshotFixture, SanitiserClampsSnapsDeduplicatesAndCompletes)
{
    // Each entry triggers one rule: out of range, between two steps, unknown, repeated, excluded,
    // filter values past either end, a child that is no PARAM, and blanks around a number.
    auto tree = treeFromXmlText (R"(<KORVAParamsV1 filterOffSentinelsVersion="1">
        <PARAM id="inputGain" value="45"/>
        <PARAM id="msDelayForPhase" value="1.234"/>
        <PARAM id="korvaFuzz" value="3"/>
        <PARAM id="inputGain" value="-3"/>
        <PARAM id="bypassOn" value="1"/>
        <PARAM id="hpfHz" value="9.4"/>
        <PARAM id="lpfHz" value="25000"/>
        <NOTE text="kept"/>
        <PARAM id="korvaDrive" value=" 7.25 "/>
        </KORVAParamsV1>)");

    ASSERT_TRUE (state::sanitiseParamList (tree, proc().getParameterTree(), { "bypassOn" }));

    // 45 is clamped to 30. The later -3 lies within the range but is a repeat, so it is dropped
    // and does not overwrite the first entry.
    EXPECT_FLOAT_EQ ((float) (double) tree.getChildWithProperty ("id", "inputGain").getProperty ("value"), 30.0f);
    // Snapped to steps of 0.01: 1.234 becomes 1.23. The double is narrowed to float because the
    // parameter ranges work in float.
    EXPECT_FLOAT_EQ ((float) (double) tree.getChildWithProperty ("id", "msDelayForPhase").getProperty ("value"), 1.23f);
    // 9.4 lies below the filter's lowest frequency and becomes 0, its "off" value, rather than
    // being raised to 10. In the same way 25000 becomes 20001 on the next line.
    EXPECT_FLOAT_EQ ((float) (double) tree.getChildWithProperty ("id", "hpfHz").getProperty ("value"), 0.0f);
    EXPECT_FLOAT_EQ ((float) (double) tree.getChildWithProperty ("id", "lpfHz").getProperty ("value"), 20001.0f);
    EXPECT_FLOAT_EQ ((float) (double) tree.getChildWithProperty ("id", "korvaDrive").getProperty ("value"), 7.25f);
    EXPECT_FALSE (tree.getChildWithProperty ("id", "korvaFuzz").isValid());
    EXPECT_FALSE (tree.getChildWithProperty ("id", "bypassOn").isValid());
    EXPECT_TRUE (tree.getChildWithName ("NOTE").isValid());

    int inputGainCount = 0, paramCount = 0;
    for (const auto& child : tree)
    {
        if (child.hasType ("PARAM"))
            ++paramCount;
        if (child.getProperty ("id").toString() == "inputGain")
            ++inputGainCount;
    }
    EXPECT_EQ (inputGainCount, 1); // the first occurrence wins
    // Five of the listed parameters survive (inputGain, msDelayForPhase, hpfHz, lpfHz and
    // korvaDrive), so ten are appended. NOTE is kept but not counted.
    EXPECT_EQ (paramCount, 15);    // the missing ones appended, bypass excluded

    // Missing parameters come last, in parameter order, at their defaults.
    const auto last = tree.getChild (tree.getNumChildren() - 1);
    EXPECT_EQ (last.getProperty ("id").toString(), "globalMix");
    EXPECT_DOUBLE_EQ ((double) last.getProperty ("value"), 100.0);
}

TEST_F (SnapshotFixture, SanitiserAppendsAMissingParamAtItsDefault)
{
    auto tree = treeFromXmlText (R"(<KORVAParamsV1><PARAM id="korvaDrive" value="2"/></KORVAParamsV1>)");

    // Every other parameter present but korvaTone.
    for (auto* p : proc().getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (ranged->paramID != "korvaTone" && ranged->paramID != "korvaDrive")
                state::mergeParamNode (tree, ranged->paramID, 0.0);

    // With an empty exclusion list the bypass belongs to the full set too. The loop above has
    // already added it, so korvaTone is the only one missing and must end up last.
    ASSERT_TRUE (state::sanitiseParamList (tree, proc().getParameterTree(), {}));

    const auto last = tree.getChild (tree.getNumChildren() - 1);
    EXPECT_EQ (last.getProperty ("id").toString(), "korvaTone");
    // The loop merged 0.0 for the others, so 5.0 can only come from the parameter's default.
    EXPECT_DOUBLE_EQ ((double) last.getProperty ("value"), 5.0);
}

TEST_F (SnapshotFixture, SanitiserRefusesBadValuesAndOtherTypesWithoutChanges)
{
    // The first entry of each row would be clamped from 45 to 30. If the sanitiser wrote values
    // before it had checked them all, that change would show in the comparison below. The last row
    // has good values but a lower-case root, which isValidStateTree accepts and this function does
    // not.
    const char* cases[] {
        R"(<KORVAParamsV1><PARAM id="inputGain" value="45"/><PARAM id="korvaDrive" value="3,5"/></KORVAParamsV1>)",
        R"(<KORVAParamsV1><PARAM id="inputGain" value="45"/><PARAM id="korvaDrive"/></KORVAParamsV1>)",
        R"(<korvaparamsv1><PARAM id="inputGain" value="45"/></korvaparamsv1>)",
    };

    for (const auto* text : cases)
    {
        auto tree = treeFromXmlText (text);
        // A plain assignment would share the same underlying tree and so compare it with itself;
        // createCopy() makes an independent one.
        const auto before = tree.createCopy();
        EXPECT_FALSE (state::sanitiseParamList (tree, proc().getParameterTree(), {})) << text;
        EXPECT_TRUE (tree.isEquivalentTo (before)) << text;
    }

    juce::ValueTree invalid;
    EXPECT_FALSE (state::sanitiseParamList (invalid, proc().getParameterTree(), {}));
}

TEST (SnapshotHelpers, TreeEditing)
{
    // The two direct matches are the first and the last child, so removal has to search the whole
    // list and cope with indices that shift. Two of the five children go, which leaves korvaDrive,
    // BypassOn and GROUP in that order.
    auto tree = treeFromXmlText (R"(<KORVAParamsV1 isStateA="1" presetName="p" filterOffSentinelsVersion="1">
        <PARAM id="bypassOn" value="1"/><PARAM id="korvaDrive" value="2"/><PARAM id="BypassOn" value="1"/>
        <GROUP><PARAM id="bypassOn" value="1"/></GROUP><PARAM id="bypassOn" value="0"/></KORVAParamsV1>)");

    state::stripSnapshotOnlyState (tree);
    EXPECT_FALSE (tree.hasProperty ("isStateA"));
    EXPECT_FALSE (tree.hasProperty ("presetName"));
    EXPECT_TRUE (tree.hasProperty ("filterOffSentinelsVersion"));
    ASSERT_EQ (tree.getNumChildren(), 3); // every direct "bypassOn" went; the case differs, the grandchild stays
    EXPECT_EQ (tree.getChild (1).getProperty ("id").toString(), "BypassOn");
    EXPECT_EQ (tree.getChild (2).getChild (0).getProperty ("id").toString(), "bypassOn");

    // An existing parameter is overwritten where it stands and a missing one is appended as a new
    // PARAM. The two merges therefore raise the count from 3 to 4, not to 5.
    state::mergeParamNode (tree, "korvaDrive", 4.5);
    state::mergeParamNode (tree, "korvaTone", 1.5);
    EXPECT_EQ (tree.getNumChildren(), 4);
    EXPECT_DOUBLE_EQ ((double) tree.getChild (0).getProperty ("value"), 4.5);
    EXPECT_EQ (tree.getChild (3).getType().toString(), "PARAM");
    EXPECT_DOUBLE_EQ ((double) tree.getChild (3).getProperty ("value"), 1.5);
}

TEST (SnapshotHelpers, ParseStrictDecimal)
{
    // The whole text must be one number, apart from blanks around it. Too large is an error while
    // too small is not: "1e400" is refused, but "-1e-2147483649" reads as zero. Leading zeros in
    // the exponent do not count, so the long "5e-0...01" is 5 * 0.1 = 0.5.
    const struct
    {
        const char* text;
        bool ok;
        double value;
    } cases[] {
        { " 1e3 ", true, 1000.0 },
        { "5", true, 5.0 },
        { "5.", true, 5.0 },
        { ".5", true, 0.5 },
        { "-2.5E-1", true, -0.25 },
        { "+7", true, 7.0 },
        { "1e+2", true, 100.0 },
        { "\t-0\n", true, 0.0 },
        { "1e", false, 0 },
        { "--1", false, 0 },
        { "+-1", false, 0 },
        { "", false, 0 },
        { "+", false, 0 },
        { ".", false, 0 },
        { "-.", false, 0 },
        { "1x", false, 0 },
        { "0x10", false, 0 },
        { "1,5", false, 0 },
        { "inf", false, 0 },
        { "nan", false, 0 },
        { "1 2", false, 0 },
        { "1e400", false, 0 },
        { "e5", false, 0 },
        // Exponents too long for an int still read as what they denote.
        { "1e2147483648", false, 0 },
        { "1e99999999999", false, 0 },
        { "-1e-2147483649", true, 0.0 },
        { "5e-000000000000000000001", true, 0.5 },
        { "0e-4294967296", true, 0.0 },
    };

    for (const auto& c : cases)
    {
        // No row yields -123, so the value shows whether the reader wrote to out. Callers may rely
        // on a failed read leaving their variable as it was.
        double out = -123.0;
        EXPECT_EQ (state::parseStrictDecimal (c.text, out), c.ok) << "'" << c.text << "'";
        if (c.ok)
        {
            // This comparison treats -0.0 and 0.0 as equal, so the rows with a negative zero can
            // expect plain 0.0.
            EXPECT_DOUBLE_EQ (out, c.value) << c.text;
        }
        else
        {
            EXPECT_EQ (out, -123.0) << "out changed for '" << c.text << "'";
        }
    }
}
