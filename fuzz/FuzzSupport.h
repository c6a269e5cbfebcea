#pragma once

#include "processor/PluginProcessor.h"

/** The first byte of a fuzz input picks what the rest is fed to; the seeds use the same
    modes, so the fuzzer starts from every kind of valid input. */
namespace korva::fuzz
{

enum Mode : juce::uint8
{
    hostStateBytes = 0, // the rest as a host state blob
    hostStateXml = 1,   // the rest as XML text, framed as binary XML, as a host state
    slotBlobBytes = 2,  // the rest as a slot snapshot
    slotBlobXml = 3,    // the rest as XML text, framed, as a slot snapshot
    outsideText = 4,    // the rest as text for the safe XML parser and the base-64 decoder
    scaleSettings = 5,  // the rest as the interface scale's settings file
    numModes = 6
};

/** The framework's binary XML framing around arbitrary text. */
juce::MemoryBlock frameAsBinaryXml (const void* text, size_t numBytes);

/** A processor with both slots filled and distinct, as a host would have it. */
std::unique_ptr<KorvaAudioProcessor> makeTwoSlotProcessor();

} // namespace korva::fuzz
