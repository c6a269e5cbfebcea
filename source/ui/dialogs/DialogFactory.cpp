/*
 * Opens dialogs over the editor and carries their results back. The confirm and preset name
 * functions build a content and pass it to showOwnedModal(), which wraps it in a host, hands the
 * host to the editor's dialog stack and then lets the caller wire the buttons. Buttons, keys and
 * the text field all end in copies of one DialogCloseFunction, which delivers the result on the
 * message thread before it asks the editor to release the host.
 */
#include "ui/dialogs/DialogFactory.h"

#include "ui/dialogs/DialogContents.h"
#include "ui/toolkit/Typefaces.h"

namespace ZovDialog
{

namespace
{
bool onMessageThread()
{
    // Asking must not create a MessageManager as a side effect; without one the answer is false.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->isThisTheMessageThread();
}

DialogStackOwner* asStackOwner (juce::Component* editor)
{
    // A null editor stays null through the cast, so callers can pass an expired weak reference and
    // need only one check.
    return dynamic_cast<DialogStackOwner*> (editor);
}

// When a dialog opens over another, the new one takes over the backdrop at the dim the
// old one had reached, so the veil does not flicker.
void takeOverBackdrop (juce::Component& editor, zovrin::ui::ModalTransitionHost& newHost)
{
    for (auto* child : editor.getChildren())
    {
        auto* other = dynamic_cast<zovrin::ui::ModalTransitionHost*> (child);

        if (other == nullptr || other == &newHost || ! other->paintsBackdrop)
            continue;

        // With an old dim of 0.4, say, the new host also starts at 0.4. If no other host paints a
        // backdrop, dimFrom keeps the value it already had.
        newHost.dimFrom = other->dim;
        other->paintsBackdrop = false;
        other->repaint();
    }

    newHost.dim = newHost.dimFrom;
}
} // namespace

//==============================================================================
DialogCloseFunction::DialogCloseFunction (juce::Component* editorToUse, juce::Component* hostToUse,
                                          ZovModalContent* contentToUse, ResultCallback onResultToUse)
    : called (std::make_shared<std::atomic<bool>> (false)),
      editor (editorToUse),
      host (hostToUse),
      content (contentToUse),
      onResult (std::move (onResultToUse))
{
}

void DialogCloseFunction::operator() (int resultCode) const
{
    // exchange() returns the old value, so of several simultaneous calls exactly one sees false
    // and goes on. The flag is spent before the checks below: a call that then gives up cannot be
    // repeated.
    if (called->exchange (true))
        return;

    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    // A copy does the work: the result callback may delete whatever holds this
    // function (a button, the host) while it runs.
    const auto self = *this;

    if (! onMessageThread())
    {
        juce::MessageManager::callAsync ([self, resultCode]
                                         { self.deliverOnMessageThread (resultCode); });
        return;
    }

    self.deliverOnMessageThread (resultCode);
}

void DialogCloseFunction::deliverOnMessageThread (int resultCode) const
{
    // Checked here and not only when called, because a posted call may run after the editor or the
    // host has been deleted.
    if (asStackOwner (editor.get()) == nullptr || host == nullptr)
        return;

    // content is a plain pointer into the host, so it may be used only after the host check above.
    // The result goes out before the release so that the callback can still read the content, such
    // as the typed name.
    if (onResult && content != nullptr)
        onResult (content, resultCode);

    // The result callback may have closed the editor or the dialog.
    if (auto* owner = asStackOwner (editor.get()); owner != nullptr && host != nullptr)
        owner->releaseDialogHost (host.get());
}

//==============================================================================
namespace Factory
{

// Follows a fixed order: the host is parented and sized, then owned by the stack, then faded in,
// and onShown comes last so that the caller finds the content laid out and can move the focus.
void showOwnedModal (juce::Component* editor,
                     std::unique_ptr<ZovModalContent> content,
                     ShownCallback onShown,
                     ResultCallback onResult)
{
    auto* owner = asStackOwner (editor);

    if (owner == nullptr || content == nullptr || ! onMessageThread())
        return;

    // Taken before the move below, which leaves the unique_ptr empty.
    auto* contentPtr = content.get();
    auto host = std::make_unique<EmbeddedDialogHost> (std::move (content));
    auto* hostPtr = host.get();
    // The qualified call picks the timer that takes an id and ends in the host's timerCallback
    // (int), which ticks the content.
    hostPtr->juce::MultiTimer::startTimer (EmbeddedDialogHost::tickTimerId, EmbeddedDialogHost::tickIntervalMs);

    const DialogCloseFunction close (editor, hostPtr, contentPtr, std::move (onResult));
    // The host's copy, used for keys, shares its once-flag with the buttons' copies, so Escape and
    // a click together still give one result. Since the function refers to the host weakly,
    // storing it there makes no ownership cycle.
    hostPtr->closeFunction = close;

    editor->addAndMakeVisible (*hostPtr);
    // Covers the whole editor; the size change runs the host's resized(), which centres the
    // content.
    hostPtr->setBounds (0, 0, editor->getWidth(), editor->getHeight());
    hostPtr->toFront (true);

    if (hostPtr->isShowing())
        hostPtr->grabKeyboardFocus();

    // Adding a child component does not transfer ownership in JUCE, so the stack must take the
    // host before this function's unique_ptr ends.
    owner->getDialogHosts().push_back (std::move (host));
    owner->refreshDialogStack();

    // Has to precede startFade(), so that the dim taken over is in place when the fade begins.
    takeOverBackdrop (*editor, *hostPtr);
    hostPtr->startFade();

    if (onShown)
        onShown (contentPtr, hostPtr, close);
}

void showConfirm (juce::Component* editor,
                  const juce::String& title,
                  const juce::String& message,
                  const juce::String& confirmText,
                  const juce::String& cancelText,
                  std::function<void (int)> onResult)
{
    auto content = std::make_unique<ConfirmContent> (title, message, confirmText, cancelText);

    showOwnedModal (
        editor, std::move (content),
        [] (ZovModalContent* shown, juce::Component* host, std::function<void (int)> close)
        {
            auto* confirm = dynamic_cast<ConfirmContent*> (shown);

            if (confirm == nullptr || host == nullptr)
                return;

            confirm->confirmButton.onClick = [close]
            { close (1); };
            confirm->cancelButton.onClick = [close]
            { close (0); };
            host->setLookAndFeel (&confirm->dialogLookAndFeel);
        },
        [onResult = std::move (onResult)] (ZovModalContent*, int resultCode)
        {
            // Calling an empty std::function throws, so a caller without interest in the result
            // may pass none and the dialog still closes.
            if (onResult)
                onResult (resultCode);
        });
}

void showPresetNameDialog (juce::Component* editor,
                           const juce::String& title,
                           const juce::String& message,
                           const juce::String& initialText,
                           std::function<void (int, const juce::String&)> onResult)
{
    auto content = std::make_unique<PresetNameContent> (title, message, initialText);
    // This size change is what first runs PresetNameContent's own layout; the base constructor
    // left the body at 480 x 384.
    content->setSize (480, 192);
    content->messageLabel.setFont (makeMontserratFont (15.0f));
    // A new font alone does not rebuild the label's text layout, and its bounds may stay the same
    // below, so the rebuild is asked for directly.
    content->messageLabel.resized();
    content->resized(); // the message row's height follows the smaller font
    content->confirmButton.setButtonText ("SAVE");

    showOwnedModal (
        editor, std::move (content),
        [] (ZovModalContent* shown, juce::Component* host, std::function<void (int)> close)
        {
            auto* nameContent = dynamic_cast<PresetNameContent*> (shown);

            if (nameContent == nullptr || host == nullptr)
                return;

            nameContent->confirmButton.onClick = [close]
            { close (1); };
            nameContent->cancelButton.onClick = [close]
            { close (0); };
            host->setLookAndFeel (&nameContent->dialogLookAndFeel);

            // Typing replaces the proposed name.
            auto& field = nameContent->textEditor;

            // Moves the focus from the host, which showOwnedModal() has just given it, to the
            // field.
            if (field.isShowing())
                field.grabKeyboardFocus();

            field.setCaretPosition (0);
            field.selectAll();
            nameContent->onSubmit = [close]
            { close (1); };
        },
        [onResult = std::move (onResult)] (ZovModalContent* shown, int resultCode)
        {
            if (! onResult)
                return;

            auto* nameContent = dynamic_cast<PresetNameContent*> (shown);
            // The text is passed on for code 0 as well, so the receiver has to look at the code
            // before using the name.
            onResult (resultCode, nameContent != nullptr ? nameContent->textEditor.getText() : juce::String());
        });
}

} // namespace Factory

} // namespace ZovDialog
