#pragma once

#include "ui/dialogs/EmbeddedDialogHost.h"
#include "ui/dialogs/ModalMessageLabel.h"
#include "ui/toolkit/BarButton.h"

#include <functional>

namespace ZovDialog
{

/*  The bodies of the editor's dialogs. Both share one look: the maker label and the
    title in a top row, a centred message under it, a row of 128 x 32 buttons near the
    bottom. The buttons' clicks are wired to the dialog's close function by the code
    that opens the dialog.
*/

/** A text field whose Return can be taken over by its owner. */
class ZovDialogTextEditor : public juce::TextEditor
{
public:
    std::function<void()> onReturnPressed;

protected:
    void returnPressed() override;
};

/** A question or notice with one or two buttons; its height follows the message. */
class ConfirmContent : public ZovModalContent
{
public:
    ConfirmContent (const juce::String& title, const juce::String& message,
                    const juce::String& confirmText, const juce::String& cancelText);

    juce::Label headerLabel;
    juce::Label titleLabel;
    zovrin::ui::ModalMessageLabel messageLabel;
    BarButton confirmButton;
    BarButton cancelButton;

    static constexpr int width = 480;

    /** The dialog's height for a message that needs this many px: 180 up to 67 px,
        then the message plus 112 up to 360; a longer message scrolls. */
    static int heightForMessageHeight (int messageHeight);

    void resized() override;
    void tick (juce::uint32) override {}
};

/** A question with a text field, a confirm and a CANCEL button. */
class TextInputContent : public ZovModalContent
{
public:
    TextInputContent (const juce::String& title, const juce::String& message, const juce::String& initialText);

    std::function<void()> onSubmit; // Return in the text field
    juce::Label headerLabel;
    juce::Label titleLabel;
    zovrin::ui::ModalMessageLabel messageLabel;
    ZovDialogTextEditor textEditor;
    BarButton confirmButton;
    BarButton cancelButton;

    void tick (juce::uint32) override {}
    bool handleReturnKey() override { return true; }
};

/** The body of the preset name dialog. */
class PresetNameContent : public TextInputContent
{
public:
    using TextInputContent::TextInputContent;

    void resized() override;
};

/** The maker label's text, shown before every dialog title. */
inline const char* const dialogHeaderText = "zovrin  |";

} // namespace ZovDialog
