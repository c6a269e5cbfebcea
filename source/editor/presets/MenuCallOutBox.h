#pragma once

#include "ui/toolkit/ClockedAnimator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace korva::presets
{

namespace detail
{
/** Holds the box's content; a base of the box so that the content exists before the
    call-out is built around it and goes only after the call-out is gone. */
struct OwnedCalloutContent
{
    std::unique_ptr<juce::Component> ownedContent;
};
} // namespace detail

/*  The call-out of the preset browser and the slot menu: a juce::CallOutBox made as a
    child of the editor, owning its content, modal and deleted once dismissed.

    Not launchAsynchronously: the box that makes checks every 200 ms whether the process
    is in the foreground and dismisses itself otherwise, and on Linux a plug-in window
    that never received X focus (always the case in some hosts) is never foreground, so
    the menu would vanish at once. This box closes by a click outside, Escape, or its
    owner's dismiss().
*/
class MenuCallOutBox : private detail::OwnedCalloutContent,
                       public juce::CallOutBox
{
public:
    MenuCallOutBox (std::unique_ptr<juce::Component> contentToOwn, juce::Rectangle<int> areaToPointTo,
                    juce::Component& parent);

    /** Takes keyboard focus and blocks the rest of the window; the box deletes itself
        (asynchronously) when its modal state ends. */
    void enterModalMenuState();

    juce::Component& getContent() const noexcept { return *ownedContent; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuCallOutBox)
};

/** Shows an opened call-out fading in from nothing over fadeMs on the animator (at once
    without one). Message thread. */
void fadeInCallout (juce::CallOutBox& box, zovrin::ui::ClockedAnimator* animator, int fadeMs = 250);

/** Closes a call-out at once: stops its animation on the animator, if given (moving it
    to its end), stops the listener's notifications, drops its look-and-feel and
    dismisses it. The box goes away on a later message. Does nothing for a null box.
    Message thread. */
void closeCalloutNow (juce::Component* box, juce::ComponentListener* listener,
                      zovrin::ui::ClockedAnimator* animator = nullptr);

/** Closes, at once, every call-out box still hanging from owner (open, fading out, or left
    open by a dismissal) and takes it out of owner. A dismissed box deletes itself on a
    later message, but not when its parent is deleted first: the framework then leaves it
    to the parent, which does not own it. So an owner that is going calls this, and the
    boxes delete themselves afterwards. Message thread. */
void closeHangingCallouts (juce::Component& owner, juce::ComponentListener* listener);

/** Closes a call-out with a fade on the animator: it stops taking clicks at once, fades
    out over fadeMs and is dismissed fadeMs after the request on the animator's clock (or
    at once when immediately is set, e.g. while the editor is closing). Message thread. */
void fadeOutCallout (juce::CallOutBox& box, juce::ComponentListener* listener, bool immediately,
                     zovrin::ui::ClockedAnimator& animator, int fadeMs = 250);

/** Converts a point of one component into the coordinates of another's parent, through
    the screen, so that transforms on either side (the interface scale) are honoured. */
juce::Point<int> pointInParentOf (const juce::Component& target, const juce::Component& from, juce::Point<int> point);

} // namespace korva::presets
