#pragma once

#include <juce_core/juce_core.h>

namespace korva::state
{

/** The preset a slot names when it names none (a new instance, an empty or missing name
    in a host state or slot operation). */
inline const juce::String fallbackPresetId { "Factory/Default" };

} // namespace korva::state
