#pragma once

// Included only by EngineChain.cpp: the filter and clip kernels of the chain, each on
// frames of both channels (or on several filters side by side) with the scalar filters'
// operations in their order.

#include "engine/ChainFrames.h"
#include "engine/Engine.h"

#include <array>

namespace korva::engine
{
namespace
{
using namespace korva::chain;

/** One pedal biquad for both channels: transposed direct form II, in the order of
    juce::dsp::IIR::Filter. */
struct StereoBiquad
{
    Frame b0, b1, b2, a1, a2;
    Frame z0, z1;

    explicit StereoBiquad (const FilterPair& pair) noexcept
    {
        const auto* c = pair.coefficients->getRawCoefficients();
        b0 = broadcast (c[0]);
        b1 = broadcast (c[1]);
        b2 = broadcast (c[2]);
        a1 = broadcast (c[3]);
        a2 = broadcast (c[4]);
        z0 = pack (pair.state[0][0], pair.state[1][0]);
        z1 = pack (pair.state[0][1], pair.state[1][1]);
    }

    /** A mono block leaves the right channel's state as it was. */
    void storeTo (FilterPair& pair, bool stereo) const noexcept
    {
        pair.state[0] = { z0[0], z1[0] };
        if (stereo)
            pair.state[1] = { z0[1], z1[1] };
    }

    Frame process (Frame x) noexcept
    {
        const Frame y = b0 * x + z0;
        z0 = b1 * x - a1 * y + z1;
        z1 = b2 * x - a2 * y;
        return y;
    }
};

/** The pedal's four tone biquads (mid peak, fixed low-pass, tone low-pass, presence peak)
    as a wavefront over eight lanes: at step k, biquad j (lanes 2 j and 2 j + 1) takes
    sample k - j, whose input biquad j - 1 gave the step before. Each lane keeps exactly
    its own biquad's operations (transposed direct form II, as StereoBiquad), with a
    quarter of the vector work. A chunk fills the wavefront in three steps and drains it
    in three, so between chunks every biquad has seen the same samples. */
struct ToneWavefront
{
    Wide b0, b1, b2, a1, a2;
    Wide z0, z1;
    Wide output {}; // the last step's outputs

    ToneWavefront (const FilterPair& mid, const FilterPair& fixed, const FilterPair& tone,
                   const FilterPair& presence) noexcept
    {
        const std::array<const FilterPair*, 4> pairs { &mid, &fixed, &tone, &presence };
        for (size_t j = 0; j < 4; ++j)
        {
            const auto* c = pairs[j]->coefficients->getRawCoefficients();
            for (size_t channel = 0; channel < 2; ++channel)
            {
                const size_t lane = 2 * j + channel;
                b0[lane] = c[0];
                b1[lane] = c[1];
                b2[lane] = c[2];
                a1[lane] = c[3];
                a2[lane] = c[4];
                z0[lane] = pairs[j]->state[channel][0];
                z1[lane] = pairs[j]->state[channel][1];
            }
        }
    }

    /** A mono block leaves the right channel's states as they were. */
    void storeTo (FilterPair& mid, FilterPair& fixed, FilterPair& tone, FilterPair& presence,
                  bool stereo) const noexcept
    {
        const std::array<FilterPair*, 4> pairs { &mid, &fixed, &tone, &presence };
        for (size_t j = 0; j < 4; ++j)
            for (size_t channel = 0; channel < (stereo ? 2u : 1u); ++channel)
                pairs[j]->state[channel] = { z0[2 * j + channel], z1[2 * j + channel] };
    }

    /** One step with x, the frame of sample k, in: returns the tone frame of sample
        k - 3, the tone low-pass's output blended towards the presence peak's by bite.
        While the wavefront fills or drains, the lanes set in keep hold their state (no
        sample reached their biquad at this step). */
    template <bool fillingOrDraining>
    __attribute__ ((always_inline)) Frame step (Frame x, float bite, WideMask keep = WideMask {}) noexcept
    {
        // The new sample into lanes 0 and 1, each biquad's last output on to the next.
        const Wide xWide = __builtin_shufflevector (x, x, 0, 1, 2, 3, 0, 1, 2, 3);
        const Wide input = __builtin_shufflevector (xWide, output, 0, 1, 8, 9, 10, 11, 12, 13);

        const Wide y = b0 * input + z0;
        const Wide nextZ0 = b1 * input - a1 * y + z1;
        const Wide nextZ1 = b2 * input - a2 * y;
        if constexpr (fillingOrDraining)
        {
            z0 = (Wide) (((WideMask) z0 & keep) | ((WideMask) nextZ0 & ~keep));
            z1 = (Wide) (((WideMask) z1 & keep) | ((WideMask) nextZ1 & ~keep));
        }
        else
        {
            z0 = nextZ0;
            z1 = nextZ1;
        }
        output = y;

        // Lanes 6 and 7: the tone low-pass's output t (its input this step) and the
        // presence peak's p of the same sample; t + (p - t) bite.
        const Wide blended = input + (y - input) * broadcastWide (bite);
        const Frame upper = __builtin_shufflevector (blended, blended, 4, 5, 6, 7);
        return __builtin_shufflevector (upper, Frame {}, 2, 3, 4, 5);
    }
};

/** One cut filter's integrator states for both channels. */
struct StereoCutFilter
{
    Frame s1, s2;

    explicit StereoCutFilter (const StateVariableFilter& f) noexcept
        : s1 (pack (f.s1[0], f.s1[1])), s2 (pack (f.s2[0], f.s2[1]))
    {
    }

    void storeTo (StateVariableFilter& f, bool stereo) const noexcept
    {
        f.s1[0] = s1[0];
        f.s2[0] = s2[0];
        if (stereo)
        {
            f.s1[1] = s1[1];
            f.s2[1] = s2[1];
        }
    }
};

/** A cut filter's coefficients as the sample loop uses them; g + R2 is summed once
    here instead of once per sample (the same float addition either way). */
struct CutCoefficients
{
    float g, gPlusR2, h;

    static CutCoefficients of (const StateVariableFilter& f) noexcept
    {
        const auto& c = f.coefficients;
        return { c.g, c.g + c.R2, c.h };
    }
};

/** juce::dsp::StateVariableTPTFilter's step; `highPass` picks the output. */
template <bool highPass>
inline Frame cutFilterStep (StereoCutFilter& f, const CutCoefficients& c, Frame x) noexcept
{
    const Frame g = broadcast (c.g);
    const Frame yHP = broadcast (c.h) * (x - f.s1 * broadcast (c.gPlusR2) - f.s2);
    const Frame yBP = yHP * g + f.s1;
    f.s1 = yHP * g + yBP;
    const Frame yLP = yBP * g + f.s2;
    f.s2 = yBP * g + yLP;
    return highPass ? yHP : yLP;
}

/** x (27 + x^2) / (27 + 9 x^2) on k x held to +-3, as rationalSoftClip. */
inline Frame softClip (Frame x, float clipGain) noexcept
{
    const Frame z = clampFrame (broadcast (clipGain) * x, broadcast (-softClipBound), broadcast (softClipBound));
    const Frame z2 = z * z;
    return z * (broadcast (27.0f) + z2) / (broadcast (27.0f) + broadcast (9.0f) * z2);
}

/** softClip on two frames at once. The clamp's selects compile to MAXPS and MINPS. */
__attribute__ ((always_inline)) inline Wide softClipPair (Wide x, Wide clipGain) noexcept
{
    Wide z = clipGain * x;
    z = z < -softClipBound ? broadcastWide (-softClipBound) : z;
    z = softClipBound < z ? broadcastWide (softClipBound) : z;
    const Wide z2 = z * z;
    return z * (broadcastWide (27.0f) + z2) / (broadcastWide (27.0f) + broadcastWide (9.0f) * z2);
}

/** juce::dsp::StateVariableTPTFilter's step on four lanes, each with its own coefficients,
    as cutFilterStep; both outputs. */
inline void cutFilterLanesStep (Frame& s1, Frame& s2, Frame g, Frame gPlusR2, Frame h, Frame x, Frame& yHP,
                                Frame& yLP) noexcept
{
    yHP = h * (x - s1 * gPlusR2 - s2);
    const Frame yBP = yHP * g + s1;
    s1 = yHP * g + yBP;
    yLP = yBP * g + s2;
    s2 = yBP * g + yLP;
}

} // namespace
} // namespace korva::engine
