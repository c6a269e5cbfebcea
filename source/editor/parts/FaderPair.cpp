/*
 * Builds two faders and two level meters into the editor from one table of rows, then places and
 * steps them. The constructor tags, styles and binds row by row, then hands the meters their level
 * callbacks, which the destructor clears. Faders and meters step through separate tick methods, so
 * the caller can run them at different rates.
 */
#include "editor/parts/FaderPair.h"

#include "params/ParameterTable.h"

namespace ids = korva::params;

namespace korva::editor
{
std::array<FaderPair::Row, 4> FaderPair::rows()
{
    using B = Binding;
    // A meter shares its fader's centre line: 64 + 8/2 and 28 + 80/2 both give 68 for the input,
    // and the output pair meets at 444.
    return { {
        { inputMeter, "inputMeter", nullptr, B::none, { 64, 176, 8, 176 }, Style::meter },
        { outputMeter, "outputMeter", nullptr, B::none, { 440, 176, 8, 176 }, Style::meter },
        { inputSlider, "inputSlider", ids::inputGain, B::attachment, { 28, 146, 80, 298 }, Style::fader },
        { outputSlider, "outputSlider", ids::outputGain, B::attachment, { 404, 146, 80, 298 }, Style::fader },
    } };
}

FaderPair::FaderPair (juce::Component& editor, juce::AudioProcessorValueTreeState& state, LevelSources sources)
    : bindings (state)
{
    const auto table = rows();
    tagRows (table);

    for (const auto& row : table)
    {
        editor.addAndMakeVisible (row.component);

        if (row.style == Style::fader)
        {
            auto& fader = static_cast<IOVerticalSlider&> (row.component);
            fader.thumbSize = 16;
            fader.repaint();
        }

        bindings.bind (row.component, row.parameterId, row.binding);
    }

    // toBehind works between siblings, so it must follow the loop that gives both controls the
    // same parent.
    inputMeter.toBehind (&inputSlider);
    outputMeter.toBehind (&outputSlider);
    // The output meter still needs the active callback, so it is passed unmoved here and moved on
    // the next line.
    inputMeter.setLevelSource (std::move (sources.input), sources.active);
    outputMeter.setLevelSource (std::move (sources.output), std::move (sources.active));
}

FaderPair::~FaderPair()
{
    inputMeter.clearLevelSource();
    outputMeter.clearLevelSource();
}

void FaderPair::resized()
{
    placeRows (rows());

    // Each meter is drawn under its fader.
    inputMeter.toBehind (&inputSlider);
    outputMeter.toBehind (&outputSlider);
}

void FaderPair::tick (juce::uint32 now)
{
    inputSlider.tick (now);
    outputSlider.tick (now);
}

void FaderPair::tickMeters()
{
    inputMeter.tick();
    outputMeter.tick();
}
} // namespace korva::editor
