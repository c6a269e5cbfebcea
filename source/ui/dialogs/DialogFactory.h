#pragma once

#include "ui/dialogs/EmbeddedDialogHost.h"

#include <atomic>
#include <functional>
#include <memory>

namespace ZovDialog
{

/*  Ends one dialog: delivers its result code to the code that opened it and asks the
    editor to close the host. Every copy shares one once-flag, so only the first call of
    any copy does anything, from whatever thread it comes. Off the message thread the
    work is posted there. It holds only weak references to the editor and the host: once
    either is gone it does nothing, and the result is never delivered.
*/
class DialogCloseFunction
{
public:
    using ResultCallback = std::function<void (ZovModalContent*, int)>;

    DialogCloseFunction (juce::Component* editor, juce::Component* host,
                         ZovModalContent* content, ResultCallback onResult);

    void operator() (int resultCode) const;

private:
    void deliverOnMessageThread (int resultCode) const;

    std::shared_ptr<std::atomic<bool>> called;
    juce::WeakReference<juce::Component> editor;
    juce::WeakReference<juce::Component> host;
    ZovModalContent* content = nullptr; // owned by the host
    ResultCallback onResult;
};

namespace Factory
{
using ShownCallback = std::function<void (ZovModalContent*, juce::Component* host, std::function<void (int)> close)>;
using ResultCallback = DialogCloseFunction::ResultCallback;

/** Opens the content over the editor, which must implement DialogStackOwner: the host
    fades the body in and darkens the editor. onShown is where the caller wires the
    content's buttons to the close function; onResult receives the result code once
    (never when the editor or the host goes first). Message thread only; otherwise, or
    with a null editor or content, nothing is shown and the content is deleted. */
void showOwnedModal (juce::Component* editor,
                     std::unique_ptr<ZovModalContent> content,
                     ShownCallback onShown,
                     ResultCallback onResult);

/** A question or notice with a confirm and a cancel button: onResult gets 1 for the
    confirm button or Return, 0 for the cancel button or Escape. An empty confirm text
    reads "OK"; an empty cancel text leaves only the confirm button. */
void showConfirm (juce::Component* editor,
                  const juce::String& title,
                  const juce::String& message,
                  const juce::String& confirmText,
                  const juce::String& cancelText,
                  std::function<void (int)> onResult);

/** Asks for a preset name, proposing initialText fully selected. onResult gets 1 for
    SAVE or Return in the field, 0 for CANCEL or Escape, with the text as typed. */
void showPresetNameDialog (juce::Component* editor,
                           const juce::String& title,
                           const juce::String& message,
                           const juce::String& initialText,
                           std::function<void (int, const juce::String&)> onResult);
} // namespace Factory

} // namespace ZovDialog
