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
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/DisplayRefreshRate.h"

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

/** CPU seconds per second of this process over `seconds`, the message loop idle as in a host. */
double idleCpuShare (double seconds)
{
    const auto before = processCpuSeconds();
    idleLikeAHostFor (seconds);
    return (processCpuSeconds() - before) / seconds;
}

void measureEditorIdleCpu (benchmark::State& state)
{
    constexpr double seconds = 10.0;
    double withEditor = 0.0, without = 0.0, emptyWindow = 0.0;

    for (auto _ : state)
    {
        KorvaAudioProcessor processor;

        // A host opens the editor some time after it loaded the plug-in: its timers do not
        // start in the processor's millisecond.
        runFor (0.507);

        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
            HostWindow window (*editor);
            runFor (1.0); // settle: first paints, fades at their end
            withEditor = idleCpuShare (seconds);
        }

        runFor (0.5);
        without = idleCpuShare (seconds);

        // What any window of the framework costs at this size: its peer times the display's
        // vertical blanks on a timer of its own.
        {
            juce::Component empty;
            empty.setSize (KorvaAudioProcessorEditor::editorWidth, KorvaAudioProcessorEditor::editorHeight);
            empty.addToDesktop (juce::ComponentPeer::windowIsTemporary);
            empty.setVisible (true);
            runFor (1.0);
            emptyWindow = idleCpuShare (seconds);
        }
    }

    state.counters["editor_percent_of_core"] = (withEditor - without) * 100.0;
    state.counters["empty_window_percent_of_core"] = (emptyWindow - without) * 100.0;
    state.counters["with_editor_percent"] = withEditor * 100.0;
    state.counters["processor_only_percent"] = without * 100.0;
}

/** Xvfb's screen states no refresh rate: the framework times vertical blanks at 100 Hz. */
void BM_EditorIdleCpu (benchmark::State& state)
{
    if (! hasDisplay())
    {
        state.SkipWithError ("needs an X display (run under Xvfb)");
        return;
    }
    ignoreXErrors();
    measureEditorIdleCpu (state);
}

/** The same on a screen at 60 Hz, as most monitors run. */
void BM_EditorIdleCpuSixtyHertz (benchmark::State& state)
{
    if (! hasDisplay())
    {
        state.SkipWithError ("needs an X display (run under Xvfb)");
        return;
    }
    ignoreXErrors();

    korva::test::ScopedDisplayRefreshRate sixtyHertz (60);
    if (! sixtyHertz.isSet())
    {
        state.SkipWithError ("the X server took no 60 Hz mode");
        return;
    }

    measureEditorIdleCpu (state);
}

BENCHMARK (BM_EditorOpenToFirstFrame)->UseManualTime()->Iterations (1)->Repetitions (20)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorIdleCpu)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK (BM_EditorIdleCpuSixtyHertz)->Iterations (1)->Unit (benchmark::kSecond);

} // namespace
