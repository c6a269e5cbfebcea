#include "editor/PluginEditor.h"

// What hosts, the flows, the panels and tests may read of the editor, without reaching
// into the parts that hold it.

//==============================================================================
// Panels, overlays and the header.
bool KorvaAudioProcessorEditor::isInfoPanelOpen() const noexcept { return infoPanelOpen; }

bool KorvaAudioProcessorEditor::isTuningPanelOpen() const noexcept { return tuningPanelOpen; }

bool KorvaAudioProcessorEditor::isFading() const noexcept { return panelAnimator.isAnimating(); }

void KorvaAudioProcessorEditor::useClock (std::function<juce::uint32()> source)
{
    // The parts that stamp a start on their own clock are ticked with the editor's time,
    // so they all read the same one.
    for (auto* clock : { &panelClock, &dialogStack.clock, &panelToggleHitbox.clock, &inputSlider.clock,
                         &outputSlider.clock, &phaseDelayControl.clock })
        clock->source = source;

    if (presetFlows != nullptr)
        presetFlows->clock.source = source;
}

//==============================================================================
// Dialogs, menus and the preset list.
const DialogStack& KorvaAudioProcessorEditor::dialogs() const noexcept { return dialogStack; }

juce::Component* KorvaAudioProcessorEditor::presetBrowser() const noexcept { return presetCalloutHolder.get(); }

juce::Component* KorvaAudioProcessorEditor::slotMenu() const noexcept { return stateMenuHolder.get(); }
