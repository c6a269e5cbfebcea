#pragma once

#include "editor/parts/PartTable.h"
#include "ui/toolkit/Faders.h"
#include "ui/toolkit/LevelMeter.h"

#include <functional>

/** The input and output faders, each with its level meter drawn behind it. Its controls
    are the editor's own children, behind the dimming layer. */
namespace korva::editor
{
class FaderPair
{
public:
    struct LevelSources
    {
        std::function<float()> input, output;
        /** Whether the path is active (the meters fall to zero when it is not). */
        std::function<bool()> active;
    };

    FaderPair (juce::Component& editor, juce::AudioProcessorValueTreeState& state, LevelSources sources);
    /** Lets go of the level sources first: they read the editor. */
    ~FaderPair();

    /** Places the controls in the editor's coordinates, each meter behind its fader. */
    void resized();

    /** The faders' animation step, every frame. */
    void tick (juce::uint32 now);
    /** The meters' ballistics step, on the throttled tick. */
    void tickMeters();

    IOVerticalSlider inputSlider { "IN" }, outputSlider { "OUT" };
    SimpleVUMeter inputMeter, outputMeter;

private:
    enum class Style
    {
        fader,
        meter
    };

    using Row = ControlRow<Style>;
    std::array<Row, 4> rows();

    ParameterBindings bindings;

    JUCE_DECLARE_NON_COPYABLE (FaderPair)
};
} // namespace korva::editor
