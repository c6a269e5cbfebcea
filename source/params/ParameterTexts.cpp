// The parameters' text conversions that the table points at: the values as hosts and the
// editor show them, and typed text read back.

#include "params/ParameterTable.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace korva::params
{
namespace
{
constexpr float lowestHz = cutFilterLowestHz;
constexpr float topHz = cutFilterHighestHz;

/** Whole number with halves away from zero. */
float roundAway (float v) noexcept { return std::round (v); }

juce::String twoDecimals (float value)
{
    // A small negative such as -0.003 formats as "-0.00"; it is swapped so that zero never shows a
    // minus sign.
    auto text = juce::String (value, 2);
    return text == "-0.00" ? juce::String ("0.00") : text;
}

/** The cut-filter parsers also take the plug-in's own "120 Hz" text back. */
juce::String withoutHertz (juce::String text)
{
    // Trimmed first, since a trailing space would hide the suffix: "120 Hz " becomes "120".
    text = text.trim();
    if (text.endsWithIgnoreCase ("hz"))
        text = text.dropLastCharacters (2).trimEnd();
    return text;
}
} // namespace

float parseNumberWithUnit (const juce::String& input)
{
    auto text = input.trim();

    // "ms" has to be tried before the bare "s"; otherwise "5ms" would lose only its last letter
    // and the "5m" left over would be refused as 0.
    if (text.endsWithChar ('%'))
        text = text.dropLastCharacters (1);
    else if (text.endsWithIgnoreCase ("db") || text.endsWithIgnoreCase ("ms"))
        text = text.dropLastCharacters (2);
    else if (text.endsWithIgnoreCase ("sec"))
        text = text.dropLastCharacters (3);
    else if (text.endsWithIgnoreCase ("s") || text.endsWithIgnoreCase ("x"))
        text = text.dropLastCharacters (1);

    text = text.trim();
    if (text.isEmpty())
        return 0.0f;

    bool digitSeen = false, pointSeen = false;
    int index = 0;

    // getDoubleValue would read a number at the front and ignore what follows it, so stray
    // characters are refused here first. The index lets a sign through only at the first position.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++index)
    {
        const auto c = p.getAndAdvance();

        if (c >= '0' && c <= '9')
            digitSeen = true;
        else if ((c == '+' || c == '-') && index == 0)
            continue;
        else if (c == '.' && ! pointSeen)
            pointSeen = true;
        else
            return 0.0f;
    }

    // A lone sign or point, such as "-" or "-.", passes the scan without being a number.
    if (! digitSeen)
        return 0.0f;

    const auto number = text.getDoubleValue();
    return std::isfinite (number) ? (float) number : 0.0f;
}

juce::String decibelText (float value) { return twoDecimals (value) + " dB"; }
juce::String millisecondText (float value) { return twoDecimals (value) + " ms"; }

juce::String percentText (float value)
{
    return juce::String (juce::roundToInt (juce::jlimit (0.0f, 100.0f, value))) + "%";
}

juce::String onOffText (float value) { return value > 0.5f ? "On" : "Off"; }
juce::String modeText (float value) { return value > 0.5f ? "Vintage" : "Modern"; }

juce::String highPassText (float value)
{
    // Rounded before the test, so 9.6 shows "10 Hz" and 9.4 shows "Off".
    if (roundAway (value) < lowestHz)
        return "Off";
    return juce::String (juce::roundToInt (value)) + " Hz";
}

juce::String lowPassText (float value)
{
    if (roundAway (value) > topHz)
        return "Off";
    return juce::String (juce::roundToInt (value)) + " Hz";
}

float onOffValueFromText (const juce::String& input)
{
    const auto text = input.trim();
    return text.equalsIgnoreCase ("on") || text.equalsIgnoreCase ("true") || text == "1" ? 1.0f : 0.0f;
}

float modeValueFromText (const juce::String& input)
{
    const auto text = input.trim();
    if (text.equalsIgnoreCase ("Vintage"))
        return 1.0f;
    if (text.equalsIgnoreCase ("Modern"))
        return 0.0f;

    // Otherwise the words and digits that JUCE's own bool parameter accepts.
    const auto lower = input.toLowerCase();
    for (auto* word : { "on", "yes", "true" })
        if (lower == word)
            return 1.0f;
    for (auto* word : { "off", "no", "false" })
        if (lower == word)
            return 0.0f;
    // Any other whole number than 0 picks Vintage, so "2" gives 1; text without a number gives 0.
    return input.getIntValue() != 0 ? 1.0f : 0.0f;
}

float percentFromText (const juce::String& text)
{
    return clampToRange (Param::globalMix, parseNumberWithUnit (text));
}

float highPassFromText (const juce::String& input)
{
    if (input.trim().equalsIgnoreCase ("off"))
        return hpfOffValue;
    // Rounding comes before the cut: "9.5" becomes 10 and stays on, "9.4" becomes the off value.
    // Unreadable text parses to 0 and so also turns the filter off.
    const auto v = roundAway (parseNumberWithUnit (withoutHertz (input)));
    return v < lowestHz ? hpfOffValue : juce::jmin (v, topHz);
}

float lowPassFromText (const juce::String& input)
{
    if (input.trim().equalsIgnoreCase ("off"))
        return lpfOffValue;
    // Here off lies above the range: "20000.5" rounds to 20001 and turns the filter off.
    // Unreadable text parses to 0 and is raised to 10 Hz, not to off.
    const auto v = roundAway (parseNumberWithUnit (withoutHertz (input)));
    return v > topHz ? lpfOffValue : juce::jmax (v, lowestHz);
}

} // namespace korva::params
