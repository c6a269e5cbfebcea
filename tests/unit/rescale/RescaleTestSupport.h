#pragma once

#include "support/QuietProcessor.h"
#include "support/TestHelpers.h"
#include "support/TestProcesses.h"
#include "ui/rescale/RescaleEditor.h"

#include <memory>
#include <optional>

namespace korva::test::rescale
{

/** A processor with no audio work, standing in for the plug-in's. */
class StandInProcessor : public korva::test::QuietProcessor
{
public:
    /** Built as if loaded by the given format wrapper. */
    explicit StandInProcessor (WrapperType type = wrapperType_Undefined);

private:
    static BusesProperties busesFor (WrapperType type);
};

/** The real editor's stand-in: 512 x 528, recording what the wrapper passes on. */
class StandInContent : public juce::AudioProcessorEditor
{
public:
    explicit StandInContent (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) { setSize (512, 528); }

    void setControlHighlight (ParameterControlHighlightInfo info) override { highlighted = info; }
    int getControlParameterIndex (juce::Component&) override { return 7; }
    bool supportsHostMIDIControllerPresence (bool available) override
    {
        midiPresenceAsked = available;
        return false;
    }

    std::optional<ParameterControlHighlightInfo> highlighted;
    std::optional<bool> midiPresenceAsked;
};

/** Stands in for the host's component that holds the editor: it follows the editor's size
    on screen, off by a set number of pixels, below a bar of a set height (as the
    Standalone's notification bar). */
class StandInHolder : public juce::Component,
                      private juce::ComponentListener
{
public:
    StandInHolder (juce::Component& editor, int offByPixels = 0, int barHeight = 0);
    ~StandInHolder() override;

    /** Puts the holder on the desktop at the top-left of the screen. */
    void show();

    void follow();

    int offByPixels, barHeight;

private:
    void componentMovedOrResized (juce::Component&, bool, bool) override { follow(); }

    juce::Component& editor;
};

/** A wrapper editor with its stand-in content, processor and holder. */
struct ScaleRig
{
    explicit ScaleRig (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_Undefined);
    ~ScaleRig();

    zovRescale::Surface& surface() { return editor->getSurface(); }

    /** Replaces the surface's clocks with the test's own time. */
    void useTestClock();
    void advance (double ms) { nowMs += ms; }

    /** One surface timer tick, 200 ms after the last. */
    void tick (double ms = 200.0);

    StandInProcessor processor;
    std::unique_ptr<zovRescale::Editor> editor;
    std::unique_ptr<StandInHolder> holder;
    double nowMs = 1000.0;
};

/** Clicks at the centre of a component through its window, as a real mouse would. */
void clickThroughWindow (juce::Component& target);

} // namespace korva::test::rescale
