// Speed of processBlock at 48 kHz stereo in 512-sample blocks. The counter "realtime"
// is seconds of audio processed per second of CPU time on one core.

#include <benchmark/benchmark.h>

#include "BenchmarkSupport.h"

#include "processor/PluginProcessor.h"
#include "processor/ParameterLayout.h"

#include <cstdlib>
#include <random>

namespace
{
namespace ids = korva::params;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Takes the value in the parameter's own units and converts it, since setValueNotifyingHost
// expects 0 to 1. The id must exist in the layout: the pointer is used unchecked.
void setPlain (KorvaAudioProcessor& p, const char* id, float plain)
{
    auto* parameter = p.getParameterTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// getDefaultValue is already normalised, so it goes in without the conversion setPlain needs.
void resetToLayoutDefaults (KorvaAudioProcessor& p)
{
    for (auto* parameter : p.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
}

/** A processor prepared like a host would, and a block of noise at about -12 dBFS. */
struct Rig
{
    explicit Rig (const std::function<void (KorvaAudioProcessor&)>& configure)
    {
        // Defaults come first, or they would overwrite what configure sets; both precede
        // prepareToPlay, so the processor is prepared with the final values.
        resetToLayoutDefaults (processor);
        configure (processor);
        // prepareToPlay does not store the rate and block size that getSampleRate() and
        // getBlockSize() return; this call does.
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        // The fixed seed gives every run the same noise, so timings stay comparable.
        std::mt19937 random (1234);
        std::uniform_real_distribution<float> noise (-0.25f, 0.25f);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                input.setSample (ch, i, noise (random));
    }

    void processOneBlock()
    {
        // processBlock overwrites its buffer, so each block starts from the untouched noise
        // instead of the previous output. Passing true reuses the allocation; the copy itself is
        // timed.
        buffer.makeCopyOf (input, true);
        processor.processBlock (buffer, midi);
    }

    KorvaAudioProcessor processor;
    juce::AudioBuffer<float> input { 2, blockSize }, buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

void reportRealtime (benchmark::State& state)
{
    // Call after the loop, when the iteration count is final. 3,000 blocks of 512 samples are 32 s
    // of audio; done in 2 s of CPU time, kIsRate reports 16.
    const double audioSeconds = (double) state.iterations() * blockSize / sampleRate;
    state.counters["realtime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}

void BM_DefaultsSteady (benchmark::State& state)
{
    Rig rig ([] (KorvaAudioProcessor&) {});
    for (auto _ : state)
        rig.processOneBlock();
    reportRealtime (state);
}

void engageEverything (KorvaAudioProcessor& p)
{
    setPlain (p, ids::hpfHz, 120.0f);
    setPlain (p, ids::lpfHz, 8000.0f);
    setPlain (p, ids::filterButton, 1.0f);  // post pedal
    setPlain (p, ids::limiterButton, 2.0f); // "Aggro"
    setPlain (p, ids::channelMode, 1.0f);   // per channel
    setPlain (p, ids::msDelayForPhase, 3.0f);
    setPlain (p, ids::korvaBite, 10.0f);
    setPlain (p, ids::korvaDrive, 10.0f);
}

void BM_EverythingEngaged (benchmark::State& state)
{
    Rig rig (engageEverything);
    for (auto _ : state)
        rig.processOneBlock();
    reportRealtime (state);
}

/** Level moves every block, as under automation, so every block takes the ramping path. */
void BM_RampingEveryBlock (benchmark::State& state)
{
    Rig rig ([] (KorvaAudioProcessor&) {});
    bool up = false;
    for (auto _ : state)
    {
        state.PauseTiming();
        up = ! up;
        // Alternating between 3 and -3 gives every block a new target; a repeated value would
        // leave nothing to ramp. The change is made with the timer paused.
        setPlain (rig.processor, ids::korvaLevel, up ? 3.0f : -3.0f);
        state.ResumeTiming();
        rig.processOneBlock();
    }
    reportRealtime (state);
}

BENCHMARK (BM_DefaultsSteady);
BENCHMARK (BM_EverythingEngaged);
BENCHMARK (BM_RampingEveryBlock);
} // namespace

int main (int argc, char** argv) { return korva::bench::runBenchmarksInScratchHome (argc, argv); }
