// The one bounded number reader behind the state documents' four number readings: the
// strict decimal, the exponent bound, the leading integer and the framework's int.

#include "StateTestSupport.h"

namespace state = korva::state;

TEST (SafeNumberReader, ScansTheNumberAtTheStart)
{
    using Form = state::NumberText::Form;

    const struct
    {
        const char* text;
        Form form;
        int start, end, mantissaDigits;
        bool hasExponent;
    } cases[] {
        { "  12.5e3x", Form::decimal, 2, 8, 3, true },
        { "12.5e", Form::decimal, 0, 4, 3, false }, // no exponent digits: the number ends before "e"
        { "-.5", Form::decimal, 0, 3, 1, false },
        { "+", Form::decimal, 0, 0, 0, false },
        { "1.5", Form::integer, 0, 1, 1, false }, // integers stop at the point
        { "e5", Form::decimal, 0, 0, 0, false },
    };

    for (const auto& c : cases)
    {
        const auto n = state::NumberText::scan (c.text, c.form);
        EXPECT_EQ (n.start, c.start) << c.text;
        EXPECT_EQ (n.end, c.end) << c.text;
        EXPECT_EQ (n.mantissaDigits, c.mantissaDigits) << c.text;
        EXPECT_EQ (n.hasExponent, c.hasExponent) << c.text;
    }

    // Exponents far too long for an int are counted, never read.
    const auto longExponent = state::NumberText::scan ("1e-" + juce::String::repeatedString ("9", 100000), Form::decimal);
    EXPECT_EQ (longExponent.exponentSignificantDigits, 100000);
}

TEST (SafeNumberReader, IntegersAreReadAsTheirReadersDo)
{
    juce::XmlElement element ("E");

    const struct
    {
        const char* text;
        bool leadingNonZero;
        bool intNonZero;
    } cases[] {
        { "1", true, true },
        { "0", false, false },
        { "  -7abc", true, true },
        { "+3", true, false },         // the framework's int reader takes no "+"
        { "4294967296", true, false }, // 2^32 wraps to 0 there
        { "-2147483648", true, true }, // read without overflow
        { "00000000000000000000", false, false },
        { "x1", false, false },
    };

    for (const auto& c : cases)
    {
        element.setAttribute ("n", c.text);
        EXPECT_EQ (state::leadingIntegerIsNonZero (c.text), c.leadingNonZero) << c.text;
        EXPECT_EQ (state::intAttributeIsNonZero (element, "n"), c.intNonZero) << c.text;
    }

    EXPECT_FALSE (state::intAttributeIsNonZero (element, "missing"));
}
