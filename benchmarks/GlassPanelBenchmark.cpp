// Painting a glass panel of the information panel's size (240 x 288) and of a dialog's
// (480 x 384), into an image the size of the panel.
// Cold: every paint asks for shadow images the cache has not seen, so both blurs run.
// Warm: the shadows come from the cache; one look-up and one masked draw each.

#include <benchmark/benchmark.h>

#include "ui/toolkit/GlassPanel.h"

namespace
{
void paintPanels (benchmark::State& state, bool cold)
{
    const auto width = (int) state.range (0), height = (int) state.range (1);
    juce::Image target (juce::Image::ARGB, width, height, true);
    const juce::Rectangle<float> bounds (0.0f, 0.0f, (float) width, (float) height);

    auto style = GlassPanelStyle::standard();
    static juce::uint32 freshColour = 0; // shadow colours no paint has used yet

    for (auto _ : state)
    {
        if (cold)
        {
            // Only the alpha of a shadow colour shows, so the RGB bits make new keys.
            style.shadow1.colour = juce::Colour ((style.shadow1.colour.getARGB() & 0xff000000u) | (++freshColour & 0xffffffu));
            style.shadow2.colour = juce::Colour ((style.shadow2.colour.getARGB() & 0xff000000u) | (++freshColour & 0xffffffu));
        }

        target.clear (target.getBounds());
        juce::Graphics g (target);
        paintGlassPanel (g, style, bounds);
        benchmark::ClobberMemory();
    }
}

void BM_GlassPanelCold (benchmark::State& state) { paintPanels (state, true); }
void BM_GlassPanelWarm (benchmark::State& state) { paintPanels (state, false); }

// Each cold paint keeps two new images for the life of the process: bounded iterations.
BENCHMARK (BM_GlassPanelCold)->Args ({ 240, 288 })->Args ({ 480, 384 })->Iterations (40)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_GlassPanelWarm)->Args ({ 240, 288 })->Args ({ 480, 384 })->Unit (benchmark::kMicrosecond);
} // namespace
