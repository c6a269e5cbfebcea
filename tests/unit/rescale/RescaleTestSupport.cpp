#include "RescaleTestSupport.h"

#include "ui/toolkit/Typefaces.h"

#include <gtest/gtest.h>

namespace korva::test::rescale
{

//==============================================================================
juce::AudioProcessor::BusesProperties StandInProcessor::busesFor (WrapperType type)
{
    // The wrapper type is read by the base class's constructor.
    setTypeOfNextNewPlugin (type);
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

StandInProcessor::StandInProcessor (WrapperType type)
    : QuietProcessor ("StandIn", busesFor (type))
{
    // The type set in busesFor() outlasts this constructor, so without this the next processor
    // built would take it too.
    setTypeOfNextNewPlugin (wrapperType_Undefined);
}

//==============================================================================
StandInHolder::StandInHolder (juce::Component& editorToHold, int off, int bar)
    : offByPixels (off), barHeight (bar), editor (editorToHold)
{
    addAndMakeVisible (editor);
    editor.setTopLeftPosition (0, barHeight);
    // Registered after the move above, which therefore sends no callback; follow() is called
    // directly to set the first size.
    editor.addComponentListener (this);
    follow();
}

StandInHolder::~StandInHolder()
{
    editor.removeComponentListener (this);
    removeChildComponent (&editor);
    if (isOnDesktop())
        removeFromDesktop();
}

void StandInHolder::follow()
{
    // As a host does: the holder takes the editor's size as it appears on screen.
    const auto shown = editor.getBoundsInParent();
    // The offset goes on both dimensions, the bar only on the height: a 768 x 792 editor with an
    // offset of 2 and a bar of 30 gives 770 x 824.
    setSize (shown.getWidth() + offByPixels, shown.getHeight() + offByPixels + barHeight);
}

void StandInHolder::show()
{
    setTopLeftPosition (0, 0);
    addToDesktop (0);
    setVisible (true);
}

//==============================================================================
ScaleRig::ScaleRig (juce::AudioProcessor::WrapperType type)
    : processor (type)
{
    editor = std::make_unique<zovRescale::Editor> (processor, std::make_unique<StandInContent> (processor), "KORVA",
                                                   makeMontserratFont (18.0f));
}

ScaleRig::~ScaleRig()
{
    holder.reset();
    editor.reset();
}

void ScaleRig::useTestClock()
{
    surface().clock.source = [this]
    { return nowMs; };
    surface().millisecondClock.source = [this]
    { return (juce::uint32) nowMs; };
    // The real timers keep running while a test pumps messages; with the clock held
    // they only repeat checks.
}

void ScaleRig::tick (double ms)
{
    // Time moves first, so the callback already sees the new time.
    advance (ms);
    surface().timerCallback();
}

//==============================================================================
void clickThroughWindow (juce::Component& target)
{
    auto* peer = target.getPeer();
    // A failed assertion returns from this function only; the calling test goes on.
    ASSERT_NE (peer, nullptr);

    // Components ask X where the pointer is, so the real pointer goes there too.
    const auto centre = target.getScreenBounds().getCentre();
    juce::Desktop::setMousePosition (centre);
    const auto position = peer->globalToLocal (centre.toFloat());
    const auto time = juce::Time::currentTimeMillis();
    const auto source = juce::MouseInputSource::InputSourceType::mouse;

    peer->handleMouseEvent (source, position, juce::ModifierKeys(), 0.0f, 0.0f, time);
    peer->handleMouseEvent (source, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, time + 1);
    peer->handleMouseEvent (source, position, juce::ModifierKeys(), 0.0f, 0.0f, time + 2);
}

} // namespace korva::test::rescale
