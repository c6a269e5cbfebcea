#pragma once

#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "processor/ParameterLayout.h"
#include "support/TestHelpers.h"

#include <cmath>
#include <memory>
#include <random>

namespace korva::enginetest
{
namespace ids = korva::params;
using korva::engine::CutStage;
using korva::engine::PedalStage;
using korva::engine::Ramp;

/** A processor with every parameter at its layout default, prepared the way a host
    prepares it (rate and block size first, then prepareToPlay). */
struct Engine
{
    explicit Engine (double rate = 44100.0, int blockSize = 512)
    {
        for (auto* parameter : processor->getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
        prepare (rate, blockSize);
    }

    void prepare (double rate, int blockSize)
    {
        processor->setRateAndBufferSizeDetails (rate, blockSize);
        processor->prepareToPlay (rate, blockSize);
    }

    /** Sets the rate the host reports without preparing again. */
    void setHostRate (double rate) { processor->setRateAndBufferSizeDetails (rate, processor->getBlockSize()); }

    void set (const char* id, float plain) { korva::test::setPlainValue (processor->getParameterTree(), id, plain); }

    /** Writes a raw value past the parameter's own snapping, as a host's atomic might hold it. */
    void setRaw (const char* id, float plain) { processor->getParameterTree().getRawParameterValue (id)->store (plain); }

    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    /** Processes the buffer in consecutive blocks of the given size. */
    void processInBlocks (juce::AudioBuffer<float>& buffer, int blockSize)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                           std::min (blockSize, buffer.getNumSamples() - start));
            process (part);
        }
    }

    /** The processor's signal chain, and its meters. */
    korva::engine::Engine& dsp() { return processor->getEngine(); }
    korva::engine::Meters& meters() { return processor->getEngine().meters(); }

    KorvaAudioProcessor& operator*() { return *processor; }
    KorvaAudioProcessor* operator->() { return processor.get(); }

    std::unique_ptr<KorvaAudioProcessor> processor = std::make_unique<KorvaAudioProcessor>();
};

/** Reproducible noise, plus a sine so the filters have something tonal to work on. */
inline juce::AudioBuffer<float> testSignal (int channels, int samples, float amplitude = 0.5f, unsigned seed = 7)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, amplitude * (0.5f * noise (random) + 0.5f * std::sin (0.0627f * (float) i + (float) ch)));
    return buffer;
}

inline juce::AudioBuffer<float> copyOf (const juce::AudioBuffer<float>& source)
{
    juce::AudioBuffer<float> copy;
    copy.makeCopyOf (source);
    return copy;
}

/** Number of samples that differ in any bit (NaN compares as different). */
inline int countDifferences (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0)
{
    int differences = 0;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = from; i < a.getNumSamples(); ++i)
            if (! (a.getSample (ch, i) == b.getSample (ch, i)))
                ++differences;
    return differences;
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

inline float maxMagnitude (const juce::AudioBuffer<float>& buffer, int from = 0)
{
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = from; i < buffer.getNumSamples(); ++i)
            peak = std::max (peak, std::abs (buffer.getSample (ch, i)));
    return peak;
}

} // namespace korva::enginetest
