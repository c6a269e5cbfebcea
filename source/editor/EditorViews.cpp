#include "editor/PluginEditor.h"

// What only tests read of the editor or do to it, without reaching into the parts that
// hold it. Nothing in the plug-in calls these.

//==============================================================================
// What the panels, overlays and timers are doing.
bool KorvaAudioProcessorEditor::isInfoPanelOpen() const noexcept { return outsideClicks.isAdded(); }

bool KorvaAudioProcessorEditor::isTuningPanelOpen() const noexcept { return tuningPanelOpen; }

bool KorvaAudioProcessorEditor::isFading() const noexcept { return panelAnimator.isAnimating(); }

bool KorvaAudioProcessorEditor::areMetersActive() const noexcept { return metersActive; }

bool KorvaAudioProcessorEditor::hasPendingProcessorChange() const noexcept { return processorChangePending.load(); }

int KorvaAudioProcessorEditor::timerRestartCount() const noexcept { return timerAligner.getRestartCount(); }

bool KorvaAudioProcessorEditor::areTimersFollowingBlanks() { return timerAligner.isFollowing(); }

//==============================================================================
// The dialogs, menus and the preset list.
const DialogStack& KorvaAudioProcessorEditor::dialogs() const noexcept { return dialogStack; }

juce::Component* KorvaAudioProcessorEditor::presetBrowser() const noexcept { return presetCalloutHolder.get(); }

juce::uint32 KorvaAudioProcessorEditor::presetBrowserReopenGuardUntilMs() const noexcept
{
    return presetBrowserGuard.guardUntilMs();
}

juce::Component* KorvaAudioProcessorEditor::slotMenu() const noexcept { return stateMenuHolder.get(); }

const std::vector<KorvaAudioProcessorEditor::PresetEntry>& KorvaAudioProcessorEditor::presets() const noexcept { return presetList; }

//==============================================================================
// Stepping the editor as its window, the desktop or the clock would.
void KorvaAudioProcessorEditor::useClock (std::function<juce::uint32()> source)
{
    // The parts that stamp a start on their own clock are ticked with the editor's time,
    // so they all read the same one.
    for (auto* clock : { &panelClock, &dialogStack.clock, &header.panelToggleHitbox.clock, &faders.inputSlider.clock,
                         &faders.outputSlider.clock, &extraControlsPanel.phaseDelayControl.clock })
        clock->source = source;

    if (presetFlows != nullptr)
        presetFlows->clock.source = source;
}

void KorvaAudioProcessorEditor::finishPanelFades() { panelAnimator.cancelAllAnimations (true); }

void KorvaAudioProcessorEditor::reportDesktopMouseDown (const juce::MouseEvent& event) { globalMouseCloser.mouseDown (event); }

bool KorvaAudioProcessorEditor::handleKey (const juce::KeyPress& key)
{
    return keyListener.has_value() && (*keyListener)->keyPressed (key, this);
}

//==============================================================================
// States the editor reaches otherwise only as it goes, and another picture.
void KorvaAudioProcessorEditor::markClosing (bool closing) noexcept { isClosing = closing; }

void KorvaAudioProcessorEditor::setBackgroundImage (const juce::Image& picture) { backgroundImage = picture; }

void KorvaAudioProcessorEditor::holdPresetBrowser (juce::Component* box) { presetCalloutHolder = box; }

void KorvaAudioProcessorEditor::holdSlotMenu (juce::Component* box) { stateMenuHolder = box; }

void KorvaAudioProcessorEditor::setPresetCategoryExpanded (const juce::String& category, bool expanded)
{
    expandedPresetCategories[category] = expanded;
}
