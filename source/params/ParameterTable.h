#pragma once

#include <array>
#include <cstddef>

// The text functions are only declared here, so the engine's arithmetic can read the table
// without the framework's headers.
namespace juce
{
class String;
}

/** The sixteen parameters' facts, written once: id, name, group, kind, range, default,
    the audio thread's fallback, unit label and text conversions. The layout, the engine,
    the slot code and the tests read them from here. */
namespace korva::params
{

/** Positions in the table; also the order in which the host sees the parameters. */
enum class Param : std::size_t
{
    bypassOn,
    inputGain,
    outputGain,
    korvaDrive,
    korvaTone,
    korvaLevel,
    korvaBite,
    korvaMode,
    limiterButton,
    channelMode,
    hpfHz,
    lpfHz,
    filterButton,
    wetPolarity,
    msDelayForPhase,
    globalMix
};

inline constexpr std::size_t numParameters = 16;

constexpr std::size_t indexOf (Param p) noexcept { return static_cast<std::size_t> (p); }

//==============================================================================
enum class Group : std::size_t
{
    general,
    pedal,
    advanced
};

struct GroupSpec
{
    Group group;
    const char* id;
    const char* name;
};

/** In the order in which they are added to the layout. */
inline constexpr std::array<GroupSpec, 3> groups { {
    { Group::general, "general", "General" },
    { Group::pedal, "pedal", "Pedal" },
    { Group::advanced, "advanced", "Advanced" },
} };

inline constexpr const char* groupSeparator = "/";

//==============================================================================
/** The cut filters' knobs: a reserved band at one end of the travel turns the filter off;
    the first half of the rest runs linearly from the lowest frequency to the knee, the
    second half logarithmically from the knee to the highest. Stored values are whole
    hertz or the off value. */
struct CutFilterScale
{
    float knee;
    /** The plain value that means "off" in the current encoding. */
    float offValue;
    /** What meant "off" in trees stored before "filterOffSentinelsVersion" existed. */
    float legacyOffValue;
    /** The off band lies at the top of the travel (low-pass) or the bottom (high-pass). */
    bool offAtTop;
};

inline constexpr float cutFilterLowestHz = 10.0f;
inline constexpr float cutFilterHighestHz = 20000.0f;
/** Width of the off band, as a part of the knob's travel. */
inline constexpr float cutFilterOffBand = 0.02f;

inline constexpr CutFilterScale highPassScale { 200.0f, 0.0f, 10.0f, false };
inline constexpr CutFilterScale lowPassScale { 2000.0f, 20001.0f, 20000.0f, true };

/** Cut-filter "off" values of the current encoding. */
inline constexpr float hpfOffValue = highPassScale.offValue;
inline constexpr float lpfOffValue = lowPassScale.offValue;

//==============================================================================
// Text conversions (ParameterTexts.cpp). A switch's value arrives as 0 or 1.
juce::String decibelText (float value);
juce::String millisecondText (float value);
juce::String percentText (float value);
juce::String highPassText (float value);
juce::String lowPassText (float value);
juce::String onOffText (float value);
juce::String modeText (float value);

/** Reads a typed number with an optional unit ("%", "dB", "ms", "sec", "s", "x");
    anything that is not a plain decimal number gives 0. */
float parseNumberWithUnit (const juce::String& text);
float onOffValueFromText (const juce::String& text);
float modeValueFromText (const juce::String& text);
float percentFromText (const juce::String& text);
float highPassFromText (const juce::String& text);
float lowPassFromText (const juce::String& text);

using ValueToText = juce::String (*) (float);
using TextToValue = float (*) (const juce::String&);

//==============================================================================
enum class Kind
{
    continuous,
    toggle,
    choice
};

struct ParameterRow
{
    Param param;
    const char* id;
    const char* name;
    Group group;
    Kind kind;
    /** Plain range; a choice runs over its indices, a switch from 0 to 1. A step of 0 is
        continuous. */
    float start, end, step;
    /** Plain default value (a choice's index, 0 or 1 for a switch). */
    float defaultValue;
    /** What the audio thread uses in place of a non-finite value. */
    float nonFiniteFallback;
    const char* label;
    /** A choice's names, the unused ones null. */
    std::array<const char*, 3> choices;
    /** The cut filters' own range, else null. */
    const CutFilterScale* cutScale;
    /** Null for the framework's own conversion. */
    ValueToText toText;
    TextToValue fromText;

    constexpr int numChoices() const noexcept
    {
        int n = 0;
        while (n < (int) choices.size() && choices[(std::size_t) n] != nullptr)
            ++n;
        return n;
    }
};

inline constexpr std::array<ParameterRow, numParameters> table { {
    // param                   id                 name                              group            kind              start    end       step   default   fallback label choices                                 cut scale       to text          from text
    { Param::bypassOn, "bypassOn", "Bypass", Group::general, Kind::toggle, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, "", {}, nullptr, onOffText, onOffValueFromText },
    { Param::inputGain, "inputGain", "Input", Group::general, Kind::continuous, -30.0f, 30.0f, 0.0f, 0.0f, 0.0f, "dB", {}, nullptr, decibelText, parseNumberWithUnit },
    { Param::outputGain, "outputGain", "Output", Group::general, Kind::continuous, -30.0f, 30.0f, 0.0f, 0.0f, 0.0f, "dB", {}, nullptr, decibelText, parseNumberWithUnit },
    { Param::korvaDrive, "korvaDrive", "Drive", Group::pedal, Kind::continuous, 0.0f, 10.0f, 0.01f, 5.0f, 5.0f, "", {}, nullptr, nullptr, nullptr },
    { Param::korvaTone, "korvaTone", "Tone", Group::pedal, Kind::continuous, 0.0f, 10.0f, 0.01f, 5.0f, 5.0f, "", {}, nullptr, nullptr, nullptr },
    { Param::korvaLevel, "korvaLevel", "Level", Group::pedal, Kind::continuous, -12.0f, 12.0f, 0.01f, 0.0f, 0.0f, "", {}, nullptr, nullptr, nullptr },
    { Param::korvaBite, "korvaBite", "Bite", Group::pedal, Kind::continuous, 0.0f, 10.0f, 0.01f, 5.0f, 5.0f, "", {}, nullptr, nullptr, nullptr },
    { Param::korvaMode, "korvaMode", "Mode", Group::pedal, Kind::toggle, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, "", {}, nullptr, modeText, modeValueFromText },
    { Param::limiterButton, "limiterButton", "Limiter Mode", Group::advanced, Kind::choice, 0.0f, 2.0f, 1.0f, 0.0f, 0.0f, "", { "Off", "Safe", "Aggro" }, nullptr, nullptr, nullptr },
    { Param::channelMode, "channelMode", "Channel Mode (ignored in mono)", Group::advanced, Kind::choice, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, "", { "Stereo", "Dual Mono" }, nullptr, nullptr, nullptr },
    { Param::hpfHz, "hpfHz", "HPF", Group::advanced, Kind::continuous, 0.0f, 20000.0f, 0.0f, 0.0f, 0.0f, "Hz", {}, &highPassScale, highPassText, highPassFromText },
    { Param::lpfHz, "lpfHz", "LPF", Group::advanced, Kind::continuous, 10.0f, 20001.0f, 0.0f, 20001.0f, 0.0f, "Hz", {}, &lowPassScale, lowPassText, lowPassFromText },
    { Param::filterButton, "filterButton", "Filters Placement", Group::advanced, Kind::choice, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, "", { "Pre Pedal", "Post Pedal" }, nullptr, nullptr, nullptr },
    { Param::wetPolarity, "wetPolarity", "Phase Flip", Group::advanced, Kind::toggle, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, "", {}, nullptr, onOffText, onOffValueFromText },
    { Param::msDelayForPhase, "msDelayForPhase", "Delay (ms)", Group::advanced, Kind::continuous, 0.0f, 6.0f, 0.01f, 0.0f, 0.0f, "ms", {}, nullptr, millisecondText, parseNumberWithUnit },
    { Param::globalMix, "globalMix", "Global Mix", Group::advanced, Kind::continuous, 0.0f, 100.0f, 0.0f, 100.0f, 100.0f, "%", {}, nullptr, percentText, percentFromText },
} };

constexpr const ParameterRow& rowOf (Param p) noexcept { return table[indexOf (p)]; }

/** A plain value held inside its parameter's range. */
constexpr float clampToRange (Param p, float value) noexcept
{
    const auto& s = rowOf (p);
    return value < s.start ? s.start : (s.end < value ? s.end : value);
}

namespace detail
{
constexpr bool tableIsInParamOrder() noexcept
{
    for (std::size_t i = 0; i < table.size(); ++i)
        if (indexOf (table[i].param) != i)
            return false;
    return true;
}

/** The host sees the groups one after the other, so their rows must be too. */
constexpr bool groupsAreContiguousAndInOrder() noexcept
{
    for (std::size_t i = 1; i < table.size(); ++i)
        if ((std::size_t) table[i].group < (std::size_t) table[i - 1].group)
            return false;
    for (std::size_t i = 0; i < groups.size(); ++i)
        if ((std::size_t) groups[i].group != i)
            return false;
    return true;
}

constexpr bool rowsAreConsistent() noexcept
{
    for (const auto& row : table)
    {
        if (! (row.start <= row.defaultValue && row.defaultValue <= row.end))
            return false;
        if (row.kind == Kind::choice && row.numChoices() != (int) row.end + 1)
            return false;
        if (row.kind != Kind::choice && row.numChoices() != 0)
            return false;
        if (row.cutScale != nullptr && row.defaultValue != row.cutScale->offValue)
            return false;
    }
    return true;
}
} // namespace detail

static_assert (detail::tableIsInParamOrder(), "every row sits at its Param's position");
static_assert (detail::groupsAreContiguousAndInOrder(), "rows run group by group, in the groups' order");
static_assert (detail::rowsAreConsistent(), "defaults inside their ranges, one name per choice, cut filters off by default");

// Parameter ids.
inline constexpr const char* bypassOn = rowOf (Param::bypassOn).id;
inline constexpr const char* inputGain = rowOf (Param::inputGain).id;
inline constexpr const char* outputGain = rowOf (Param::outputGain).id;
inline constexpr const char* korvaDrive = rowOf (Param::korvaDrive).id;
inline constexpr const char* korvaTone = rowOf (Param::korvaTone).id;
inline constexpr const char* korvaLevel = rowOf (Param::korvaLevel).id;
inline constexpr const char* korvaBite = rowOf (Param::korvaBite).id;
inline constexpr const char* korvaMode = rowOf (Param::korvaMode).id;
inline constexpr const char* limiterButton = rowOf (Param::limiterButton).id;
inline constexpr const char* channelMode = rowOf (Param::channelMode).id;
inline constexpr const char* hpfHz = rowOf (Param::hpfHz).id;
inline constexpr const char* lpfHz = rowOf (Param::lpfHz).id;
inline constexpr const char* filterButton = rowOf (Param::filterButton).id;
inline constexpr const char* wetPolarity = rowOf (Param::wetPolarity).id;
inline constexpr const char* msDelayForPhase = rowOf (Param::msDelayForPhase).id;
inline constexpr const char* globalMix = rowOf (Param::globalMix).id;

//==============================================================================
/** The parameters that a slot baseline covers (all but "bypassOn"), in the order in which
    baselines and dirty masks store them. */
inline constexpr std::array<Param, 15> trackedOrder {
    Param::inputGain, Param::outputGain, Param::korvaDrive, Param::korvaLevel, Param::korvaTone,
    Param::korvaBite, Param::korvaMode, Param::limiterButton, Param::filterButton, Param::hpfHz,
    Param::lpfHz, Param::wetPolarity, Param::msDelayForPhase, Param::globalMix, Param::channelMode
};

namespace detail
{
constexpr bool trackedOrderCoversAllButBypass() noexcept
{
    std::array<int, numParameters> seen {};
    for (auto p : trackedOrder)
        ++seen[indexOf (p)];
    for (std::size_t i = 0; i < numParameters; ++i)
        if (seen[i] != (i == indexOf (Param::bypassOn) ? 0 : 1))
            return false;
    return true;
}
} // namespace detail

static_assert (detail::trackedOrderCoversAllButBypass(), "each parameter but the bypass is tracked once");

} // namespace korva::params
