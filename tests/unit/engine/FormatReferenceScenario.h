#pragma once

// One fixed piece of processing, run both by the engine tests on the in-process processor
// and by the format tests on the built VST3 and LV2 plug-ins, with a stored reference
// output between them. Header-only and free of the product's code, because the format
// test executable does not link it. Every setting is a normalised value whose plain value
// is the same whichever way a host carries it (VST3 sends normalised values, LV2 plain
// values on a linear port range), so all three runs see identical parameters.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace korva::reference
{

inline constexpr double sampleRate = 48000.0;
inline constexpr int blockSize = 512;
inline constexpr int numBlocks = 12;
inline constexpr int driveMoveBlock = 3;
inline constexpr const char* fileName = "format_reference.f32";

struct Setting
{
    const char* name;
    float normalised;
};

inline const std::vector<Setting> settings {
    { "Bypass", 0.0f },
    { "Input", 0.5f },
    { "Output", 0.25f },
    { "Drive", 0.75f },
    { "Tone", 0.25f },
    { "Level", 0.75f },
    { "Bite", 1.0f },
    { "Mode", 1.0f },
    { "Limiter Mode", 1.0f },
    { "Channel Mode (ignored in mono)", 1.0f },
    { "HPF", 0.0f },
    { "LPF", 1.0f },
    { "Filters Placement", 1.0f },
    { "Phase Flip", 1.0f },
    { "Delay (ms)", 0.5f },
    { "Global Mix", 0.5f },
};

/** Drive moves at the start of this block, so the output covers a ramp as well. */
inline constexpr Setting driveMove { "Drive", 0.25f };

/** Loud integer-generated noise, identical bits in every executable. */
inline void fillInput (juce::AudioBuffer<float>& buffer, int block)
{
    std::uint32_t state = 0x9e3779b9u + (std::uint32_t) block * 7919u;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            state = state * 1664525u + 1013904223u;
            const auto centred = (int) (state >> 8) - (1 << 23);
            buffer.setSample (ch, i, (float) centred / (float) (1 << 23) * 0.9f);
        }
}

/** The processor's own parameter of that name; a format's added bypass does not count. */
inline juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* p : processor.getParameters())
        if (p != processor.getBypassParameter() && p->getName (128) == name)
            return p;
    return nullptr;
}

/** A fresh instance, prepared the way its host prepares it (`prepare`), then the settings,
    which every format delivers with the next block, then the recorded blocks. The first
    blocks glide from the instance's starting values (the same everywhere: the processor's
    start-up state), so the output covers the ramping path as well as the steady one.
    (A second prepare cannot reset an LV2 instance in place: JUCE's LV2 host builds a new
    instance and restores the old one's state into it.) */
inline std::vector<float> render (juce::AudioProcessor& processor, const std::function<void()>& prepare)
{
    const auto apply = [&processor] (const Setting& s)
    {
        if (auto* p = findParameter (processor, s.name))
            p->setValueNotifyingHost (s.normalised);
    };

    prepare();
    for (const auto& s : settings)
        apply (s);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> output;
    for (int block = 0; block < numBlocks; ++block)
    {
        if (block == driveMoveBlock)
            apply (driveMove);
        fillInput (buffer, block);
        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.insert (output.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + blockSize);
    }
    return output;
}

inline bool writeReference (const juce::File& file, const std::vector<float>& samples)
{
    file.getParentDirectory().createDirectory();
    return file.replaceWithData (samples.data(), samples.size() * sizeof (float));
}

inline std::vector<float> readReference (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return {};
    std::vector<float> samples (data.getSize() / sizeof (float));
    std::memcpy (samples.data(), data.getData(), samples.size() * sizeof (float));
    return samples;
}

} // namespace korva::reference
