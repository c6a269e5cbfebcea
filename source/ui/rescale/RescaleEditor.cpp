/*
 * Wraps a plugin's editor in a scaling surface and stands in for it towards the host. The surface
 * asks for sizes through a callback that sets this editor's bounds, and resized passes those
 * bounds back down to the surface. Parameter queries go straight to the inner editor, while the
 * host context is polled by a timer and copied to it.
 */
#include "RescaleEditor.h"

namespace zovRescale
{
namespace
{
constexpr int hostContextTickMs = 200;
}

Editor::Editor (juce::AudioProcessor& p, std::unique_ptr<juce::AudioProcessorEditor> contentEditor,
                const juce::String& productName, const juce::Font& rowFont)
    : juce::AudioProcessorEditor (p),
      surface (std::move (contentEditor), "Rescale-" + productName, rowFont,
               [this] (int width, int height)
               { setBounds (getX(), getY(), width, height); })
{
    addAndMakeVisible (surface);
    // Not persisted, because the percentage was just read from the settings.
    surface.applyScalePercent (surface.getStoredPercent(), false);
    startTimer (hostContextTickMs);
}

Editor::~Editor()
{
    // Must come first: the timer and the members may only go once the lock is held.
    holdMessageThreadForTeardown();
    stopTimer();
}

juce::AudioProcessorEditor* Editor::getContentEditor() const
{
    return dynamic_cast<juce::AudioProcessorEditor*> (surface.getContent());
}

void Editor::resized()
{
    surface.setBounds (0, 0, getWidth(), getHeight());
}

void Editor::setControlHighlight (ParameterControlHighlightInfo info)
{
    if (auto* editor = getContentEditor())
        editor->setControlHighlight (info);
}

int Editor::getControlParameterIndex (juce::Component& component)
{
    if (auto* editor = getContentEditor())
        return editor->getControlParameterIndex (component);

    return -1;
}

bool Editor::supportsHostMIDIControllerPresence (bool hostMIDIControllerIsAvailable)
{
    if (auto* editor = getContentEditor())
        return editor->supportsHostMIDIControllerPresence (hostMIDIControllerIsAvailable);

    return true;
}

void Editor::timerCallback()
{
    // The host hands its context to the editor it holds; the real editor sees the same.
    if (auto* editor = getContentEditor())
        editor->setHostContext (getHostContext());
}

} // namespace zovRescale
