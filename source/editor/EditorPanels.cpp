#include "editor/PluginEditor.h"

#include "editor/presets/StateMenu.h"

#include <cmath>

// The information, extra-controls and tuning panels, the clicks that close the
// information panel, and the slot menu's opening.

namespace
{
constexpr int panelFadeMs = 200;

/** Alphas only: JUCE 7's approximatelyEqual is wrong for negative values. */
bool isOpaqueAlpha (float alpha) { return juce::approximatelyEqual (alpha, 1.0f); }

void fadePanelOut (zovrin::ui::ClockedAnimator& animator, juce::Component& panel)
{
    // A proxy fades while the panel itself is hidden at once, so its own alpha stays 1.
    if (panel.isShowing())
        animator.animateComponent (&panel, panel.getBounds(), 0.0f, panelFadeMs, true, 1.0, 1.0);
    panel.setVisible (false);
}

void showPanelFadingIn (zovrin::ui::ClockedAnimator& animator, juce::Component& panel)
{
    // A fade-out still running would hide the panel again when it ends.
    animator.cancelAnimation (&panel, false);
    panel.setVisible (true);

    // A panel that has been open before keeps alpha 1 and shows at once.
    if (isOpaqueAlpha (panel.getAlpha()))
        return;

    panel.setAlpha (0.0f);
    panel.setVisible (true);
    animator.animateComponent (&panel, panel.getBounds(), 1.0f, panelFadeMs, false, 1.0, 1.0);
}

} // namespace

//==============================================================================
// What the editor and the desktop listener share: a click outside the open information
// panel (and outside the logo's hit area, which toggles the panel itself) closes it on a
// later message, unless a dialog is open. True when the click was taken as such, now or
// when it was reported the first time.
bool KorvaAudioProcessorEditor::handleOutsideClick (const juce::MouseEvent& event)
{
    const auto now = panelClock();
    const auto position = event.getScreenPosition(); // through every parent's transform

    if (now == lastOutsideClickMs && position == lastOutsideClickPosition)
        return true;

    if (! infoPanel.isVisible() || dialogStack.openDialogCount != 0 || infoPanel.getScreenBounds().contains (position)
        || header.panelToggleHitbox.getScreenBounds().contains (position))
        return false;

    lastOutsideClickMs = now;
    lastOutsideClickPosition = position;

    juce::MessageManager::callAsync ([self = juce::Component::SafePointer<KorvaAudioProcessorEditor> (this)]
                                     {
        if (self != nullptr && ! self->isClosing && self->infoPanel.isVisible())
            self->toggleInfoPanel(); });

    return true;
}

void KorvaAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    if (isClosing || handleOutsideClick (event))
        return;

    // A click on the background gives the editor the keys, so the shortcuts work.
    if (event.eventComponent == this)
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (focused == nullptr || (focused != this && ! isParentOf (focused)))
            grabKeyboardFocus();
    }
}

void KorvaAudioProcessorEditor::ZovrinGlobalMouseCloser::mouseDown (const juce::MouseEvent& event)
{
    if (auto* owner = editor.getComponent(); owner != nullptr && ! owner->isClosing)
        owner->handleOutsideClick (event);
}

//==============================================================================
void KorvaAudioProcessorEditor::toggleInfoPanel()
{
    if (isClosing)
        return;

    // While the panel shows, a click anywhere on the desktop outside it closes it.
    if (infoPanel.isVisible())
    {
        fadePanelOut (panelAnimator, infoPanel);
        outsideClicks.remove();
    }
    else
    {
        showPanelFadingIn (panelAnimator, infoPanel);
        outsideClicks.add();
    }

    restackOverlays();
}

void KorvaAudioProcessorEditor::setExtraControlsOpen (bool open)
{
    if (isClosing)
        return;

    const juce::String text = open ? "-" : "+";
    if (header.extraControlsButton.getButtonText() != text)
    {
        header.extraControlsButton.setButtonText (text);
        header.extraControlsButton.repaint();
    }

    if (open)
    {
        syncUiFromParameters();
        showPanelFadingIn (panelAnimator, extraControlsPanel);
    }
    else
    {
        fadePanelOut (panelAnimator, extraControlsPanel);
    }

    restackOverlays();
}

void KorvaAudioProcessorEditor::toggleTuningPanel()
{
    if (isClosing)
        return;

    tuningPanelOpen = ! tuningPanelOpen;
    tuningPanel.setVisible (tuningPanelOpen);

    if (tuningPanelOpen)
    {
        tuningPanel.showProcessorValues();
        tuningPanel.toFront (false);
    }

    restackOverlays();
}

//==============================================================================
void KorvaAudioProcessorEditor::showStateContextMenuForSlot (korva::state::SlotId slot, BarButton& anchor)
{
    if (isClosing)
        return;

    // A second right-click replaces the open menu; the browser closes too. The open menu
    // is closed even while not on screen, so that no box is left behind unreferenced.
    dismissStateContextMenu();
    dismissPresetCallouts();

    korva::presets::StateMenuSetup setup (*this, processorRef, slot, anchor);
    setup.calloutLookAndFeel = calloutLookAndFeel.get();
    setup.boxListener = this;
    setup.animator = &panelAnimator;
    setup.readSlotCache = [this] (korva::state::SlotId id)
    {
        const auto slots = processorRef.getSlotsView();
        korva::presets::SlotCacheView view;
        view.presetId = slots.presetId (id);
        view.dirty = slots.isEdited (id);
        view.hasBaseline = slots.hasBaseline (id);
        view.values = slots.baseline (id);
        return view;
    };
    setup.selectStateSlot = [this] (korva::state::SlotId s)
    { selectStateSlot (s); };
    setup.moveSlotHighlight = [this] (korva::state::SlotId s)
    { moveSlotHighlight (korva::state::indexOf (s)); };
    setup.flashHighlightFrame = [this] (korva::state::SlotId s, float strength)
    { flashHighlightFrame (s == korva::state::SlotId::B ? header.slotBButton : header.slotAButton, strength); };
    setup.closeMenu = [this]
    { dismissStateContextMenu(); };

    stateMenuHolder = &korva::presets::showStateMenu (setup);
    restackOverlays();

    if (dialogStack.openDialogCount > 0 && dialogStack.topDialogHost != nullptr)
        dialogStack.topDialogHost->toFront (true);
}
