#include "editor/PluginEditor.h"

namespace
{
/** The body below the header, which the bypass overlay dims. */
constexpr int bodyTop = 64;

/** The panels' places; the tuning panel shares the extra-controls panel's. */
const juce::Rectangle<int> infoPanelBounds { 8, 72, 240, 288 };
const juce::Rectangle<int> extraControlsPanelBounds { 256, 72, 240, 344 };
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

// The design is fixed at 512 x 528; the interface-scale surface scales the whole editor.
// Each part lays out its own controls; the panels lay out theirs when they are placed.
void KorvaAudioProcessorEditor::resized()
{
    header.resized();
    pedal.resized();
    faders.resized();

    infoPanel.setBounds (infoPanelBounds);
    extraControlsPanel.setBounds (extraControlsPanelBounds);
    tuningPanel.setBounds (extraControlsPanel.getBounds());

    bypassOverlay.setBounds (0, bodyTop, getWidth(), juce::jmax (0, getHeight() - bodyTop));

    restackOverlays();
}

void KorvaAudioProcessorEditor::restackOverlays()
{
    if (! dialogStack.dialogHosts.empty())
        bypassOverlay.setVisible (false);

    if (isClosing)
        return;

    for (juce::Component* panel : std::initializer_list<juce::Component*> { &extraControlsPanel, &infoPanel, &tuningPanel })
        if (panel->isVisible())
            panel->toFront (false);

    if (dialogStack.openDialogCount > 0 && dialogStack.topDialogHost != nullptr)
        dialogStack.topDialogHost->toFront (true);

    bypassOverlay.toFront (false);

    for (juce::Component* panel : std::initializer_list<juce::Component*> { &infoPanel, &extraControlsPanel, &tuningPanel })
        panel->toFront (false);

    for (auto* button : header.frontButtons())
        button->toFront (false);

    for (auto* overlay : { &presetFlashOverlay, &highlightOverlay })
        overlay->toFront (false);

    for (auto* holder : { &presetCalloutHolder, &stateMenuHolder })
        if (auto* box = holder->get(); box != nullptr && box->isShowing())
            box->toFront (true);

    if (dialogStack.openDialogCount > 0 && dialogStack.topDialogHost != nullptr)
    {
        dialogStack.topDialogHost->setBounds (getLocalBounds());
        dialogStack.topDialogHost->toFront (true);
    }
}
