/*
 * Opens, fades, closes and places the call-out boxes used as menus. A box is built around its
 * content, made modal and faded in; it ends through closeCalloutNow() or fadeOutCallout(), which
 * both detach the listener and the look-and-feel before dismiss(). Dismissal only ends the modal
 * state, and the deletion follows on a later message, so nothing the box still points to may be
 * needed after that step.
 */
#include "editor/presets/MenuCallOutBox.h"

namespace korva::presets
{

MenuCallOutBox::MenuCallOutBox (std::unique_ptr<juce::Component> contentToOwn, juce::Rectangle<int> areaToPointTo,
                                juce::Component& parent)
    : detail::OwnedCalloutContent { std::move (contentToOwn) },
      juce::CallOutBox (*ownedContent, areaToPointTo, &parent)
{
}

void MenuCallOutBox::enterModalMenuState()
{
    setVisible (true);
    enterModalState (true, nullptr, true);
}

void fadeInCallout (juce::CallOutBox& box, zovrin::ui::ClockedAnimator* animator, int fadeMs)
{
    if (animator == nullptr)
    {
        box.setAlpha (1.0f);
        return;
    }

    box.setAlpha (0.0f);
    animator->animateComponent (&box, box.getBounds(), 1.0f, fadeMs, false, 1.0, 1.0);
}

void closeCalloutNow (juce::Component* box, juce::ComponentListener* listener, zovrin::ui::ClockedAnimator* animator)
{
    if (box == nullptr)
        return;

    // The animation is stopped while the listener is still attached, so the jump to its end can
    // still be reported.
    if (animator != nullptr)
        animator->cancelAnimation (box, true);

    if (listener != nullptr)
        box->removeComponentListener (listener);

    // The box outlives this call, and the look-and-feel might not, so the pointer is dropped
    // before the dismissal.
    box->setLookAndFeel (nullptr);

    if (auto* callout = dynamic_cast<juce::CallOutBox*> (box))
        callout->dismiss();
}

void closeHangingCallouts (juce::Component& owner, juce::ComponentListener* listener)
{
    // Counts down because removing a child moves the later ones forward; counting up would skip
    // the neighbour of a removed box.
    for (int i = owner.getNumChildComponents(); --i >= 0;)
    {
        if (auto* box = dynamic_cast<juce::CallOutBox*> (owner.getChildComponent (i)))
        {
            closeCalloutNow (box, listener);
            owner.removeChildComponent (box);
        }
    }
}

void fadeOutCallout (juce::CallOutBox& box, juce::ComponentListener* listener, bool immediately,
                     zovrin::ui::ClockedAnimator& animator, int fadeMs)
{
    // Stopping without moving to the end keeps the present alpha, so a half-finished fade-in turns
    // into a fade-out without a jump.
    animator.cancelAnimation (&box, false);

    if (listener != nullptr)
        box.removeComponentListener (listener);

    // The fading menu must not take a click meant for what lies below it.
    box.setInterceptsMouseClicks (false, false);

    if (immediately)
    {
        box.setLookAndFeel (nullptr);
        box.dismiss();
        return;
    }

    animator.fadeOut (&box, fadeMs);

    // The box can be closed by another route and deleted during the fade, hence the safe pointer.
    animator.callAfterDelay (fadeMs, [weakBox = juce::Component::SafePointer<juce::CallOutBox> (&box)]
                             {
        if (auto* b = weakBox.getComponent())
        {
            b->setLookAndFeel (nullptr);
            b->dismiss();
        } });
}

juce::Point<int> pointInParentOf (const juce::Component& target, const juce::Component& from, juce::Point<int> point)
{
    const auto onScreen = from.localPointToGlobal (point);

    if (auto* parent = target.getParentComponent())
        return parent->getLocalPoint (nullptr, onScreen);

    // Without a parent, a component's position is itself in screen coordinates.
    return onScreen;
}

} // namespace korva::presets
