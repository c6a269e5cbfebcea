#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>
#include <vector>

/*  Registrations that undo themselves. A part holds one beside the thing it registers,
    declared after it, so the registration goes first when the part goes and nothing is
    left pointing at a listener, key handler or look-and-feel that no longer exists.

    A registration that hands events to the editor (its buttons' clicks) is made only once
    the editor is whole, at the end of its constructor: the members are built in
    declaration order, and a click sent while they are (an attachment sends its first
    value at once) would reach members that do not exist yet.

    Undoing touches the component tree only where the tree may be touched: on the message
    thread, or on a thread that holds the message-manager lock (the editor's destructor
    takes it when a host destroys the editor elsewhere). Without a message manager the
    tree is going away as a whole and is left alone. */
namespace korva::editor
{
/** True where components may be touched now. */
inline bool mayTouchComponents() { return juce::MessageManager::existsAndIsLockedByCurrentThread(); }

/** True on the message thread itself (not merely holding its lock). */
inline bool isMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

/** A button's listener, for as long as this lives. */
class ScopedButtonListener
{
public:
    ScopedButtonListener (juce::Button& b, juce::Button::Listener& l) : button (b), listener (l)
    {
        button.addListener (&listener);
    }
    ~ScopedButtonListener() { button.removeListener (&listener); }

private:
    juce::Button& button;
    juce::Button::Listener& listener;

    JUCE_DECLARE_NON_COPYABLE (ScopedButtonListener)
};

/** As many registrations of one kind as a part's table gives (one per button row, say),
    each undone when this goes. Nothing is sized by hand beside the table that fills it. */
template <typename Registration>
class RegistrationList
{
public:
    RegistrationList() = default;

    /** Makes one more registration from the arguments it takes. */
    template <typename... Arguments>
    Registration& add (Arguments&&... arguments)
    {
        return *registrations.emplace_back (std::make_unique<Registration> (std::forward<Arguments> (arguments)...));
    }

    bool isEmpty() const noexcept { return registrations.empty(); }
    std::size_t size() const noexcept { return registrations.size(); }

private:
    std::vector<std::unique_ptr<Registration>> registrations;

    JUCE_DECLARE_NON_COPYABLE (RegistrationList)
};

/** The listeners on a part's buttons. */
using ButtonListeners = RegistrationList<ScopedButtonListener>;

/** A component's look-and-feel, for as long as this lives. */
class ScopedLookAndFeel
{
public:
    ScopedLookAndFeel (juce::Component& c, juce::LookAndFeel& lookAndFeel) : component (c)
    {
        component.setLookAndFeel (&lookAndFeel);
    }
    ~ScopedLookAndFeel()
    {
        if (mayTouchComponents())
            component.setLookAndFeel (nullptr);
    }

private:
    juce::Component& component;

    JUCE_DECLARE_NON_COPYABLE (ScopedLookAndFeel)
};

/** A change broadcaster's listener, for as long as this lives. */
class ScopedChangeListener
{
public:
    ScopedChangeListener (juce::ChangeBroadcaster& b, juce::ChangeListener& l) : broadcaster (b), listener (l)
    {
        broadcaster.addChangeListener (&listener);
    }
    ~ScopedChangeListener() { broadcaster.removeChangeListener (&listener); }

private:
    juce::ChangeBroadcaster& broadcaster;
    juce::ChangeListener& listener;

    JUCE_DECLARE_NON_COPYABLE (ScopedChangeListener)
};

/** A component's key listener, owned here, for as long as this lives. */
class ScopedKeyListener
{
public:
    ScopedKeyListener (juce::Component& c, std::unique_ptr<juce::KeyListener> l) : component (c), listener (std::move (l))
    {
        component.addKeyListener (listener.get());
    }
    ~ScopedKeyListener()
    {
        if (mayTouchComponents())
            component.removeKeyListener (listener.get());
    }

    juce::KeyListener& get() const noexcept { return *listener; }
    juce::KeyListener* operator->() const noexcept { return listener.get(); }

private:
    juce::Component& component;
    std::unique_ptr<juce::KeyListener> listener;

    JUCE_DECLARE_NON_COPYABLE (ScopedKeyListener)
};

/** A listener to every mouse event on the desktop, registered while wanted. */
class ScopedGlobalMouseListener
{
public:
    explicit ScopedGlobalMouseListener (juce::MouseListener& l) : listener (l) {}
    ~ScopedGlobalMouseListener()
    {
        if (mayTouchComponents())
            remove();
    }

    void add()
    {
        if (! added)
            juce::Desktop::getInstance().addGlobalMouseListener (&listener);
        added = true;
    }

    void remove()
    {
        if (added)
            juce::Desktop::getInstance().removeGlobalMouseListener (&listener);
        added = false;
    }

    bool isAdded() const noexcept { return added; }

private:
    juce::MouseListener& listener;
    bool added = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedGlobalMouseListener)
};
} // namespace korva::editor
