// The parameter table is the one source of the parameters' facts: the layout the host
// sees and the engine's fallbacks must be what its rows say.

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "processor/ParameterLayout.h"
#include "support/ParameterTreeHost.h"

#include <limits>

namespace params = korva::params;
using params::Param;

// The ids, names, labels, groups, ranges, defaults and steps the host sees are pinned as
// literal values in ParameterLayoutTest. What is left to the table is the kind of each
// parameter and every choice's name.
TEST (ParameterTable, ChoiceAndSwitchRowsBecomeTheirKindOfParameter)
{
    korva::test::ParameterTreeHost holder;
    const auto& all = holder.getParameters();
    ASSERT_EQ ((size_t) all.size(), params::table.size());

    for (const auto& row : params::table)
    {
        SCOPED_TRACE (row.id);
        auto* parameter = all[(int) params::indexOf (row.param)];

        if (row.kind == params::Kind::choice)
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter);
            ASSERT_NE (choice, nullptr);
            ASSERT_EQ (choice->choices.size(), row.numChoices());
            for (int i = 0; i < row.numChoices(); ++i)
                EXPECT_EQ (choice->choices[i], row.choices[(size_t) i]);
        }
        else if (row.kind == params::Kind::toggle)
        {
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (parameter), nullptr);
        }
    }
}

TEST (ParameterTable, CutFilterRangesUseTheirScales)
{
    for (const auto* scale : { &params::highPassScale, &params::lowPassScale })
    {
        const auto range = scale == &params::highPassScale ? params::makeHpfRange() : params::makeLpfRange();
        const float offEnd = scale->offAtTop ? 1.0f : 0.0f;
        const float onEnd = scale->offAtTop ? 0.0f : 1.0f;
        EXPECT_EQ (range.convertFrom0to1 (offEnd), scale->offValue);
        EXPECT_EQ (range.convertFrom0to1 (onEnd), scale->offAtTop ? params::cutFilterLowestHz : params::cutFilterHighestHz);
        EXPECT_EQ (range.snapToLegalValue (range.convertFrom0to1 (scale->offAtTop ? 0.49f : 0.51f)), scale->knee);
    }
}

TEST (ParameterTable, TheEngineReadsANonFiniteValueAsTheRowsFallback)
{
    // A non-finite value in one parameter sounds exactly like its fallback value.
    for (const auto& row : params::table)
    {
        SCOPED_TRACE (row.id);
        auto broken = korva::engine::BlockParameters::defaults();
        auto fallback = broken;
        broken[row.param] = std::numeric_limits<float>::quiet_NaN();
        fallback[row.param] = row.nonFiniteFallback;

        korva::engine::Engine withBroken, withFallback;
        withBroken.prepare (48000.0, 128, broken);
        withFallback.prepare (48000.0, 128, fallback);

        juce::AudioBuffer<float> a (2, 128), b (2, 128);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 128; ++i)
                a.setSample (ch, i, 0.4f * std::sin (0.05f * (float) (i + 7 * ch)));
        b.makeCopyOf (a);

        for (int block = 0; block < 4; ++block)
        {
            withBroken.process (a.getWritePointer (0), a.getWritePointer (1), 128, 48000.0, broken);
            withFallback.process (b.getWritePointer (0), b.getWritePointer (1), 128, 48000.0, fallback);
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 128; ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << ch << " " << i;
    }
}

TEST (ParameterTable, ClampToRangeHoldsAValueInsideItsRow)
{
    EXPECT_EQ (params::clampToRange (Param::inputGain, -50.0f), -30.0f);
    EXPECT_EQ (params::clampToRange (Param::inputGain, 50.0f), 30.0f);
    EXPECT_EQ (params::clampToRange (Param::korvaLevel, 3.5f), 3.5f);
    EXPECT_EQ (params::clampToRange (Param::limiterButton, 7.0f), 2.0f);
    EXPECT_EQ (params::clampToRange (Param::globalMix, -1.0f), 0.0f);
}
