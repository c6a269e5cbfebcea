#include "processor/ParameterLayout.h"

#include <cmath>

namespace korva::params
{
namespace
{
constexpr float hpfKnee = 200.0f;
constexpr float lpfKnee = 2000.0f;
constexpr float topHz = 20000.0f;

/** Whole number with halves away from zero. */
float roundAway (float v) noexcept { return std::round (v); }

float kneeCurve (float t, float knee) noexcept
{
    if (t <= 0.5f)
        return 10.0f + (knee - 10.0f) * 2.0f * t;

    return (float) ((double) knee * std::pow ((double) (topHz / knee), (double) (2.0f * (t - 0.5f))));
}

float kneeLogPosition (float v, float knee) noexcept
{
    return (float) (std::log ((double) (v / knee)) / std::log ((double) (topHz / knee)));
}

float snapHpf (float value) noexcept
{
    const auto v = roundAway (value);
    return v < 10.0f ? 0.0f : juce::jmin (v, topHz);
}

float snapLpf (float value) noexcept
{
    const auto v = roundAway (value);
    return v > topHz ? lpfOffValue : juce::jmax (v, 10.0f);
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

juce::AudioParameterFloatAttributes decibelAttributes()
{
    return juce::AudioParameterFloatAttributes()
        .withLabel ("dB")
        .withStringFromValueFunction ([] (float v, int) { return decibelText (v); })
        .withValueFromStringFunction ([] (const juce::String& t) { return parseNumberWithUnit (t); });
}

juce::AudioParameterBoolAttributes onOffAttributes()
{
    return juce::AudioParameterBoolAttributes()
        .withStringFromValueFunction ([] (bool v, int) { return juce::String (v ? "On" : "Off"); })
        .withValueFromStringFunction ([] (const juce::String& t) { return onOffFromText (t); });
}

juce::ParameterID pid (const char* id) { return juce::ParameterID { id, 0 }; }
} // namespace

juce::NormalisableRange<float> makeHpfRange()
{
    auto from0to1 = [] (float, float, float x)
    {
        x = juce::jlimit (0.0f, 1.0f, x);
        if (x < 0.02f)
            return 0.0f;
        return kneeCurve ((x - 0.02f) / 0.98f, hpfKnee);
    };

    auto to0to1 = [] (float, float, float value)
    {
        const auto v = snapHpf (value);
        if (v <= 0.0f)
            return 0.0f;
        if (v <= hpfKnee)
            return (v - 10.0f) / juce::jmax (hpfKnee - 10.0f, 0.0001f) * 0.49f + 0.02f;
        const auto r = kneeLogPosition (v, hpfKnee);
        return juce::jlimit (0.02f, 1.0f, (r * 0.5f + 0.5f) * 0.98f + 0.02f);
    };

    auto snap = [] (float, float, float value) { return snapHpf (value); };

    return { 0.0f, topHz, from0to1, to0to1, snap };
}

juce::NormalisableRange<float> makeLpfRange()
{
    auto from0to1 = [] (float, float, float x)
    {
        x = juce::jlimit (0.0f, 1.0f, x);
        if (x > 0.98f)
            return lpfOffValue;
        return kneeCurve (x / 0.98f, lpfKnee);
    };

    auto to0to1 = [] (float, float, float value)
    {
        const auto v = snapLpf (value);
        if (v >= lpfOffValue)
            return 1.0f;
        if (v <= lpfKnee)
            return (v - 10.0f) / juce::jmax (lpfKnee - 10.0f, 0.0001f) * 0.49f;
        const auto r = kneeLogPosition (v, lpfKnee);
        return juce::jlimit (0.0f, 0.98f, (r * 0.5f + 0.5f) * 0.98f);
    };

    auto snap = [] (float, float, float value) { return snapLpf (value); };

    return { 10.0f, lpfOffValue, from0to1, to0to1, snap };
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

juce::String decibelText (float value)     { return twoDecimals (value) + " dB"; }
juce::String millisecondText (float value) { return twoDecimals (value) + " ms"; }

juce::String percentText (float value)
{
    return juce::String (juce::roundToInt (juce::jlimit (0.0f, 100.0f, value))) + "%";
}

juce::String highPassText (float value)
{
    if (roundAway (value) < 10.0f)
        return "Off";
    return juce::String (juce::roundToInt (value)) + " Hz";
}

juce::String lowPassText (float value)
{
    if (roundAway (value) > topHz)
        return "Off";
    return juce::String (juce::roundToInt (value)) + " Hz";
}

bool onOffFromText (const juce::String& input)
{
    const auto text = input.trim();
    return text.equalsIgnoreCase ("on") || text.equalsIgnoreCase ("true") || text == "1";
}

bool modeFromText (const juce::String& input)
{
    const auto text = input.trim();
    if (text.equalsIgnoreCase ("Vintage"))
        return true;
    if (text.equalsIgnoreCase ("Modern"))
        return false;

    // Otherwise the words and digits that JUCE's own bool parameter accepts.
    const auto lower = input.toLowerCase();
    for (auto* word : { "on", "yes", "true" })
        if (lower == word)
            return true;
    for (auto* word : { "off", "no", "false" })
        if (lower == word)
            return false;
    return input.getIntValue() != 0;
}

float percentFromText (const juce::String& text)
{
    return juce::jlimit (0.0f, 100.0f, parseNumberWithUnit (text));
}

float highPassFromText (const juce::String& input)
{
    if (input.trim().equalsIgnoreCase ("off"))
        return hpfOffValue;
    const auto v = roundAway (parseNumberWithUnit (withoutHertz (input)));
    return v < 10.0f ? hpfOffValue : juce::jmin (v, topHz);
}

float lowPassFromText (const juce::String& input)
{
    if (input.trim().equalsIgnoreCase ("off"))
        return lpfOffValue;
    const auto v = roundAway (parseNumberWithUnit (withoutHertz (input)));
    return v > topHz ? lpfOffValue : juce::jmax (v, 10.0f);
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using Float = juce::AudioParameterFloat;
    using Bool = juce::AudioParameterBool;
    using Choice = juce::AudioParameterChoice;

    const auto decibels = decibelAttributes();
    const auto onOff = onOffAttributes();

    auto general = std::make_unique<juce::AudioProcessorParameterGroup> ("general", "General", "/");
    general->addChild (std::make_unique<Bool> (pid (bypassOn), "Bypass", false, onOff));
    general->addChild (std::make_unique<Float> (pid (inputGain), "Input", juce::NormalisableRange<float> (-30.0f, 30.0f), 0.0f, decibels));
    general->addChild (std::make_unique<Float> (pid (outputGain), "Output", juce::NormalisableRange<float> (-30.0f, 30.0f), 0.0f, decibels));

    auto pedal = std::make_unique<juce::AudioProcessorParameterGroup> ("pedal", "Pedal", "/");
    pedal->addChild (std::make_unique<Float> (pid (korvaDrive), "Drive", 0.0f, 10.0f, 5.0f));
    pedal->addChild (std::make_unique<Float> (pid (korvaTone), "Tone", 0.0f, 10.0f, 5.0f));
    pedal->addChild (std::make_unique<Float> (pid (korvaLevel), "Level", -12.0f, 12.0f, 0.0f));
    pedal->addChild (std::make_unique<Float> (pid (korvaBite), "Bite", 0.0f, 10.0f, 5.0f));
    pedal->addChild (std::make_unique<Bool> (pid (korvaMode), "Mode", false,
        juce::AudioParameterBoolAttributes()
            .withStringFromValueFunction ([] (bool v, int) { return juce::String (v ? "Vintage" : "Modern"); })
            .withValueFromStringFunction ([] (const juce::String& t) { return modeFromText (t); })));

    auto advanced = std::make_unique<juce::AudioProcessorParameterGroup> ("advanced", "Advanced", "/");
    advanced->addChild (std::make_unique<Choice> (pid (limiterButton), "Limiter Mode", juce::StringArray { "Off", "Safe", "Aggro" }, 0));
    advanced->addChild (std::make_unique<Choice> (pid (channelMode), "Channel Mode (ignored in mono)", juce::StringArray { "Stereo", "Dual Mono" }, 0));
    advanced->addChild (std::make_unique<Float> (pid (hpfHz), "HPF", makeHpfRange(), hpfOffValue,
        juce::AudioParameterFloatAttributes()
            .withLabel ("Hz")
            .withStringFromValueFunction ([] (float v, int) { return highPassText (v); })
            .withValueFromStringFunction ([] (const juce::String& t) { return highPassFromText (t); })));
    advanced->addChild (std::make_unique<Float> (pid (lpfHz), "LPF", makeLpfRange(), lpfOffValue,
        juce::AudioParameterFloatAttributes()
            .withLabel ("Hz")
            .withStringFromValueFunction ([] (float v, int) { return lowPassText (v); })
            .withValueFromStringFunction ([] (const juce::String& t) { return lowPassFromText (t); })));
    advanced->addChild (std::make_unique<Choice> (pid (filterButton), "Filters Placement", juce::StringArray { "Pre Pedal", "Post Pedal" }, 0));
    advanced->addChild (std::make_unique<Bool> (pid (wetPolarity), "Phase Flip", false, onOff));
    advanced->addChild (std::make_unique<Float> (pid (msDelayForPhase), "Delay (ms)", juce::NormalisableRange<float> (0.0f, 6.0f, 0.01f), 0.0f,
        juce::AudioParameterFloatAttributes()
            .withLabel ("ms")
            .withStringFromValueFunction ([] (float v, int) { return millisecondText (v); })
            .withValueFromStringFunction ([] (const juce::String& t) { return parseNumberWithUnit (t); })));
    advanced->addChild (std::make_unique<Float> (pid (globalMix), "Global Mix", juce::NormalisableRange<float> (0.0f, 100.0f), 100.0f,
        juce::AudioParameterFloatAttributes()
            .withLabel ("%")
            .withStringFromValueFunction ([] (float v, int) { return percentText (v); })
            .withValueFromStringFunction ([] (const juce::String& t) { return percentFromText (t); })));

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::move (general), std::move (pedal), std::move (advanced));
    return layout;
}

} // namespace korva::params
