#pragma once

#include <juce_core/juce_core.h>

/** Drops the minus from a number that reads as zero ("-0", "-0.0", "-0,00", "-0.0 dB"),
    so value texts never show a negative zero. Only the digits after the minus are
    looked at, up to the first character that is not a digit, "," or "."; any other text
    comes back unchanged. */
juce::String stripNegativeZero (const juce::String& text);
