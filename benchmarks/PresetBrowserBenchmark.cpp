// Opening the preset browser with 1,000 user presets in 20 folders (and the ten factory
// presets): "cold" is the first opening in an editor, which scans the preset folder and
// then builds and shows the browser; "warm" is a later opening, with the list already
// built. Each repetition opens it once; the median of 10 is the figure to read.
// Run: build-dir/benchmarks/korva_benchmarks --benchmark_filter=PresetBrowser

#include <benchmark/benchmark.h>

#include "editor/presets/MenuCallOutBox.h"
#include "editor/presets/PresetBrowser.h"
#include "ui/toolkit/BarButton.h"
#include "ui/toolkit/LookAndFeels.h"
#include "ui/toolkit/Typefaces.h"

namespace
{
const juce::File& presetFolder()
{
    static const juce::File root = []
    {
        // Under HOME, which main points at a scratch folder that it removes afterwards.
        auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                          .getNonexistentChildFile ("korva-bench-presets", "", false);

        for (const auto* name : { "Default", "Heat", "Classic OD", "Grind-y Bass", "Crunch", "Edge", "Fuzz Lite",
                                  "Glass", "Tape", "Wall" })
            folder.getChildFile ("Factory").getChildFile (juce::String (name) + ".zov").create();

        for (int f = 1; f <= 20; ++f)
            for (int p = 1; p <= 50; ++p)
                folder.getChildFile ("User/Folder " + juce::String (f))
                    .getChildFile ("Preset " + juce::String (p) + ".zov")
                    .create();

        return folder;
    }();
    return root;
}

/** The part of the editor that the browser hangs from. */
struct Header : juce::Component
{
    Header()
    {
        setSize (512, 528);
        for (auto* b : { &previous, &display, &next })
            addAndMakeVisible (*b);
        previous.setBounds (134, 17, 24, 32);
        display.setBounds (160, 17, 192, 32);
        next.setBounds (354, 17, 24, 32);
    }

    BarButton previous { "<", makeMontserratFont (16.0f) };
    BarButton display { "Default", makeMontserratFont (16.0f) };
    BarButton next { ">", makeMontserratFont (16.0f) };
    std::shared_ptr<TransparentCalloutLookAndFeel> look = getSharedCalloutLookAndFeel();
    std::map<juce::String, bool> expanded;
};

void openBrowser (benchmark::State& state, bool scanFirst)
{
    preloadEmbeddedTypefaces();
    Header header;
    auto list = korva::presets::scanPresetFolder (presetFolder());

    for (auto _ : state)
    {
        if (scanFirst)
            list = korva::presets::scanPresetFolder (presetFolder());

        korva::presets::PresetBrowserSetup setup (header, header.previous, header.display, header.next, list);
        setup.currentPresetId = "User/Folder 12/Preset 31";
        setup.expandedState = &header.expanded;
        setup.calloutLookAndFeel = header.look.get();
        auto& box = korva::presets::showPresetBrowser (setup);
        benchmark::DoNotOptimize (&box);

        state.PauseTiming();
        korva::presets::closeCalloutNow (&box, nullptr);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        state.ResumeTiming();
    }

    state.counters["presets"] = (double) list.size();
}

void BM_PresetBrowserOpenCold (benchmark::State& state) { openBrowser (state, true); }
void BM_PresetBrowserOpenWarm (benchmark::State& state) { openBrowser (state, false); }

BENCHMARK (BM_PresetBrowserOpenCold)->Iterations (1)->Repetitions (10)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PresetBrowserOpenWarm)->Iterations (1)->Repetitions (10)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
} // namespace
