#pragma once

#include "processor/PluginProcessor.h"

#include <cmath>
#include <functional>
#include <vector>

namespace korva::test
{
inline double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

/** The processor, noting when each of its timer's ticks ran (message thread). */
struct TickStampingProcessor : KorvaAudioProcessor
{
    void timerCallback() override
    {
        ticks.push_back (nowMs());
        KorvaAudioProcessor::timerCallback();
    }

    std::vector<double> ticks;
};

/** How many of `ticks` ran in the same wake-up of the message thread as one of `others`:
    callbacks of one batch run back to back, well within `withinMs`. */
inline int countSharedWakeUps (const std::vector<double>& ticks, const std::vector<double>& others, double withinMs = 1.0)
{
    int shared = 0;
    for (auto tick : ticks)
        for (auto other : others)
            if (std::abs (tick - other) < withinMs)
            {
                ++shared;
                break;
            }
    return shared;
}
} // namespace korva::test
