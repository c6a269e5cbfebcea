#include "editor/PluginEditor.h"

// What hosts, the flows, the panels and tests may read of the editor, without reaching
// into the parts that hold it.

//==============================================================================
// Panels, overlays and the header.
bool KorvaAudioProcessorEditor::isInfoPanelOpen() const noexcept { return infoPanelOpen; }

bool KorvaAudioProcessorEditor::isTuningPanelOpen() const noexcept { return tuningPanelOpen; }

//==============================================================================
// Dialogs, menus and the preset list.
const DialogStack& KorvaAudioProcessorEditor::dialogs() const noexcept { return dialogStack; }

juce::Component* KorvaAudioProcessorEditor::presetBrowser() const noexcept { return presetCalloutHolder.get(); }

juce::uint32 KorvaAudioProcessorEditor::presetBrowserReopenGuardUntilMs() const noexcept
{
    return presetBrowserGuard.guardUntilMs();
}

juce::Component* KorvaAudioProcessorEditor::slotMenu() const noexcept { return stateMenuHolder.get(); }

//==============================================================================
// Hooks for tests.
void KorvaAudioProcessorEditor::markClosing (bool closing) noexcept { isClosing = closing; }

void KorvaAudioProcessorEditor::setBackgroundImage (const juce::Image& picture) { backgroundImage = picture; }
