#include "editor/PluginEditor.h"

#include "editor/presets/MenuCallOutBox.h"

namespace
{
/** The boxes may be touched here: on the message thread, or on a thread that holds the
    message-manager lock (the destructor run by a host thread takes it). Closing the boxes
    from the locked destructor matters: left open, they would keep calling the editor as
    their listener after it is gone. */
bool mayTouchComponents() { return juce::MessageManager::existsAndIsLockedByCurrentThread(); }

/** Whether a dismissal may run here and now. Elsewhere it is posted to the message thread
    (where it does nothing once the editor is gone), unless the editor is closing: its
    teardown closes the boxes itself. */
bool dismissHereOrPost (KorvaAudioProcessorEditor& editor, bool closing, void (KorvaAudioProcessorEditor::*dismiss)())
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return false;

    if (mayTouchComponents())
        return true;

    if (! closing)
    {
        juce::Component::SafePointer<KorvaAudioProcessorEditor> self (&editor);
        juce::MessageManager::callAsync ([self, dismiss]
                                         {
            if (auto* alive = self.getComponent())
                (alive->*dismiss)(); });
    }

    return false;
}
} // namespace

void KorvaAudioProcessorEditor::dismissPresetCallouts()
{
    if (! dismissHereOrPost (*this, isClosing, &KorvaAudioProcessorEditor::dismissPresetCallouts))
        return;

    korva::presets::closeCalloutNow (presetCalloutHolder.get(), this, &panelAnimator);
    presetCalloutHolder = nullptr;
    releaseMenuHoverLocks();
}

void KorvaAudioProcessorEditor::dismissStateContextMenu()
{
    if (! dismissHereOrPost (*this, isClosing, &KorvaAudioProcessorEditor::dismissStateContextMenu))
        return;

    // The holder only ever holds a call-out (the slot menu).
    auto* box = dynamic_cast<juce::CallOutBox*> (stateMenuHolder.get());
    stateMenuHolder = nullptr;

    // The menu fades out for 250 ms and takes no more clicks meanwhile; the box itself
    // is closed when the fade has run, or at once while the editor closes.
    if (box != nullptr)
        korva::presets::fadeOutCallout (*box, this, isClosing, panelAnimator);
}

void KorvaAudioProcessorEditor::clearMenuHoverLocks()
{
    if (auto* box = presetCalloutHolder.get(); box != nullptr && box->isShowing())
        return;

    releaseMenuHoverLocks();
}

void KorvaAudioProcessorEditor::releaseMenuHoverLocks()
{
    for (auto* button : header.presetButtons())
        button->getProperties().set ("menuHoverLock", false);

    if (isClosing)
        resetHeaderHoverNow();
    else
        recheckHeaderHover();
}

void KorvaAudioProcessorEditor::resetHeaderHoverNow()
{
    for (auto* button : header.presetButtons())
    {
        button->stopTimer();
        button->hoverAnimating = false;
        button->hoverAmount = button->hoverFrom = button->hoverTo = 0.0f;
        button->repaint();
    }
}

void KorvaAudioProcessorEditor::recheckHeaderHover()
{
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    // Halves to even, as the framework's roundToInt does.
    const juce::Point<int> point { juce::roundToInt (mouse.x), juce::roundToInt (mouse.y) };

    for (auto* button : header.presetButtons())
        if (! button->getScreenBounds().contains (point))
            button->setHoverTarget (0.0f);
}

void KorvaAudioProcessorEditor::componentBeingDeleted (juce::Component& component)
{
    if (isClosing)
        return;

    if (presetCalloutHolder.get() == &component)
        presetCalloutHolder = nullptr;

    if (stateMenuHolder.get() == &component)
        stateMenuHolder = nullptr;

    clearMenuHoverLocks();
}
