/*
 * Pins down the plug-in's parameter layout as a host sees it: ids, names, groups, ranges and
 * defaults, the mapping between normalised and plain values, and the texts shown and typed. Most
 * cases are tables of rows run through the fixture's helpers, which go from a normalised value, a
 * plain value or a text to the form under test. A host deals in normalised 0..1 values while the
 * tables are written in plain units, so nearly every check crosses a range conversion, and with it
 * any clamping or snapping. The number parser and some text functions are also called directly,
 * without a parameter in between.
 */
#include <gtest/gtest.h>

#include "processor/ParameterLayout.h"
#include "support/ParameterTreeHost.h"

#include <cmath>

namespace params = korva::params;

namespace
{

class ParameterLayoutTest : public ::testing::Test
{
protected:
    // The id must exist in the layout, as the result is dereferenced. The check is EXPECT_NE
    // because gtest's ASSERT macros need a function returning void.
    juce::RangedAudioParameter& param (const char* id)
    {
        auto* p = holder.parameters.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    /** The plain value a host's normalised value turns into. */
    float plainFrom (const char* id, float normalised) { return param (id).convertFrom0to1 (normalised); }

    // Formats a plain value. getText expects a normalised value, so the value first passes through
    // the parameter's range; an out-of-range number can't be tested this way. The 100 is the
    // maximum text length.
    juce::String textOf (const char* id, float plain)
    {
        auto& p = param (id);
        return p.getText (p.convertTo0to1 (plain), 100);
    }

    /** What typing a text into the host's field sets, in plain units. */
    float typed (const char* id, const juce::String& text)
    {
        // getValueForText returns a normalised value, so it is converted back to compare with
        // plain units.
        auto& p = param (id);
        return p.convertFrom0to1 (p.getValueForText (text));
    }

    // gtest builds a new fixture for each test, so no test sees values left by another.
    korva::test::ParameterTreeHost holder;
};

} // namespace

// Rows are matched to parameters by index, so adding, removing or reordering a parameter means
// changing this table at the same position, along with the counts below.
TEST_F (ParameterLayoutTest, HostSeesSixteenParametersInGroupOrder)
{
    struct Row
    {
        const char* id;
        const char* name;
        const char* group;
        float start;
        float end;
        float def;
        const char* label;
    };
    const Row rows[] {
        { "bypassOn", "Bypass", "General", 0, 1, 0, "" },
        { "inputGain", "Input", "General", -30, 30, 0, "dB" },
        { "outputGain", "Output", "General", -30, 30, 0, "dB" },
        { "korvaDrive", "Drive", "Pedal", 0, 10, 5, "" },
        { "korvaTone", "Tone", "Pedal", 0, 10, 5, "" },
        { "korvaLevel", "Level", "Pedal", -12, 12, 0, "" },
        { "korvaBite", "Bite", "Pedal", 0, 10, 5, "" },
        { "korvaMode", "Mode", "Pedal", 0, 1, 0, "" },
        { "limiterButton", "Limiter Mode", "Advanced", 0, 2, 0, "" },
        { "channelMode", "Channel Mode (ignored in mono)", "Advanced", 0, 1, 0, "" },
        { "hpfHz", "HPF", "Advanced", 0, 20000, 0, "Hz" },
        { "lpfHz", "LPF", "Advanced", 10, 20001, 20001, "Hz" },
        { "filterButton", "Filters Placement", "Advanced", 0, 1, 0, "" },
        { "wetPolarity", "Phase Flip", "Advanced", 0, 1, 0, "" },
        { "msDelayForPhase", "Delay (ms)", "Advanced", 0, 6, 0, "ms" },
        { "globalMix", "Global Mix", "Advanced", 0, 100, 100, "%" },
    };

    const auto& all = holder.getParameters();
    // ASSERT rather than EXPECT: the loop below indexes up to 15 and would run past the end of a
    // shorter list. The group count is asserted for the same reason.
    ASSERT_EQ (all.size(), 16);

    // False asks for the top-level groups only, without nested ones.
    const auto groups = holder.getParameterTree().getSubgroups (false);
    ASSERT_EQ (groups.size(), 3);
    EXPECT_EQ (groups[0]->getID(), "general");
    EXPECT_EQ (groups[1]->getID(), "pedal");
    EXPECT_EQ (groups[2]->getID(), "advanced");
    for (auto* g : groups)
        EXPECT_EQ (g->getSeparator(), "/");

    for (int i = 0; i < 16; ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE (row.id);
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getVersionHint(), 0);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getLabel(), row.label);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_EQ (holder.getParameterTree().getGroupsForParameter (p).getFirst()->getName(), row.group);
        EXPECT_FLOAT_EQ (p->getNormalisableRange().start, row.start);
        EXPECT_FLOAT_EQ (p->getNormalisableRange().end, row.end);
        // The default is reported normalised. For Level, 0 in -12..12 is stored as 0.5 and has to
        // be converted back before comparing.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), row.def);
    }
}

// An interval of 0 means a continuous range; 0.01 makes values snap to two decimals, so a typed
// -3.456 becomes -3.46 and a host value standing for 1.234 ms becomes 1.23.
TEST_F (ParameterLayoutTest, StepsOfTheFloatParameters)
{
    struct Row
    {
        const char* id;
        float interval;
    };
    for (const auto& row : { Row { "korvaDrive", 0.01f }, Row { "korvaTone", 0.01f }, Row { "korvaLevel", 0.01f },
                             Row { "korvaBite", 0.01f }, Row { "msDelayForPhase", 0.01f }, Row { "inputGain", 0.0f },
                             Row { "outputGain", 0.0f }, Row { "globalMix", 0.0f } })
        EXPECT_FLOAT_EQ (param (row.id).getNormalisableRange().interval, row.interval) << row.id;

    EXPECT_EQ (textOf ("korvaDrive", 5.0f), "5.00");
    EXPECT_FLOAT_EQ (typed ("korvaLevel", "-3.456"), -3.46f);
    EXPECT_FLOAT_EQ (plainFrom ("msDelayForPhase", 1.234f / 6.0f), 1.23f);
}

// The two cut filters mirror each other. HPF reads Off below 0.02, then runs linearly from 10 to
// 200 Hz up to 0.51 and from 200 to 20000 Hz up to 1. LPF runs from 10 to 2000 Hz up to 0.49, to
// 20000 Hz at 0.98, and reads Off above that. For example, HPF at 0.5 gives 10 + 0.48 / 0.49 * 190
// = 196.1, which snaps to 196.
TEST_F (ParameterLayoutTest, CutFilterRangesMapTheKnobTravel)
{
    struct Case
    {
        const char* id;
        float normalised;
        float plain;
        const char* text;
    };
    const Case cases[] {
        { "hpfHz", 0.0f, 0.0f, "Off" },
        { "hpfHz", 0.019f, 0.0f, "Off" },
        { "hpfHz", 0.02f, 10.0f, "10 Hz" },
        { "hpfHz", 0.5f, 196.0f, "196 Hz" },
        { "hpfHz", 0.51f, 200.0f, "200 Hz" },
        { "hpfHz", 1.0f, 20000.0f, "20000 Hz" },
        { "lpfHz", 1.0f, 20001.0f, "Off" },
        { "lpfHz", 0.99f, 20001.0f, "Off" },
        { "lpfHz", 0.98f, 20000.0f, "20000 Hz" },
        { "lpfHz", 0.49f, 2000.0f, "2000 Hz" },
        { "lpfHz", 0.25f, 1025.0f, "1025 Hz" },
        { "lpfHz", 0.0f, 10.0f, "10 Hz" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.normalised));
        EXPECT_FLOAT_EQ (plainFrom (c.id, c.normalised), c.plain);
        EXPECT_EQ (param (c.id).getText (c.normalised, 100), c.text);
    }
}

TEST_F (ParameterLayoutTest, CutFilterPositionsRoundTrip)
{
    // Every whole frequency maps back to itself through the knob position.
    for (const auto* id : { "hpfHz", "lpfHz" })
        for (float hz : { 10.0f, 11.0f, 150.0f, 199.0f, 200.0f, 201.0f, 1999.0f, 2000.0f, 2001.0f, 5000.0f, 19999.0f, 20000.0f })
            EXPECT_FLOAT_EQ (plainFrom (id, param (id).convertTo0to1 (hz)), hz) << id << " " << hz;

    // A whole stretch of knob travel reads Off, so the way back has to pick one position: the very
    // end of the travel.
    EXPECT_FLOAT_EQ (param ("hpfHz").convertTo0to1 (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (param ("lpfHz").convertTo0to1 (20001.0f), 1.0f);
}

// Values round to whole hertz, and the gap next to Off has no legal values. For HPF, 9.4 rounds to
// 9, below the 10 Hz minimum, and becomes 0 (Off), while 9.5 reaches 10. LPF is Off at 20001, so
// 20000.6 turns it off, and 3 is raised to 10.
TEST_F (ParameterLayoutTest, CutFilterSnapping)
{
    struct Case
    {
        const char* id;
        float plain;
        float snapped;
    };
    for (const auto& c : { Case { "hpfHz", 9.4f, 0.0f }, Case { "hpfHz", 9.5f, 10.0f }, Case { "hpfHz", 20400.0f, 20000.0f },
                           Case { "hpfHz", 123.6f, 124.0f }, Case { "lpfHz", 20000.4f, 20000.0f },
                           Case { "lpfHz", 20000.6f, 20001.0f }, Case { "lpfHz", 3.0f, 10.0f } })
        EXPECT_FLOAT_EQ (param (c.id).getNormalisableRange().snapToLegalValue (c.plain), c.snapped) << c.id << " " << c.plain;
}

// Off means the opposite end for each filter: 0 for HPF, 20001 for LPF. Numbers out of range
// follow the same split, so 25000 switches LPF off but only caps HPF at 20000, and 5 switches HPF
// off but gives LPF its 10 Hz minimum. Text that is no number reads as 0, which is Off for HPF.
TEST_F (ParameterLayoutTest, TypedCutFilterValues)
{
    struct Case
    {
        const char* id;
        const char* text;
        float plain;
    };
    const Case cases[] {
        { "hpfHz", "off", 0.0f },
        { "hpfHz", " OFF ", 0.0f },
        { "hpfHz", "Off", 0.0f },
        { "lpfHz", "off", 20001.0f },
        { "lpfHz", " OFF ", 20001.0f },
        { "lpfHz", "Off", 20001.0f },
        { "lpfHz", "25000", 20001.0f },
        { "hpfHz", "25000", 20000.0f },
        { "hpfHz", "5", 0.0f },
        { "lpfHz", "5", 10.0f },
        // The plug-in's own texts are accepted back.
        { "hpfHz", "120 Hz", 120.0f },
        { "lpfHz", "5000 hz", 5000.0f },
        { "lpfHz", "800Hz", 800.0f },
        { "hpfHz", "120.4", 120.0f },
        { "hpfHz", "banana", 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (typed (c.id, c.text), c.plain) << c.id << " '" << c.text << "'";
}

// Rejected text yields 0, so the result alone can't tell it from a typed zero. One known unit may
// follow the number, in any letter case and with or without a space. Exponents, a second number, a
// repeated unit and a misplaced sign reject the whole text instead of keeping the leading digits.
// Hz is not accepted here, though the cut filter parameters do read it.
TEST (ParseNumberWithUnit, AcceptsPlainNumbersWithOneUnit)
{
    struct Case
    {
        const char* text;
        float value;
    };
    const Case cases[] {
        { "-6 dB", -6.0f },
        { "3.5ms", 3.5f },
        { "50 %", 50.0f },
        { "2x", 2.0f },
        { "+1.5", 1.5f },
        { "1e3", 0.0f },
        { "1 2", 0.0f },
        { "1.2.3", 0.0f },
        { "-", 0.0f },
        { ".", 0.0f },
        { "", 0.0f },
        { "12 Hz", 0.0f },
        { "  7.25 DB ", 7.25f },
        { "2 sec", 2.0f },
        { "4S", 4.0f },
        { ".5", 0.5f },
        { "5.", 5.0f },
        { "+-1", 0.0f },
        { "1-", 0.0f },
        { "3 dbdb", 0.0f },
        { "inf", 0.0f },
        { "nan", 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (params::parseNumberWithUnit (c.text), c.value) << "'" << c.text << "'";
}

// Small negative gains that round to zero must lose their minus sign: -0.001 shows as 0.00 dB. The
// mix rounds to whole percent, so 99.5 shows as 100%.
TEST_F (ParameterLayoutTest, ValueTexts)
{
    struct Case
    {
        const char* id;
        float plain;
        const char* text;
    };
    const Case cases[] {
        { "inputGain", -0.001f, "0.00 dB" },
        { "inputGain", -3.5f, "-3.50 dB" },
        { "outputGain", 0.0f, "0.00 dB" },
        { "outputGain", 12.345f, "12.35 dB" },
        { "msDelayForPhase", 1.25f, "1.25 ms" },
        { "msDelayForPhase", 0.0f, "0.00 ms" },
        { "globalMix", 99.5f, "100%" },
        { "globalMix", 0.0f, "0%" },
        { "globalMix", 42.4f, "42%" },
        { "bypassOn", 1.0f, "On" },
        { "bypassOn", 0.0f, "Off" },
        { "wetPolarity", 1.0f, "On" },
        { "korvaMode", 1.0f, "Vintage" },
        { "korvaMode", 0.0f, "Modern" },
        { "limiterButton", 2.0f, "Aggro" },
        { "channelMode", 1.0f, "Dual Mono" },
        { "filterButton", 0.0f, "Pre Pedal" },
        { "korvaTone", 3.14f, "3.14" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (textOf (c.id, c.plain), c.text) << c.id << " " << c.plain;

    // The text functions themselves, outside the parameter's range.
    EXPECT_EQ (params::percentText (100.4f), "100%");
    EXPECT_EQ (params::decibelText (-0.004f), "0.00 dB");
    EXPECT_EQ (params::highPassText (9.4f), "Off");
    EXPECT_EQ (params::lowPassText (20000.6f), "Off");
}

// Numbers beyond the range are clamped, as with 99 dB becoming 30. Switches differ in how they
// treat other words: "yes" leaves bypassOn off but sets korvaMode to 1.
TEST_F (ParameterLayoutTest, TypedValues)
{
    struct Case
    {
        const char* id;
        const char* text;
        float plain;
    };
    const Case cases[] {
        { "globalMix", "150", 100.0f },
        { "globalMix", "-5%", 0.0f },
        { "globalMix", "55 %", 55.0f },
        { "inputGain", "-6 dB", -6.0f },
        { "inputGain", "99", 30.0f },
        { "outputGain", "-3.50 dB", -3.5f },
        { "msDelayForPhase", "3.5ms", 3.5f },
        { "msDelayForPhase", "9", 6.0f },
        { "bypassOn", "TRUE", 1.0f },
        { "bypassOn", "On", 1.0f },
        { "bypassOn", "1", 1.0f },
        { "bypassOn", "yes", 0.0f },
        { "bypassOn", "2", 0.0f },
        { "wetPolarity", " on ", 1.0f },
        { "korvaMode", "Vintage", 1.0f },
        { "korvaMode", " vintage ", 1.0f },
        { "korvaMode", "Modern", 0.0f },
        { "korvaMode", "MODERN", 0.0f },
        { "korvaMode", "yes", 1.0f },
        { "korvaMode", "1", 1.0f },
        { "korvaMode", "off", 0.0f },
        { "korvaMode", "0", 0.0f },
        { "limiterButton", "Safe", 1.0f },
        { "channelMode", "Dual Mono", 1.0f },
        { "filterButton", "Post Pedal", 1.0f },
        { "korvaDrive", "7.5", 7.5f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (typed (c.id, c.text), c.plain) << c.id << " '" << c.text << "'";
}

// Compares texts, not values, because display rounding loses precision. Global Mix at 0.013 is
// 1.3, shows 1%, reads back as 0.01 and must show 1% again.
TEST_F (ParameterLayoutTest, EveryTextReadsBackAsItsValue)
{
    for (auto* p : holder.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        for (float normalised : { 0.0f, 0.013f, 0.25f, 0.5f, 0.77f, 0.985f, 1.0f })
        {
            const auto text = ranged->getText (normalised, 100);
            const auto back = ranged->getValueForText (text);
            EXPECT_EQ (ranged->getText (back, 100), text) << ranged->getParameterID() << " at " << normalised;
        }
    }
}
