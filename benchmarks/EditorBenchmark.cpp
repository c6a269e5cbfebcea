// The main editor on an X server (run under Xvfb; without a display both are skipped):
// - open time: from createEditor to the first painted frame of a window holding it, as a
//   host shows it; each repetition opens a new editor once, the median of 20 is the figure;
// - idle CPU: the editor shown, no audio, nothing moving, for 10 s: CPU seconds per second
//   of this process, less the same 10 s with the processor alone (its own timers run in
//   both), with the message loop asleep between messages as in a host. The X server's own
//   drawing is another process and not counted.
// Run: build-dir/benchmarks/korva_benchmarks --benchmark_filter=Editor

#include <benchmark/benchmark.h>

#include "BenchmarkSupport.h"
#include "processor/PluginProcessor.h"

#include <cstdlib>
#include <ctime>
#include <dlfcn.h>

namespace
{

using korva::bench::hasDisplay;
using korva::bench::ignoreXErrors;

double processCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
}

/** A host's window: the editor, with a transparent sentinel over it that notes when the
    window's first frame has been painted (it is painted last, in the same frame). */
struct HostWindow : juce::Component
{
    struct Sentinel : juce::Component
    {
        bool painted = false;
        void paint (juce::Graphics&) override { painted = true; }
    };

    explicit HostWindow (juce::AudioProcessorEditor& e) : editor (e)
    {
        addAndMakeVisible (editor);
        sentinel.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (sentinel);
        setSize (editor.getWidth(), editor.getHeight());
        sentinel.setBounds (getLocalBounds());
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
    }

    ~HostWindow() override { removeChildComponent (&editor); }

    juce::AudioProcessorEditor& editor;
    Sentinel sentinel;
};

void runFor (double seconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (seconds * 1000.0));
}
} // namespace

// The framework's own dispatcher: it waits until a message or an X event arrives.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
/** Runs the message loop as a host does, asleep until something arrives. On Linux the
    framework's runDispatchLoopUntil looks once a millisecond instead, and those thousand
    wake-ups a second would drown what the editor's own timers cost. */
void idleLikeAHostFor (double seconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

void BM_EditorOpenToFirstFrame (benchmark::State& state)
{
    if (! hasDisplay())
    {
        state.SkipWithError ("needs an X display (run under Xvfb)");
        return;
    }
    ignoreXErrors();

    KorvaAudioProcessor processor;

    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto window = std::make_unique<HostWindow> (*editor);

        const auto deadline = start + 10000.0;
        while (! window->sentinel.painted && juce::Time::getMillisecondCounterHiRes() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);

        if (! window->sentinel.painted)
            state.SkipWithError ("the window was never painted");

        window.reset();
        editor.reset();
        runFor (0.02);
    }
}

void BM_EditorIdleCpu (benchmark::State& state)
{
    if (! hasDisplay())
    {
        state.SkipWithError ("needs an X display (run under Xvfb)");
        return;
    }
    ignoreXErrors();

    constexpr double seconds = 10.0;
    double withEditor = 0.0, without = 0.0;

    for (auto _ : state)
    {
        KorvaAudioProcessor processor;

        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
            HostWindow window (*editor);
            runFor (1.0); // settle: first paints, fades at their end

            const auto before = processCpuSeconds();
            idleLikeAHostFor (seconds);
            withEditor = (processCpuSeconds() - before) / seconds;
        }

        runFor (0.5);
        const auto before = processCpuSeconds();
        idleLikeAHostFor (seconds);
        without = (processCpuSeconds() - before) / seconds;
    }

    state.counters["editor_percent_of_core"] = (withEditor - without) * 100.0;
    state.counters["with_editor_percent"] = withEditor * 100.0;
    state.counters["processor_only_percent"] = without * 100.0;
}

BENCHMARK (BM_EditorOpenToFirstFrame)->UseManualTime()->Iterations (1)->Repetitions (20)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorIdleCpu)->Iterations (1)->Unit (benchmark::kSecond);

} // namespace
