#pragma once

#include <array>
#include <cstddef>
#include <string_view>

/** The sixteen parameters' facts, written once: the layout, the engine, the slot code and
    the tests read them from here. */
namespace korva::params
{

/** Positions in the table; also the order in which the host sees the parameters. */
enum class Param : std::size_t
{
    bypassOn, inputGain, outputGain,
    korvaDrive, korvaTone, korvaLevel, korvaBite, korvaMode,
    limiterButton, channelMode, hpfHz, lpfHz, filterButton, wetPolarity, msDelayForPhase, globalMix
};

inline constexpr std::size_t numParameters = 16;

constexpr std::size_t indexOf (Param p) noexcept { return static_cast<std::size_t> (p); }

struct ParameterSpec
{
    Param param;
    const char* id;
    /** Plain default value (a choice's index, 0 or 1 for a switch). */
    float defaultValue;
    /** What the audio thread uses in place of a non-finite value. */
    float nonFiniteFallback;
};

inline constexpr std::array<ParameterSpec, numParameters> table { {
    { Param::bypassOn,        "bypassOn",        0.0f,     0.0f },
    { Param::inputGain,       "inputGain",       0.0f,     0.0f },
    { Param::outputGain,      "outputGain",      0.0f,     0.0f },
    { Param::korvaDrive,      "korvaDrive",      5.0f,     5.0f },
    { Param::korvaTone,       "korvaTone",       5.0f,     5.0f },
    { Param::korvaLevel,      "korvaLevel",      0.0f,     0.0f },
    { Param::korvaBite,       "korvaBite",       5.0f,     5.0f },
    { Param::korvaMode,       "korvaMode",       0.0f,     0.0f },
    { Param::limiterButton,   "limiterButton",   0.0f,     0.0f },
    { Param::channelMode,     "channelMode",     0.0f,     0.0f },
    { Param::hpfHz,           "hpfHz",           0.0f,     0.0f },
    { Param::lpfHz,           "lpfHz",           20001.0f, 0.0f },
    { Param::filterButton,    "filterButton",    0.0f,     0.0f },
    { Param::wetPolarity,     "wetPolarity",     0.0f,     0.0f },
    { Param::msDelayForPhase, "msDelayForPhase", 0.0f,     0.0f },
    { Param::globalMix,       "globalMix",       100.0f,   100.0f },
} };

constexpr const ParameterSpec& spec (Param p) noexcept { return table[indexOf (p)]; }

namespace detail
{
constexpr bool tableIsInParamOrder() noexcept
{
    for (std::size_t i = 0; i < table.size(); ++i)
        if (indexOf (table[i].param) != i)
            return false;
    return true;
}
} // namespace detail

static_assert (detail::tableIsInParamOrder(), "every row sits at its Param's position");

// Parameter ids.
inline constexpr const char* bypassOn        = spec (Param::bypassOn).id;
inline constexpr const char* inputGain       = spec (Param::inputGain).id;
inline constexpr const char* outputGain      = spec (Param::outputGain).id;
inline constexpr const char* korvaDrive      = spec (Param::korvaDrive).id;
inline constexpr const char* korvaTone       = spec (Param::korvaTone).id;
inline constexpr const char* korvaLevel      = spec (Param::korvaLevel).id;
inline constexpr const char* korvaBite       = spec (Param::korvaBite).id;
inline constexpr const char* korvaMode       = spec (Param::korvaMode).id;
inline constexpr const char* limiterButton   = spec (Param::limiterButton).id;
inline constexpr const char* channelMode     = spec (Param::channelMode).id;
inline constexpr const char* hpfHz           = spec (Param::hpfHz).id;
inline constexpr const char* lpfHz           = spec (Param::lpfHz).id;
inline constexpr const char* filterButton    = spec (Param::filterButton).id;
inline constexpr const char* wetPolarity     = spec (Param::wetPolarity).id;
inline constexpr const char* msDelayForPhase = spec (Param::msDelayForPhase).id;
inline constexpr const char* globalMix       = spec (Param::globalMix).id;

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
