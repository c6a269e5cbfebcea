/*
 * Turns rows of the parameter table into JUCE parameters, grouped for the host, and supplies the
 * two cut filters' mappings between slider travel and hertz. Each cut range reserves a band at one
 * end of the travel for "off" and spreads the frequencies over the rest, linear up to a knee and
 * logarithmic above it. Both directions of a mapping share the same snapping and knee constants,
 * so a change to one direction needs the matching change in the other. The layout is built by
 * picking a range and text conversions per row, then handing the finished groups over.
 */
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

// The halves meet at the knee: t = 0.5 gives knee from either formula, t = 0.75 the geometric mean
// of knee and topHz, and t = 1 gives topHz.
float kneeCurve (float t, float knee) noexcept
{
    if (t <= 0.5f)
        return lowestHz + (knee - lowestHz) * 2.0f * t;

    return (float) ((double) knee * std::pow ((double) (topHz / knee), (double) (2.0f * (t - 0.5f))));
}

// Undoes only the upper half of kneeCurve: 0 at the knee, 1 at topHz. Callers squeeze the result
// into the upper half of the travel with r * 0.5 + 0.5.
float kneeLogPosition (float v, float knee) noexcept
{
    return (float) (std::log ((double) (v / knee)) / std::log ((double) (topHz / knee)));
}

float snapHpf (float value) noexcept
{
    // Rounding comes before the comparison, so a value that rounds up to lowestHz stays on, and no
    // result lies between the off value and lowestHz.
    const auto v = roundAway (value);
    return v < lowestHz ? hpfOffValue : juce::jmin (v, topHz);
}

float snapLpf (float value) noexcept
{
    const auto v = roundAway (value);
    return v > topHz ? lpfOffValue : juce::jmax (v, lowestHz);
}

juce::ParameterID pid (const char* id) { return juce::ParameterID { id, 0 }; }
} // namespace

juce::NormalisableRange<float> makeHpfRange()
{
    auto from0to1 = [] (float, float, float x)
    {
        // With an off band of 0.02, x = 0.02 gives lowestHz, 0.51 gives the knee and 1 gives
        // topHz.
        x = juce::jlimit (0.0f, 1.0f, x);
        if (x < offBand)
            return hpfOffValue;
        return kneeCurve ((x - offBand) / onTravel, hpfKnee);
    };

    auto to0to1 = [] (float, float, float value)
    {
        const auto v = snapHpf (value);
        // Every position inside the off band reads back as 0, so off has a single normalised
        // value.
        if (v <= hpfOffValue)
            return 0.0f;
        if (v <= hpfKnee)
            return (v - lowestHz) / juce::jmax (hpfKnee - lowestHz, 0.0001f) * kneeTravel + offBand;
        const auto r = kneeLogPosition (v, hpfKnee);
        // The lower limit is offBand rather than 0, so rounding in the logarithm cannot push an
        // audible cutoff into the off band.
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
        // The off band sits at the top here, and the comparison is strict: x = 0.98 still gives
        // topHz, while 0.49 gives the knee.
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

namespace
{
juce::NormalisableRange<float> rangeOf (const ParameterRow& row)
{
    // Scales are matched by address, so a row must point at these very objects; an equal copy
    // would get the plain stepped range.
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
            // A row without a conversion function keeps JUCE's own text handling. The function is
            // captured by value, so the parameter does not refer back to the row.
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
        // Parameters keep table order within their group, and a row whose group is absent from
        // groups would get no parameter.
        for (const auto& row : table)
            if (row.group == group.group)
                node->addChild (makeParameter (row));
        layout.add (std::move (node));
    }

    return layout;
}

} // namespace korva::params
