// Creating and destroying one plug-in instance, the way a host does when it adds the
// effect to a track: through the built VST3 bundle and JUCE's VST3 hosting, and the
// processor alone, in this process. The first instance of a process installs the factory
// presets and is not timed; each repetition then creates and destroys one instance, and
// the median of the repetitions is the figure to read (goal: 3 ms through the VST3 host).
// Through the VST3 host, without a run loop from the host, the framework's plug-in wrapper
// takes the message-manager lock five times per instance (at creation, disconnect and
// destruction), each a round trip to the wrapper's own message thread, which looks for
// messages once a millisecond; "Alone" also starts and stops that thread and the
// framework itself, as the only instance comes and goes. Those bound the VST3 figures;
// the processor's own share is the in-process one.
// Run: build-dir/benchmarks/korva_instance_benchmarks

#include <benchmark/benchmark.h>

#include "processor/PluginProcessor.h"

#include <chrono>

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

struct Vst3Host
{
    Vst3Host()
    {
        format.findAllTypesForFile (found, KORVA_VST3_BUNDLE);
    }

    std::unique_ptr<juce::AudioPluginInstance> create()
    {
        juce::String error;
        return found.isEmpty() ? nullptr
                               : format.createInstanceFromDescription (*found.getFirst(), 48000.0, 256, error);
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
};

/** One host for the whole run, with the process's first instance already made and gone. */
Vst3Host& warmHost()
{
    static Vst3Host host;
    static const bool warmed = []
    { return host.create() != nullptr; }();
    juce::ignoreUnused (warmed);
    return host;
}

/** With beside set, another instance stays open while one is created and destroyed: the
    plug-in's framework (its message thread, its X connection) is then already up, as in a
    host with the effect on another track, and what remains is the instance's own cost. */
void BM_InstanceThroughVst3 (benchmark::State& state, bool beside)
{
    auto& host = warmHost();

    if (host.found.isEmpty())
    {
        state.SkipWithError ("no VST3 plug-in found in " KORVA_VST3_BUNDLE);
        return;
    }

    const auto resident = beside ? host.create() : nullptr;

    for (auto _ : state)
    {
        const auto start = Clock::now();
        auto instance = host.create();
        benchmark::DoNotOptimize (instance.get());
        instance.reset();
        state.SetIterationTime (secondsSince (start));
    }
}

void BM_InstanceInProcess (benchmark::State& state)
{
    static const bool warmed = []
    { return std::make_unique<KorvaAudioProcessor>() != nullptr; }();
    juce::ignoreUnused (warmed);

    for (auto _ : state)
    {
        const auto start = Clock::now();
        auto processor = std::make_unique<KorvaAudioProcessor>();
        benchmark::DoNotOptimize (processor.get());
        processor.reset();
        state.SetIterationTime (secondsSince (start));
    }
}

BENCHMARK_CAPTURE (BM_InstanceThroughVst3, Alone, false)->UseManualTime()->Iterations (1)->Repetitions (30)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_InstanceThroughVst3, BesideAnother, true)->UseManualTime()->Iterations (1)->Repetitions (30)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_InstanceInProcess)->UseManualTime()->Iterations (1)->Repetitions (30)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    // The plug-in writes its preset folders under HOME: keep them out of the user's.
    char scratchTemplate[] = "/tmp/korva-bench-XXXXXX";
    if (const char* scratch = mkdtemp (scratchTemplate))
        setenv ("HOME", scratch, 1);

    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);
        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

    juce::File (scratchTemplate).deleteRecursively();
    return 0;
}
