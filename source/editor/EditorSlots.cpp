#include "editor/PluginEditor.h"

// The header's slots: which slot the A and B buttons show as active, and the preset display
// of that slot. Ids, edited flags and baselines are read from the processor's slots when
// they are shown; the editor keeps no copy of them that could fall behind.

korva::state::SlotId KorvaAudioProcessorEditor::shownSlot() const noexcept
{
    return header.slotBButton.showAsOn ? korva::state::SlotId::B : korva::state::SlotId::A;
}

void KorvaAudioProcessorEditor::selectStateSlot (korva::state::SlotId)
{
    // Whichever slot a copy, paste or reset replaced, the display reads it anew.
    updatePresetLabel();
    repaint();
}
