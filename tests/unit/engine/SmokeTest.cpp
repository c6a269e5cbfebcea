/*
 * Builds the processor without a host and checks its reported name.
 */
#include <gtest/gtest.h>
#include "processor/PluginProcessor.h"
TEST (Smoke, Constructs) { KorvaAudioProcessor p; EXPECT_EQ (p.getName(), "KORVA"); }
