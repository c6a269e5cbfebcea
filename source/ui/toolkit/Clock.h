#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace zovrin::ui
{

/*  The clocks that animations read. Every animated control keeps one of these as a
    member so that a test can drive its timeline without sleeping; in the product they
    are the framework's counters.
*/

/** Milliseconds, as juce::Time::getMillisecondCounter. */
struct MillisecondClock
{
    std::function<juce::uint32()> source = []
    { return juce::Time::getMillisecondCounter(); };

    juce::uint32 operator()() const { return source(); }
};

/** Milliseconds with a fraction, as juce::Time::getMillisecondCounterHiRes. */
struct HiResClock
{
    std::function<double()> source = []
    { return juce::Time::getMillisecondCounterHiRes(); };

    double operator()() const { return source(); }
};

} // namespace zovrin::ui
