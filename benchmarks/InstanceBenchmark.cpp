// Creating and destroying one plug-in instance, the way a host does when it adds the
// effect to a track: through the built VST3 bundle and JUCE's VST3 hosting, and the
// processor alone, in this process. The first instance of a process installs the factory
// presets and is not timed; each repetition then creates and destroys one instance, and
// the median of the repetitions is the figure to read (goal: 3 ms through the VST3 host).
//
// The host stands in for a Linux DAW: it has a GUI, so the X libraries are loaded and a
// display is open for the whole run. Without that, the plug-in's framework would load
// and unload five X libraries with every "Alone" instance (about 7 ms here), which no
// host with a window ever pays.
//
// What bounds the VST3 figures (JUCE 7.0.5's VST3 wrapper on Linux, measured per
// instance with a timeline of thread starts, waits and sleeps):
// - Without a run loop from the host, the wrapper runs its own message thread, which looks
//   for messages once a millisecond and sleeps in between. The wrapper takes the
//   message-manager lock five times per instance (a temporary locked pointer at creation,
//   one at disconnect, three locked pointers at destruction); each lock waits for that
//   thread to wake, about 1 ms, back to back.
// - "Alone" (the only instance comes and goes): the framework starts and stops with the
//   instance: the message thread starts and opens its own X connection (about 2.5 ms),
//   and at the end the message thread and the timer thread are stopped by a join that
//   polls every 2 ms, and the X connection is closed.
// - "BesideAnother": another instance keeps the framework up; the lock round trips remain.
// - "BesideOpenEditor": another instance shows its editor in a host window. The host then
//   gives the plug-in a Linux run loop (IRunLoop) and the host's thread becomes the
//   plug-in's message thread, so every lock is taken at once: what remains is the
//   processor's own cost and the host's.
// The processor's own share is the in-process figure.
// Run (needs an X server): scripts/with-xvfb.sh build-dir/benchmarks/korva_instance_benchmarks

#include <benchmark/benchmark.h>

#include "BenchmarkSupport.h"
#include "processor/PluginProcessor.h"

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

using korva::bench::hasDisplay;
using korva::bench::ignoreXErrors;

/** Opens this host's own display connection, as a DAW with a window has one. */
void openHostDisplay()
{
    ignoreXErrors();
    benchmark::DoNotOptimize (juce::Desktop::getInstance().getDisplays().displays.size());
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

/** Lets the host's message loop run, as a DAW's does between two user actions. */
void runHostLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

enum class Neighbour
{
    none,
    instance,
    instanceWithEditor
};

/** Another instance stays open while one is created and destroyed: the plug-in's
    framework (its message thread, its X connection) is then already up, as in a host
    with the effect on another track; with its editor showing, the host's run loop drives
    the plug-in's messages. */
void BM_InstanceThroughVst3 (benchmark::State& state, Neighbour neighbour)
{
    auto& host = warmHost();

    if (host.found.isEmpty())
    {
        state.SkipWithError ("no VST3 plug-in found in " KORVA_VST3_BUNDLE);
        return;
    }

    const auto resident = neighbour != Neighbour::none ? host.create() : nullptr;
    std::unique_ptr<juce::AudioProcessorEditor> residentEditor;

    if (neighbour == Neighbour::instanceWithEditor)
    {
        // Showing the window attaches the plug-in's view, which takes the host's run loop.
        residentEditor.reset (resident->createEditor());
        residentEditor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        residentEditor->setVisible (true);
        runHostLoop (100);
    }

    for (auto _ : state)
    {
        const auto start = Clock::now();
        auto instance = host.create();
        benchmark::DoNotOptimize (instance.get());
        instance.reset();
        state.SetIterationTime (secondsSince (start));

        if (residentEditor != nullptr)
            runHostLoop (5);
    }

    residentEditor.reset();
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

BENCHMARK_CAPTURE (BM_InstanceThroughVst3, Alone, Neighbour::none)->UseManualTime()->Iterations (1)->Repetitions (30)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_InstanceThroughVst3, BesideAnother, Neighbour::instance)->UseManualTime()->Iterations (1)->Repetitions (30)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_InstanceInProcess)->UseManualTime()->Iterations (1)->Repetitions (30)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);

/** The editor needs a display; without one the case is left out. */
void registerBesideOpenEditor()
{
    benchmark::RegisterBenchmark ("BM_InstanceThroughVst3/BesideOpenEditor", BM_InstanceThroughVst3, Neighbour::instanceWithEditor)
        ->UseManualTime()
        ->Iterations (1)
        ->Repetitions (30)
        ->ReportAggregatesOnly (true)
        ->Unit (benchmark::kMillisecond);
}
} // namespace

int main (int argc, char** argv)
{
    return korva::bench::runBenchmarksInScratchHome (argc, argv, []
                                                     {
        if (hasDisplay())
        {
            openHostDisplay();
            registerBesideOpenEditor();
        } });
}
