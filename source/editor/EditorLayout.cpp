#include "editor/PluginEditor.h"

namespace
{
// The design is fixed at 512 x 528; the interface-scale surface scales the whole editor.
// Header: one bar "<" + display + ">", a gap of 8, the pair "A" "B", a gap of 8, "+".
constexpr int headerY = 15, headerButtonSize = 34;
constexpr int barX = 134, displayWidth = 176, headerGap = 8;
constexpr int displayX = barX + headerButtonSize;
constexpr int nextX = displayX + displayWidth;
constexpr int slotAX = nextX + headerButtonSize + headerGap;
constexpr int slotBX = slotAX + headerButtonSize;
constexpr int plusX = slotBX + headerButtonSize + headerGap;
static_assert (nextX == 344 && slotAX == 386 && slotBX == 420 && plusX == 462);

/** The body below the header, which the bypass overlay dims. */
constexpr int bodyTop = 64;

/** Where a control sits, in the coordinates of the parent it was added to. */
struct Placement
{
    juce::Component* component;
    juce::Rectangle<int> bounds;
};

template <size_t n>
void place (const Placement (&rows)[n])
{
    for (const auto& row : rows)
        row.component->setBounds (row.bounds);
}
} // namespace

//==============================================================================
void KorvaAudioProcessorEditor::paint (juce::Graphics& g)
{
    if (backgroundImage.isNull())
        return;

    const auto iw = backgroundImage.getWidth(), ih = backgroundImage.getHeight();
    auto transform = juce::AffineTransform();

    // Cover the editor, centred, cropping the longer side.
    if (iw > 0 && ih > 0)
    {
        const auto w = (float) getWidth(), h = (float) getHeight();
        const auto s = juce::jmax (w / (float) iw, h / (float) ih);
        transform = juce::AffineTransform::scale (s).translated ((w - (float) iw * s) / 2.0f, (h - (float) ih * s) / 2.0f);
    }

    if (! g.getClipBounds().isEmpty())
        g.drawImageTransformed (backgroundImage, transform, false);
}

void KorvaAudioProcessorEditor::resized()
{
    const Placement pedal[] = {
        { &previousPresetButton, { barX, headerY, headerButtonSize, headerButtonSize } },
        { &presetDisplay, { displayX, headerY, displayWidth, headerButtonSize } },
        { &nextPresetButton, { nextX, headerY, headerButtonSize, headerButtonSize } },
        { &slotAButton, { slotAX, headerY, headerButtonSize, headerButtonSize } },
        { &slotBButton, { slotBX, headerY, headerButtonSize, headerButtonSize } },
        { &extraControlsButton, { plusX, headerY, headerButtonSize, headerButtonSize } },
        { &driveKnob, { 160, 112, 80, 80 } },
        { &levelKnob, { 272, 112, 80, 80 } },
        { &toneKnob, { 160, 224, 80, 80 } },
        { &biteKnob, { 272, 224, 80, 80 } },
        { &ledDisplay, { 224, 192, 64, 48 } },
        { &modeSwitch, { 232, 337, 48, 48 } },
        { &bypassSwitch, { 240, 416, 48, 48 } },
        { &inputMeter, { 64, 176, 8, 176 } },
        { &outputMeter, { 440, 176, 8, 176 } },
        { &inputSlider, { 28, 146, 80, 298 } },
        { &outputSlider, { 404, 146, 80, 298 } },
    };

    const Placement panels[] = {
        { &panelToggleHitbox, { 16, 0, 128, 64 } },
        { &infoPanel, { 8, 72, 240, 288 } },
        { &manualButton, { 56, 152, 128, 32 } },
        { &websiteButton, { 56, 192, 128, 32 } },
        { &shortcutsButton, { 56, 232, 128, 32 } },
        { &extraControlsPanel, { 256, 72, 240, 344 } },
    };

    const Placement panelContents[] = {
        { &channelModeButton, { 56, 24, 128, 32 } },
        { &limiterModeButton, { 56, 64, 128, 32 } },
        { &polarityButton, { 56, 104, 60, 32 } },
        { &phaseDelayControl, { 124, 104, 60, 32 } },
        { &filterPlacementButton, { 56, 144, 128, 32 } },
        { &hpfKnob, { 16, 200, 64, 64 } },
        { &mixKnob, { 88, 200, 64, 64 } },
        { &lpfKnob, { 160, 200, 64, 64 } },
        { &hpfValuePopup, { 16, 272, 64, 16 } },
        { &mixValuePopup, { 88, 272, 64, 16 } },
        { &lpfValuePopup, { 160, 272, 64, 16 } },
        { &biteSatKnob, { 16, 112, 64, 64 } },
        { &driveSatKnob, { 160, 112, 64, 64 } },
        { &biteSatLabel, { 16, 184, 64, 16 } },
        { &driveSatLabel, { 160, 184, 64, 16 } },
        { &versionLabel, { 16, 304, 208, 16 } },
    };

    place (pedal);

    // The meters are drawn under their faders.
    inputMeter.toBehind (&inputSlider);
    outputMeter.toBehind (&outputSlider);

    place (panels);
    tuningPanel.setBounds (extraControlsPanel.getBounds());
    place (panelContents);

    bypassOverlay.setBounds (0, bodyTop, getWidth(), juce::jmax (0, getHeight() - bodyTop));

    restackOverlays();
}

void KorvaAudioProcessorEditor::restackOverlays()
{
    if (! dialogHosts.empty())
        bypassOverlay.setVisible (false);

    if (isClosing)
        return;

    for (auto* panel : { &extraControlsPanel, &infoPanel, &tuningPanel })
        if (panel->isVisible())
            panel->toFront (false);

    if (openDialogCount > 0 && topDialogHost != nullptr)
        topDialogHost->toFront (true);

    bypassOverlay.toFront (false);

    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &infoPanel, &extraControlsPanel, &tuningPanel, &previousPresetButton, &nextPresetButton, &presetDisplay,
             &slotAButton, &slotBButton, &extraControlsButton, &presetFlashOverlay, &highlightOverlay })
        c->toFront (false);

    for (auto* holder : { &presetCalloutHolder, &stateMenuHolder })
        if (auto* box = holder->get(); box != nullptr && box->isShowing())
            box->toFront (true);

    if (openDialogCount > 0 && topDialogHost != nullptr)
    {
        topDialogHost->setBounds (getLocalBounds());
        topDialogHost->toFront (true);
    }
}
