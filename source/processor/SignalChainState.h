#pragma once

#include "processor/PluginProcessor.h"

/** Caches and bookkeeping of the signal chain, filters, limiter and meters. */
struct KorvaAudioProcessor::SignalChainState
{
};
