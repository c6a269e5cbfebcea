#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace zovrin::rt
{

/** Seconds on JUCE's monotonic high-resolution counter: the one time base of the
    audio-block and timer-tick stamps, which are compared with each other. */
inline double nowSeconds() noexcept { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }

/** A replaceable source of nowSeconds(), read on the audio thread as well: the source
    must neither lock nor allocate. Tests drive timelines through it. */
struct SecondsClock
{
    std::function<double()> source = []
    { return nowSeconds(); };

    double operator()() const { return source(); }
};

} // namespace zovrin::rt
