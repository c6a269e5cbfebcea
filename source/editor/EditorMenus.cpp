#include "editor/PluginEditor.h"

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
bool dismissHereOrPost (KorvaAudioProcessorEditor& editor, void (KorvaAudioProcessorEditor::*dismiss)())
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return false;

    if (mayTouchComponents())
        return true;

    if (! editor.isClosing)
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

std::array<BarButton*, 3> KorvaAudioProcessorEditor::headerPresetButtons()
{
    return { &previousPresetButton, &presetDisplay, &nextPresetButton };
}

void KorvaAudioProcessorEditor::dismissPresetCallouts()
{
    if (! dismissHereOrPost (*this, &KorvaAudioProcessorEditor::dismissPresetCallouts))
        return;

    if (auto* box = presetCalloutHolder.get())
    {
        juce::Desktop::getInstance().getAnimator().cancelAnimation (box, true);
        box->removeComponentListener (this);
        box->setLookAndFeel (nullptr);

        if (auto* callout = dynamic_cast<juce::CallOutBox*> (box))
            callout->dismiss();
    }

    presetCalloutHolder = nullptr;

    for (auto* button : headerPresetButtons())
        button->getProperties().set ("menuHoverLock", false);

    if (isClosing)
        resetHeaderHoverNow();
    else
        recheckHeaderHover();
}

void KorvaAudioProcessorEditor::dismissStateContextMenu()
{
    if (! dismissHereOrPost (*this, &KorvaAudioProcessorEditor::dismissStateContextMenu))
        return;

    auto* box = stateMenuHolder.get();
    stateMenuHolder = nullptr;

    if (box == nullptr)
        return;

    auto& animator = juce::Desktop::getInstance().getAnimator();
    animator.cancelAnimation (box, false);
    box->removeComponentListener (this);
    box->setInterceptsMouseClicks (false, false);

    const auto close = [] (juce::Component* c)
    {
        c->setLookAndFeel (nullptr); // does nothing when it has no look of its own
        if (auto* callout = dynamic_cast<juce::CallOutBox*> (c))
            callout->dismiss();
    };

    if (isClosing)
    {
        close (box);
        return;
    }

    // The menu fades out for 250 ms and takes no more clicks meanwhile; the box itself
    // is closed when the fade has run.
    animator.fadeOut (box, 250);

    juce::Component::SafePointer<juce::Component> weakBox (box);
    juce::Timer::callAfterDelay (250, [weakBox, close]
                                 {
        if (auto* c = weakBox.getComponent())
            close (c); });
}

void KorvaAudioProcessorEditor::clearMenuHoverLocks()
{
    if (auto* box = presetCalloutHolder.get(); box != nullptr && box->isShowing())
        return;

    for (auto* button : headerPresetButtons())
        button->getProperties().set ("menuHoverLock", false);

    if (isClosing)
        resetHeaderHoverNow();
    else
        recheckHeaderHover();
}

void KorvaAudioProcessorEditor::resetHeaderHoverNow()
{
    for (auto* button : headerPresetButtons())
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

    for (auto* button : headerPresetButtons())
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
