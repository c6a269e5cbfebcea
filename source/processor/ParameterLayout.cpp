#include "processor/ParameterLayout.h"

#include <cmath>

namespace korva::params
{
namespace
{
constexpr float hpfKnee = highPassScale.knee;
constexpr float lpfKnee = lowPassScale.knee;
constexpr float lowestHz = cutFilterLowestHz;
constexpr float topHz = cutFilterHighestHz;
constexpr float offBand = cutFilterOffBand;
constexpr float onTravel = 1.0f - cutFilterOffBand; // the part of the travel that sets a frequency
constexpr float kneeTravel = onTravel * 0.5f;       // up to the knee
static_assert (onTravel == 0.98f && kneeTravel == 0.49f);

/** Whole number with halves away from zero. */
float roundAway (float v) noexcept { return std::round (v); }

float kneeCurve (float t, float knee) noexcept
{
    if (t <= 0.5f)
        return lowestHz + (knee - lowestHz) * 2.0f * t;

    return (float) ((double) knee * std::pow ((double) (topHz / knee), (double) (2.0f * (t - 0.5f))));
}

float kneeLogPosition (float v, float knee) noexcept
{
    return (float) (std::log ((double) (v / knee)) / std::log ((double) (topHz / knee)));
}

float snapHpf (float value) noexcept
{
    const auto v = roundAway (value);
    return v < lowestHz ? hpfOffValue : juce::jmin (v, topHz);
}

float snapLpf (float value) noexcept
{
    const auto v = roundAway (value);
    return v > topHz ? lpfOffValue : juce::jmax (v, lowestHz);
}

juce::String twoDecimals (float value)
{
    auto text = juce::String (value, 2);
    return text == "-0.00" ? juce::String ("0.00") : text;
}

/** The cut-filter parsers also take the plug-in's own "120 Hz" text back. */
juce::String withoutHertz (juce::String text)
{
    text = text.trim();
    if (text.endsWithIgnoreCase ("hz"))
        text = text.dropLastCharacters (2).trimEnd();
    return text;
}

juce::ParameterID pid (const char* id) { return juce::ParameterID { id, 0 }; }
} // namespace

juce::NormalisableRange<float> makeHpfRange()
{
    auto from0to1 = [] (float, float, float x)
    {
        x = juce::jlimit (0.0f, 1.0f, x);
        if (x < offBand)
            return hpfOffValue;
        return kneeCurve ((x - offBand) / onTravel, hpfKnee);
    };

    auto to0to1 = [] (float, float, float value)
    {
        const auto v = snapHpf (value);
        if (v <= hpfOffValue)
            return 0.0f;
        if (v <= hpfKnee)
            return (v - lowestHz) / juce::jmax (hpfKnee - lowestHz, 0.0001f) * kneeTravel + offBand;
        const auto r = kneeLogPosition (v, hpfKnee);
        return juce::jlimit (offBand, 1.0f, (r * 0.5f + 0.5f) * onTravel + offBand);
    };

    auto snap = [] (float, float, float value)
    { return snapHpf (value); };

    const auto& row = rowOf (Param::hpfHz);
    return { row.start, row.end, from0to1, to0to1, snap };
}

juce::NormalisableRange<float> makeLpfRange()
{
    auto from0to1 = [] (float, float, float x)
    {
        x = juce::jlimit (0.0f, 1.0f, x);
        if (x > onTravel)
            return lpfOffValue;
        return kneeCurve (x / onTravel, lpfKnee);
    };

    auto to0to1 = [] (float, float, float value)
    {
        const auto v = snapLpf (value);
        if (v >= lpfOffValue)
            return 1.0f;
        if (v <= lpfKnee)
            return (v - lowestHz) / juce::jmax (lpfKnee - lowestHz, 0.0001f) * kneeTravel;
        const auto r = kneeLogPosition (v, lpfKnee);
        return juce::jlimit (0.0f, onTravel, (r * 0.5f + 0.5f) * onTravel);
    };

    auto snap = [] (float, float, float value)
    { return snapLpf (value); };

    const auto& row = rowOf (Param::lpfHz);
    return { row.start, row.end, from0to1, to0to1, snap };
}

float parseNumberWithUnit (const juce::String& input)
{
    auto text = input.trim();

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
    const auto v = roundAway (parseNumberWithUnit (withoutHertz (input)));
    return v < lowestHz ? hpfOffValue : juce::jmin (v, topHz);
}

float lowPassFromText (const juce::String& input)
{
    if (input.trim().equalsIgnoreCase ("off"))
        return lpfOffValue;
    const auto v = roundAway (parseNumberWithUnit (withoutHertz (input)));
    return v > topHz ? lpfOffValue : juce::jmax (v, lowestHz);
}

namespace
{
juce::NormalisableRange<float> rangeOf (const ParameterRow& row)
{
    if (row.cutScale == &highPassScale)
        return makeHpfRange();
    if (row.cutScale == &lowPassScale)
        return makeLpfRange();
    return { row.start, row.end, row.step };
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterRow& row)
{
    const auto id = pid (row.id);

    switch (row.kind)
    {
        case Kind::toggle:
        {
            auto attributes = juce::AudioParameterBoolAttributes().withLabel (row.label);
            if (auto toText = row.toText)
                attributes = attributes.withStringFromValueFunction ([toText] (bool v, int)
                                                                     { return toText (v ? 1.0f : 0.0f); });
            if (auto fromText = row.fromText)
                attributes = attributes.withValueFromStringFunction ([fromText] (const juce::String& t)
                                                                     { return fromText (t) > 0.5f; });
            return std::make_unique<juce::AudioParameterBool> (id, row.name, row.defaultValue > 0.5f, attributes);
        }

        case Kind::choice:
        {
            juce::StringArray names;
            for (int i = 0; i < row.numChoices(); ++i)
                names.add (row.choices[(size_t) i]);
            return std::make_unique<juce::AudioParameterChoice> (id, row.name, names, (int) row.defaultValue);
        }

        case Kind::continuous:
            break;
    }

    auto attributes = juce::AudioParameterFloatAttributes().withLabel (row.label);
    if (auto toText = row.toText)
        attributes = attributes.withStringFromValueFunction ([toText] (float v, int)
                                                             { return toText (v); });
    if (auto fromText = row.fromText)
        attributes = attributes.withValueFromStringFunction ([fromText] (const juce::String& t)
                                                             { return fromText (t); });
    return std::make_unique<juce::AudioParameterFloat> (id, row.name, rangeOf (row), row.defaultValue, attributes);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& group : groups)
    {
        auto node = std::make_unique<juce::AudioProcessorParameterGroup> (group.id, group.name, groupSeparator);
        for (const auto& row : table)
            if (row.group == group.group)
                node->addChild (makeParameter (row));
        layout.add (std::move (node));
    }

    return layout;
}

} // namespace korva::params
