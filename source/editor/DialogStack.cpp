/*
 * Closing a dialog runs in stages: releaseDialogHost marks the host as closing, passes on its
 * backdrop and starts the fade; the fade's end calls destroyDialogHost, and removeAndDeleteHost
 * then erases the host and calls refreshDialogStack. That last call derives the count, the top
 * host, the focus and the bypass dimming from dialogHosts, so it has to follow a change of the
 * vector. closeAllAtOnce skips the fade and, without UI access, resets the count and the top
 * itself.
 */
#include "editor/DialogStack.h"

namespace
{
bool onMessageThread (const juce::MessageManager& messageManager)
{
    return messageManager.isThisTheMessageThread();
}

/** The newest other host under the same parent that stays open, or null. */
zovrin::ui::ModalTransitionHost* nextOpenHostBelow (const juce::Component& closingHost)
{
    auto* parent = closingHost.getParentComponent();

    if (parent == nullptr)
        return nullptr;

    // JUCE keeps the frontmost child last, so counting down goes from front to back. Hosts already
    // closing are skipped, as a backdrop handed to one would fade out with it.
    for (int i = parent->getNumChildComponents(); --i >= 0;)
    {
        auto* other = dynamic_cast<zovrin::ui::ModalTransitionHost*> (parent->getChildComponent (i));

        if (other != nullptr && other != &closingHost && ! other->closing)
            return other;
    }

    return nullptr;
}
} // namespace

DialogStack::DialogStack (juce::Component& editorToUse)
    : editor (editorToUse)
{
    // The weak references of posted calls may first be taken on another thread; making
    // the shared master here keeps that from racing.
    masterReference.getSharedPointer (this);
}

DialogStack::~DialogStack()
{
    if (! dialogHosts.empty())
        closeAllAtOnce (juce::MessageManager::getInstanceWithoutCreating() != nullptr);
}

void DialogStack::refreshDialogStack()
{
    // Read before the count is overwritten: only a step from open to none, such as 1 to 0, may
    // bring the bypass layer back, not a refresh from 0 to 0.
    const auto wasOpen = openDialogCount > 0;

    openDialogCount = (int) dialogHosts.size();
    topDialogHost = (openDialogCount > 0 && dialogHosts.back() != nullptr) ? dialogHosts.back().get()
                                                                           : nullptr;

    // The dialog's own veil would stack on the bypass dimming.
    if (openDialogCount > 0 && bypassOverlay != nullptr)
        bypassOverlay->setVisible (false);

    if (auto* top = topDialogHost.get())
    {
        top->setBounds (0, 0, editor.getWidth(), editor.getHeight());
        top->toFront (true);

        // JUCE expects a component to be on screen before it takes the keyboard focus.
        if (top->isShowing())
            top->grabKeyboardFocus();
    }

    if (wasOpen && openDialogCount == 0 && ! closingDown)
        showBypassDimAgain();
}

void DialogStack::releaseDialogHost (juce::Component* host)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr)
        return;

    // The posted call and the fade's callback both run later, when the stack or the host may be
    // gone; the weak references then read null and nothing happens.
    juce::WeakReference<DialogStack> self (this);
    juce::WeakReference<juce::Component> hostRef (host);

    if (! onMessageThread (*messageManager))
    {
        juce::MessageManager::callAsync ([self, hostRef]
                                         {
            if (self != nullptr && hostRef != nullptr)
                self->releaseDialogHost (hostRef.get()); });
        return;
    }

    auto* transitionHost = dynamic_cast<zovrin::ui::ModalTransitionHost*> (host);

    // A host of another type has no fade to run and goes at once. A null host also lands here and
    // is ignored by the search in removeAndDeleteHost.
    if (transitionHost == nullptr)
    {
        destroyDialogHost (host);
        return;
    }

    // A second close request while the host fades out changes nothing.
    if (transitionHost->closing)
        return;

    // Set before the backdrop search and the fade, so that a repeated request returns above.
    transitionHost->closing = true;
    transitionHost->onFadeOutFinished = [self, hostRef]
    {
        if (self != nullptr && hostRef != nullptr)
            self->destroyDialogHost (hostRef.get());
    };

    auto* layer = transitionHost->contentLayer.get();
    transitionHost->closeStartAlpha = layer != nullptr ? layer->getAlpha() : 0.0f;
    transitionHost->dimFrom = transitionHost->dim;

    // The dim behind a dialog that stays open must not fade with the one closing above.
    if (transitionHost->paintsBackdrop)
    {
        if (auto* below = nextOpenHostBelow (*transitionHost))
        {
            below->paintsBackdrop = true;
            // Both values take the closing host's present dim: at 0.5, the lower host starts at
            // 0.5 too, and only one of the two goes on painting the backdrop.
            below->dim = below->dimFrom = transitionHost->dim;
            below->repaint();
            transitionHost->paintsBackdrop = false;
        }
    }

    if (layer != nullptr)
        layer->setEnabled (false); // the closing dialog takes no more clicks

    transitionHost->startFade();
}

void DialogStack::destroyDialogHost (juce::Component* host)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr)
        return;

    if (! onMessageThread (*messageManager))
    {
        // A host handed over from another thread fades out before it goes.
        juce::WeakReference<DialogStack> self (this);
        juce::WeakReference<juce::Component> hostRef (host);

        juce::MessageManager::callAsync ([self, hostRef]
                                         {
            if (self != nullptr && hostRef != nullptr)
                self->releaseDialogHost (hostRef.get()); });
        return;
    }

    removeAndDeleteHost (host);
}

void DialogStack::removeAndDeleteHost (juce::Component* host)
{
    // The pointer is only compared here, so a null or already removed host matches no entry and is
    // left alone.
    const auto entry = std::find_if (dialogHosts.begin(), dialogHosts.end(),
                                     [host] (const auto& h)
                                     { return h.get() == host && host != nullptr; });

    if (entry == dialogHosts.end())
        return;

    host->setLookAndFeel (nullptr);
    editor.removeChildComponent (host);
    dialogHosts.erase (entry); // deletes the host; the others keep their order

    refreshDialogStack();
}

void DialogStack::keepTopDialogInFront()
{
    if (openDialogCount <= 0)
        return;

    if (auto* top = topDialogHost.get())
    {
        top->toFront (true);

        if (top->isShowing())
            top->grabKeyboardFocus();
    }
}

void DialogStack::closeAllAtOnce (bool withUiAccess)
{
    // Stays set, so that the refresh below does not fade the bypass layer in when the count falls
    // to 0.
    closingDown = true;

    if (withUiAccess)
    {
        for (auto& host : dialogHosts)
        {
            if (host == nullptr)
                continue;

            host->setLookAndFeel (nullptr);

            if (host->getParentComponent() == &editor)
                editor.removeChildComponent (host.get());
        }
    }

    // Popped one by one because clear() does not promise to destroy the newest host first.
    while (! dialogHosts.empty())
        dialogHosts.pop_back(); // newest first

    if (withUiAccess)
    {
        refreshDialogStack();
        return;
    }

    topDialogHost = nullptr;
    openDialogCount = 0;
}

void DialogStack::showBypassDimAgain()
{
    // Calling an empty std::function would throw, so isBypassOn is tested before it is called.
    if (bypassOverlay == nullptr || ! isBypassOn || ! isBypassOn())
        return;

    bypassOverlay->start (EphemeralOverlay::hold, bypassFadeInMs, 1, bypassPeakAlpha, 1, clock());

    if (restackOverlays)
        restackOverlays();
}
