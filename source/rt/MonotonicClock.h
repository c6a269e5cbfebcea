#pragma once

#include <juce_core/juce_core.h>

namespace zovrin::rt
{

/** Seconds on JUCE's monotonic high-resolution counter: the one time base of the
    audio-block and timer-tick stamps, which are compared with each other. */
inline double nowSeconds() noexcept { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }

} // namespace zovrin::rt
