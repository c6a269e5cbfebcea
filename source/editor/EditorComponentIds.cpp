/*
 * Gives the editor's parts their component ids from one local table of component and text pairs,
 * which a single loop walks. The ids are plain strings that the compiler does not check against
 * the members: after a rename the text stays as it was until it is changed by hand, and a lookup
 * by the new name finds nothing.
 */
#include "editor/PluginEditor.h"

// Every part of the editor carries its member's name as its component id, so that
// accessibility tools, screenshots and tests find a control the way a user does: by what it
// is, not by where the editor keeps it.
void KorvaAudioProcessorEditor::tagComponentsForLookup()
{
    // A new part needs its own row to get an id here. Keep the texts distinct, since JUCE's
    // findChildWithID returns the first child that matches and would hide a second one with the
    // same id.
    const std::pair<juce::Component*, const char*> parts[] = {
        { &ledDisplay, "ledDisplay" },
        { &driveKnob, "driveKnob" },
        { &levelKnob, "levelKnob" },
        { &toneKnob, "toneKnob" },
        { &biteKnob, "biteKnob" },
        { &inputSlider, "inputSlider" },
        { &outputSlider, "outputSlider" },
        { &inputMeter, "inputMeter" },
        { &outputMeter, "outputMeter" },
        { &bypassSwitch, "bypassSwitch" },
        { &modeSwitch, "modeSwitch" },
        { &presetDisplay, "presetDisplay" },
        { &previousPresetButton, "previousPresetButton" },
        { &nextPresetButton, "nextPresetButton" },
        { &slotAButton, "slotAButton" },
        { &slotBButton, "slotBButton" },
        { &extraControlsButton, "extraControlsButton" },
        { &channelModeButton, "channelModeButton" },
        { &limiterModeButton, "limiterModeButton" },
        { &polarityButton, "polarityButton" },
        { &phaseDelayControl, "phaseDelayControl" },
        { &filterPlacementButton, "filterPlacementButton" },
        { &infoPanel, "infoPanel" },
        { &panelToggleHitbox, "panelToggleHitbox" },
        { &extraControlsPanel, "extraControlsPanel" },
        { &manualButton, "manualButton" },
        { &websiteButton, "websiteButton" },
        { &shortcutsButton, "shortcutsButton" },
        { &hpfKnob, "hpfKnob" },
        { &mixKnob, "mixKnob" },
        { &lpfKnob, "lpfKnob" },
        { &tuningPanel, "tuningPanel" },
        { &biteSatKnob, "biteSatKnob" },
        { &driveSatKnob, "driveSatKnob" },
        { &biteSatLabel, "biteSatLabel" },
        { &driveSatLabel, "driveSatLabel" },
        { &hpfValuePopup, "hpfValuePopup" },
        { &mixValuePopup, "mixValuePopup" },
        { &lpfValuePopup, "lpfValuePopup" },
        { &bypassOverlay, "bypassOverlay" },
        { &presetFlashOverlay, "presetFlashOverlay" },
        { &highlightOverlay, "highlightOverlay" },
        { &versionLabel, "versionLabel" },
    };

    // The table is const but the components it points to are not, so their ids can be set through
    // it. Each component keeps its id as its own string, so the table may go when the function
    // returns.
    for (auto& [component, id] : parts)
        component->setComponentID (id);
}
