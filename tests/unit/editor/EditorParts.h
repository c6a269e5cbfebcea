#pragma once

#include "editor/PluginEditor.h"
#include "support/FindComponent.h"

/*  The editor's controls, panels and overlays as a test finds them: by component id, as a
    user finds a control by what it is, whichever part of the editor holds it. One function
    per part, named as its id and typed as the part is, so a test reads `infoPanel (e)`
    where it means the information panel. */
namespace korva::editorparts
{
using korva::test::requireById;

// The pedal.
inline juce::ImageComponent& ledDisplay (juce::Component& e) { return requireById<juce::ImageComponent> (e, "ledDisplay"); }
inline InteractiveSlider& driveKnob (juce::Component& e) { return requireById<InteractiveSlider> (e, "driveKnob"); }
inline ToggleImageButton& bypassSwitch (juce::Component& e) { return requireById<ToggleImageButton> (e, "bypassSwitch"); }
inline ToggleImageButton& modeSwitch (juce::Component& e) { return requireById<ToggleImageButton> (e, "modeSwitch"); }

// The header.
inline BarButton& presetDisplay (juce::Component& e) { return requireById<BarButton> (e, "presetDisplay"); }
inline BarButton& previousPresetButton (juce::Component& e) { return requireById<BarButton> (e, "previousPresetButton"); }
inline BarButton& nextPresetButton (juce::Component& e) { return requireById<BarButton> (e, "nextPresetButton"); }
inline BarButton& slotAButton (juce::Component& e) { return requireById<BarButton> (e, "slotAButton"); }
inline BarButton& slotBButton (juce::Component& e) { return requireById<BarButton> (e, "slotBButton"); }
inline BarButton& extraControlsButton (juce::Component& e) { return requireById<BarButton> (e, "extraControlsButton"); }
inline BarButton& channelModeButton (juce::Component& e) { return requireById<BarButton> (e, "channelModeButton"); }
inline BarButton& limiterModeButton (juce::Component& e) { return requireById<BarButton> (e, "limiterModeButton"); }
inline BarButton& polarityButton (juce::Component& e) { return requireById<BarButton> (e, "polarityButton"); }
inline BarButton& filterPlacementButton (juce::Component& e) { return requireById<BarButton> (e, "filterPlacementButton"); }
inline MsDelayForPhaseControl& phaseDelayControl (juce::Component& e) { return requireById<MsDelayForPhaseControl> (e, "phaseDelayControl"); }

// The panels and what they hold.
inline InfoPanel& infoPanel (juce::Component& e) { return requireById<InfoPanel> (e, "infoPanel"); }
inline ZovrinPanelToggleHitboxButton& panelToggleHitbox (juce::Component& e) { return requireById<ZovrinPanelToggleHitboxButton> (e, "panelToggleHitbox"); }
inline InfoPanel& extraControlsPanel (juce::Component& e) { return requireById<InfoPanel> (e, "extraControlsPanel"); }
inline BarButton& shortcutsButton (juce::Component& e) { return requireById<BarButton> (e, "shortcutsButton"); }
inline InteractiveSlider& mixKnob (juce::Component& e) { return requireById<InteractiveSlider> (e, "mixKnob"); }
inline SmallKnobTextOverlay& mixValuePopup (juce::Component& e) { return requireById<SmallKnobTextOverlay> (e, "mixValuePopup"); }
inline InfoPanel& tuningPanel (juce::Component& e) { return requireById<InfoPanel> (e, "tuningPanel"); }
inline InteractiveSlider& biteSatKnob (juce::Component& e) { return requireById<InteractiveSlider> (e, "biteSatKnob"); }
inline InteractiveSlider& driveSatKnob (juce::Component& e) { return requireById<InteractiveSlider> (e, "driveSatKnob"); }

// The overlays.
inline EphemeralOverlay& bypassOverlay (juce::Component& e) { return requireById<EphemeralOverlay> (e, "bypassOverlay"); }
inline EphemeralOverlay& presetFlashOverlay (juce::Component& e) { return requireById<EphemeralOverlay> (e, "presetFlashOverlay"); }
inline EphemeralOverlay& highlightOverlay (juce::Component& e) { return requireById<EphemeralOverlay> (e, "highlightOverlay"); }
} // namespace korva::editorparts
