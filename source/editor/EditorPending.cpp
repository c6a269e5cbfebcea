#include "editor/PluginEditor.h"

// Operations whose behaviour comes with the panel, dialog-stack, preset-list, browser,
// preset-flow and slot-menu work. Until then they do nothing.

void KorvaAudioProcessorEditor::mouseDown (const juce::MouseEvent&) {}
void KorvaAudioProcessorEditor::ZovrinGlobalMouseCloser::mouseDown (const juce::MouseEvent&) {}
void KorvaAudioProcessorEditor::toggleInfoPanel() {}
void KorvaAudioProcessorEditor::setExtraControlsOpen (bool) {}
void KorvaAudioProcessorEditor::toggleTuningPanel() {}
void KorvaAudioProcessorEditor::showStateContextMenuForSlot (int, BarButton&) {}
