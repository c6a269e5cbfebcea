/*
 * Keeps the editor's picture in step with the processor. A timer that runs while the editor shows
 * advances the animations, compares each parameter with the value last shown and redraws only what
 * changed; meters and the bus layout follow at a slower, throttled pace. Change messages set a
 * flag that is consumed asynchronously, and a flag raised while hidden waits until the editor
 * shows again. The slot shown as active lives in the header buttons themselves, so those must be
 * switched before the preset label is read for that slot. The rest sets button texts and colours
 * and flashes a highlight over a component.
 */
#include "editor/PluginEditor.h"

namespace
{
// Smallest gap in milliseconds between two throttled ticks. The timer may fire more often; such
// calls still animate and sync the parameters.
constexpr juce::uint32 throttleMs = 16;

// Header colours.
const juce::Colour activeFill { 0xffe6e7e8 };
const juce::Colour inactiveFill { 0xff2d2d2d };
const juce::Colour darkText { 0xff2d2d2d };
const juce::Colour whiteText { 0xffffffff };

void setTextIfDifferent (juce::Button& button, const juce::String& text)
{
    if (button.getButtonText() != text)
        button.setButtonText (text);
}

void setCustomColours (BarButton& button, std::pair<juce::Colour, juce::Colour> colours)
{
    button.customFillColour = colours.first;
    button.repaint();
    button.customTextColour = colours.second;
    button.repaint();
    button.useCustomColours = true;
    button.repaint();
}

// Only the first bus counts. A layout without buses gives 0, which the channel mode button treats
// like any other width that is not stereo.
int mainChannelCount (const juce::Array<juce::AudioChannelSet>& buses)
{
    return buses.isEmpty() ? 0 : buses.getReference (0).size();
}
} // namespace

//==============================================================================
// Showing and hiding.

void KorvaAudioProcessorEditor::visibilityChanged()
{
    if (isClosing)
        return;

    // Showing needs every parent to be visible too, so the editor's own visible flag would not be
    // enough here.
    if (! isShowing())
    {
        stopTimer();
        timerAligner.stop();
        // Nothing ticks the fades while hidden: a closing menu closes now, not when shown.
        panelAnimator.finishAll();
        return;
    }

    updateChannelModeButton();
    startTimer (timerIntervalMs);
    timerAligner.start();
    // Stamped just before the direct timerCallback call, so that first call animates and syncs at
    // once but normally skips the throttled part: with a stamp of 1000 and a clock still at 1000,
    // the gap of 0 is below 16. Meters and bus widths then follow on a later tick.
    lastThrottledTickMs = panelClock();
    timerCallback();

    // A change message that arrived while hidden, or a slot switch the host made
    // meanwhile, shows now rather than at the next change message.
    followActiveSlot();
    if (processorChangePending.load())
        triggerAsyncUpdate();
}

// Being added to or taken out of a window changes isShowing without touching the editor's own
// visible flag. When the editor already shows, the start-up steps simply run again.
void KorvaAudioProcessorEditor::parentHierarchyChanged() { visibilityChanged(); }

//==============================================================================
// Change messages.

void KorvaAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (isClosing || source != &processorRef)
        return;

    // The flag is set before the update is triggered, since handleAsyncUpdate returns without
    // doing anything when it finds the flag clear.
    processorChangePending.store (true);
    triggerAsyncUpdate();
}

void KorvaAudioProcessorEditor::handleAsyncUpdate()
{
    // Returning before the flag is cleared keeps a change that arrives while hidden;
    // visibilityChanged finds it and triggers the update again.
    if (isClosing || ! isShowing())
        return;

    // Taking and clearing the flag in one step comes before the state is read, so a change
    // reported during the refresh sets it again and gets an update of its own.
    if (! processorChangePending.exchange (false))
        return;

    // The host may have restored a state with the other slot active.
    followActiveSlot();

    updatePresetLabel();
    repaint();
}

void KorvaAudioProcessorEditor::followActiveSlot()
{
    const auto active = processorRef.getSlotsView().activeSlot();

    if (active == shownSlot())
        return;

    // The buttons go first, because updatePresetLabel asks shownSlot, which reads slot B's
    // showAsOn. In the other order the label would still name the old slot's preset.
    showActiveSlot (active);
    updatePresetLabel();
}

// Both buttons are set from the one slot, so exactly one of them ends up on. Only a button whose
// state changes is repainted.
void KorvaAudioProcessorEditor::showActiveSlot (korva::state::SlotId slot)
{
    using korva::state::SlotId;

    for (auto [button, on] : { std::pair { &header.slotAButton, slot == SlotId::A }, std::pair { &header.slotBButton, slot == SlotId::B } })
    {
        if (button->showAsOn != on)
        {
            button->showAsOn = on;
            button->repaint();
        }
    }
}

//==============================================================================
// Timer.

void KorvaAudioProcessorEditor::restartTimersTogether()
{
    // Starting a JUCE timer that already runs restarts its countdown, so the processor's timers
    // and the editor's count from nearly the same moment. While the editor's timer is stopped, as
    // it is when hidden, nothing is restarted.
    if (isClosing || ! isTimerRunning())
        return;

    processorRef.restartTimers();
    startTimer (timerIntervalMs);
}

void KorvaAudioProcessorEditor::timerCallback()
{
    if (isClosing)
        return;

    timerAligner.noteTick();

    const auto now = panelClock();

    tickAnimations (now);
    syncUiFromParameters();

    // The subtraction is unsigned, so it stays right when the millisecond counter wraps: from
    // 4294967290 to 10 it gives 16, and the tick runs.
    if (now - lastThrottledTickMs < throttleMs)
        return;

    lastThrottledTickMs = now;
    throttledTick (now);
}

void KorvaAudioProcessorEditor::tickAnimations (juce::uint32 now)
{
    // All parts advance by the single time read in timerCallback, except the panel animator, which
    // is ticked without one.
    panelAnimator.tick();
    header.panelToggleHitbox.tick (now);

    for (auto* overlay : { &bypassOverlay, &presetFlashOverlay, &highlightOverlay })
        overlay->tick (now);

    faders.tick (now);
    extraControlsPanel.tick (now);
}

void KorvaAudioProcessorEditor::throttledTick (juce::uint32)
{
    metersActive = processorRef.isTransportPlaying();

    const auto layout = processorRef.getBusesLayout();
    const auto inputs = mainChannelCount (layout.inputBuses);
    const auto outputs = mainChannelCount (layout.outputBuses);

    // The channel mode button depends on the bus widths as well as on its parameter, and a layout
    // change need not alter the parameter, so syncUiFromParameters would not notice it.
    if (inputs != lastInputChannels || outputs != lastOutputChannels)
    {
        lastInputChannels = inputs;
        lastOutputChannels = outputs;
        updateChannelModeButton();
    }

    faders.tickMeters();
}

//==============================================================================
// Sync from parameters.

bool KorvaAudioProcessorEditor::isReadingOn (const juce::RangedAudioParameter* parameter) const
{
    // A missing parameter reads as off, and so does a value of exactly 0.5.
    return parameter != nullptr && parameter->getValue() > 0.5f;
}

int KorvaAudioProcessorEditor::readLimiterIndex() const
{
    float index = 0.0f;

    if (limiterChoice != nullptr)
        index = (float) limiterChoice->getIndex();
    else if (limiterParameter != nullptr)
        index = limiterParameter->getNormalisableRange().convertFrom0to1 (limiterParameter->getValue());

    // The clamp keeps the index inside the three texts of updateLimiterButton whatever range the
    // parameter has. With a linear range of 0 to 2, a normalised 0.5 converts to 1 and shows SAFE.
    return juce::jlimit (0, 2, juce::roundToInt (index));
}

void KorvaAudioProcessorEditor::syncUiFromParameters()
{
    if (isClosing)
        return;

    const bool bypassOn = isReadingOn (bypassParameter);
    // The last value is recorded inside syncBypass, unlike the other parameters, which are
    // recorded here before their buttons are updated.
    if (bypassOn != lastBypassOn)
        syncBypass (bypassOn);

    const bool filterPost = isReadingOn (filterParameter);
    const bool polarityInverted = isReadingOn (polarityParameter);
    if (filterPost != lastFilterPost || polarityInverted != lastPolarityInverted)
    {
        lastFilterPost = filterPost;
        lastPolarityInverted = polarityInverted;
        updateFilterAndPhaseButtons();
    }

    const int limiterIndex = readLimiterIndex();
    if (limiterIndex != lastLimiterIndex)
    {
        lastLimiterIndex = limiterIndex;
        updateLimiterButton();
    }

    const bool dualMono = isReadingOn (channelModeParameter);
    if (dualMono != lastDualMono)
    {
        lastDualMono = dualMono;
        updateChannelModeButton();
    }

    // The edited flag may change without a change message reaching the editor (a host
    // automating a knob): the label follows it here, when the mark it shows is out of date.
    if (processorRef.getSlotsView().isEdited (shownSlot()) != header.presetDisplay.getButtonText().endsWith (" * "))
        updatePresetLabel();
}

void KorvaAudioProcessorEditor::syncBypass (bool bypassOn)
{
    lastBypassOn = bypassOn;
    pedal.ledDisplay.setVisible (! bypassOn);

    // The shown state is tracked apart from the parameter's last value, so the LED display always
    // follows the parameter while the overlay fade starts only when the overlay has to change.
    if (bypassOn == bypassOverlayShown)
        return;

    bypassOverlayShown = bypassOn;
    const auto now = panelClock();
    auto& o = bypassOverlay;

    if (bypassOn)
        o.start (EphemeralOverlay::hold, DialogStack::bypassFadeInMs, 1, DialogStack::bypassPeakAlpha, 1, now);
    else if (o.isVisible() || o.getAlpha() > 0.001f)
        o.fadeOutAndHideNow (250, now);

    restackOverlays();
}

//==============================================================================
// Header controls.

std::pair<juce::Colour, juce::Colour> KorvaAudioProcessorEditor::headerToggleColours (bool active, bool dark)
{
    return { active ? activeFill : inactiveFill, dark ? darkText : whiteText };
}

void KorvaAudioProcessorEditor::updateFilterAndPhaseButtons()
{
    const bool filterPost = isReadingOn (filterParameter);
    const bool polarityInverted = isReadingOn (polarityParameter);

    setTextIfDifferent (extraControlsPanel.filterPlacementButton, filterPost ? "FILTERS: POST" : "FILTERS: PRE");
    setCustomColours (extraControlsPanel.filterPlacementButton, headerToggleColours (filterPost, false));

    setTextIfDifferent (extraControlsPanel.polarityButton, polarityInverted ? "PH 180" : "PH 0");
    setCustomColours (extraControlsPanel.polarityButton, headerToggleColours (polarityInverted, false));
}

void KorvaAudioProcessorEditor::updateLimiterButton()
{
    static const char* const texts[] = { "OFF", "SAFE", "AGGRO" };
    const int index = readLimiterIndex();

    setTextIfDifferent (extraControlsPanel.limiterModeButton, texts[index]);
    // Index 0 gives the inactive fill with white text, 1 the active fill with white text, and 2
    // the active fill with dark text.
    setCustomColours (extraControlsPanel.limiterModeButton, headerToggleColours (index == 1 || index == 2, index == 2));
}

void KorvaAudioProcessorEditor::updateChannelModeButton()
{
    const auto layout = processorRef.getBusesLayout();
    // The choice between stereo and dual mono is offered only when both main buses have two
    // channels; a mono input into a stereo output, 1 and 2, takes the MONO branch.
    const bool usable = mainChannelCount (layout.inputBuses) == 2 && mainChannelCount (layout.outputBuses) == 2;

    // Without a parameter the button's own toggle state is the only record of the mode, so it is
    // read back and kept.
    const bool dualMono = channelModeParameter != nullptr ? isReadingOn (channelModeParameter)
                                                          : extraControlsPanel.channelModeButton.getToggleState();
    // No notification is sent, because this mirrors the mode and must not act like a click by the
    // user.
    extraControlsPanel.channelModeButton.setToggleState (dualMono, juce::dontSendNotification);

    auto& b = extraControlsPanel.channelModeButton;
    b.hoverRing = false;

    if (usable)
    {
        b.setInterceptsMouseClicks (true, true);
        b.setClickingTogglesState (true);
        b.contrastText = true;
        setTextIfDifferent (b, dualMono ? "DUAL MONO" : "STEREO");
        b.customFillColour = dualMono ? activeFill : inactiveFill;
        b.customTextColour = dualMono ? juce::Colour (0xff000000) : whiteText;
    }
    else
    {
        b.setClickingTogglesState (false);
        b.setInterceptsMouseClicks (false, false);
        // The button stops taking the mouse here, so a hover animation in progress is ended and
        // zeroed; otherwise the greyed button could stay lit.
        b.stopTimer();
        b.hoverAnimating = false;
        b.hoverAmount = b.hoverFrom = b.hoverTo = 0.0f;
        b.contrastText = false;
        setTextIfDifferent (b, "MONO");
        b.customFillColour = juce::Colour (0x8c2d2d2d);
        b.customTextColour = juce::Colour (0xff8e8e8e);
    }

    b.useCustomColours = true;
    b.repaint();
}

// The category ends at the first slash and the name starts after the last, so "Factory/Bass/Deep"
// gives "Factory" and "Deep". No slash, a leading slash or an empty name gives false. The outputs
// may already be written then, as with "A/B/", so they count only when the result is true.
bool KorvaAudioProcessorEditor::splitPresetId (const juce::String& id, juce::String& category, juce::String& name)
{
    const int firstSlash = id.indexOfChar ('/');

    if (firstSlash <= 0 || firstSlash == id.length() - 1)
        return false;

    category = id.substring (0, firstSlash);
    name = id.substring (id.lastIndexOfChar ('/') + 1);
    return category.isNotEmpty() && name.isNotEmpty();
}

void KorvaAudioProcessorEditor::updatePresetLabel()
{
    const auto slots = processorRef.getSlotsView();
    const auto slot = shownSlot();

    auto id = slots.presetId (slot).trim();
    if (id.isEmpty())
        id = "Factory/Default";

    juce::String category, name;
    // An id that does not split is shown whole.
    auto shown = splitPresetId (id, category, name) ? name : id;
    if (shown.isEmpty())
        shown = "Default";

    if (slots.isEdited (slot))
        shown << " *";

    // The padding matters beyond looks: an edited "Deep" becomes " Deep * ", and
    // syncUiFromParameters looks for that " * " ending to tell whether the mark is out of date.
    // Change both together.
    setTextIfDifferent (header.presetDisplay, " " + shown + " ");
}

//==============================================================================
// Highlight flash.

void KorvaAudioProcessorEditor::targetHighlightAt (juce::Component& target)
{
    // The overlay has to share the target's parent, because the bounds copied below are relative
    // to that parent. A target without one falls back to the editor.
    auto* parent = target.getParentComponent() != nullptr ? target.getParentComponent() : static_cast<juce::Component*> (this);
    auto& o = highlightOverlay;

    o.fillColour = juce::Colour (0xffffffff);
    o.repaint();

    // A bar button lends the overlay its own corner shape, so the flash covers just the button's
    // outline.
    if (auto* button = dynamic_cast<BarButton*> (&target))
    {
        o.cornerRadius = button->cornerRadius;
        o.roundedCorners = { button->roundTopLeft, button->roundTopRight, button->roundBottomRight, button->roundBottomLeft };
    }
    else
    {
        o.cornerRadius = 12.0f;
        o.roundedCorners = {};
    }
    o.repaint();

    // The single overlay moves from parent to parent as targets change; it is left in place when
    // the parent is already right.
    if (o.getParentComponent() != parent)
    {
        if (auto* oldParent = o.getParentComponent())
            oldParent->removeChildComponent (&o);
        o.setVisible (true);
        parent->addAndMakeVisible (o);
    }

    o.setBounds (target.getBounds());
    o.toFront (false);
}

void KorvaAudioProcessorEditor::flashHighlightFrame (juce::Component& target, float strength)
{
    targetHighlightAt (target);
    startHighlightPulses (juce::jlimit (0.0f, 1.0f, strength), 1);
}

void KorvaAudioProcessorEditor::startHighlightPulses (float peakAlpha, int pulses)
{
    // The start is stamped with panelClock, the clock timerCallback reads before it ticks this
    // overlay, so the pulse's progress is measured on one time base.
    highlightOverlay.start (EphemeralOverlay::pulse, 60, 260, peakAlpha, pulses, panelClock());
    highlightOverlay.toFront (false);

    // The highlight never covers an open dialog.
    if (dialogStack.openDialogCount > 0 && dialogStack.topDialogHost != nullptr)
        dialogStack.topDialogHost->toFront (true);
}

void KorvaAudioProcessorEditor::moveSlotHighlight (int slot)
{
    // -1 (a failed copy) names the slot that is not active.
    if ((unsigned int) slot > 1)
        slot = processorRef.isSlotAActive() ? 1 : 0;

    targetHighlightAt (slot == 0 ? header.slotAButton : header.slotBButton);
    startHighlightPulses (0.4f, 2);
}

//==============================================================================
// Call-out visibility.

void KorvaAudioProcessorEditor::componentVisibilityChanged (juce::Component& component)
{
    // Of the components reported here, only call-out boxes can affect the menu hover locks.
    if (isClosing || dynamic_cast<juce::CallOutBox*> (&component) == nullptr)
        return;

    // The check runs a moment later, from the message loop, when the visibility change is over;
    // clearMenuHoverLocks then keeps the locks if the preset browser still shows. The safe pointer
    // turns null if the editor is deleted in between.
    juce::Component::SafePointer<KorvaAudioProcessorEditor> self (this);
    juce::Timer::callAfterDelay (1, [self]
                                 {
        if (self != nullptr && ! self->isClosing)
            self->clearMenuHoverLocks(); });
}
