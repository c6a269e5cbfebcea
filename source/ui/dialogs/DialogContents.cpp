/*
 * Styles and lays out the bodies of the dialogs. The confirm body measures its message and derives
 * its own height from it, while the preset name body divides the height it is given around a text
 * field. Each constructor prepares its child components first and calls setSize() last, since a
 * size change runs resized() at once and the layout depends on the fonts, the texts and which
 * buttons are visible. Both layouts place the top row and the buttons from the same constants, so
 * a change there moves both.
 */
#include "ui/dialogs/DialogContents.h"

#include "ui/dialogs/TextMeasure.h"
#include "ui/toolkit/Typefaces.h"

namespace ZovDialog
{

namespace
{
const juce::Colour headingColour { 0xFFF2F0E9 };
const juce::Colour messageColour { 0xFFFFFFFF };
constexpr float labelFontHeight = 16.0f;
constexpr float buttonFontHeight = 16.0f;

constexpr int buttonWidth = 128;
constexpr int buttonHeight = 32;
constexpr int buttonGap = 20;
constexpr int buttonRowFromBottom = 54; // top of the buttons above the bottom edge
// Comes to 2 * 128 + 20 = 276 px, which leaves 102 px on either side in a 480 px wide dialog.
constexpr int twoButtonRowWidth = 2 * buttonWidth + buttonGap;
constexpr int sideMargin = 12;
constexpr int headerGap = 10; // after the maker label's glyphs

void styleHeading (juce::Label& label, const juce::String& text, const juce::Font& font)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, headingColour);
    label.setJustificationType (juce::Justification::centredLeft);
}

void styleMessage (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (makeMontserratFont (labelFontHeight));
    label.setColour (juce::Label::textColourId, messageColour);
    label.setJustificationType (juce::Justification::centred);
}

// Rests at FF2D2D2D with white text and warms to the accent under the mouse.
void styleButton (BarButton& button)
{
    button.filledStyle = true;
    button.accentHover = true;
    button.lightText = true;
    button.drawOutline = false;
}

// The top row: the maker label as wide as its glyphs (plus a gap), the title after it.
void layoutTopRow (juce::Label& header, juce::Label& title, int width, int rowHeight)
{
    const auto innerWidth = juce::jmax (0, width - 2 * sideMargin);
    const auto labelHeight = juce::jmax (0, rowHeight - 12);
    // The measuring font must be the one styleHeading() gives the maker label, otherwise the title
    // would start too early or too late. If the dialog is too narrow, the maker label takes the
    // whole inner width and the title is left with 0 px, not a negative width.
    const auto headerWidth = juce::jmin (innerWidth,
                                         zovrin::ui::measureTextWidth (dialogHeaderText, makeMontserratBoldFont (labelFontHeight)) + headerGap);

    header.setBounds (sideMargin, 6, headerWidth, labelHeight);
    title.setBounds (sideMargin + headerWidth, 6, innerWidth - headerWidth, labelHeight);
}
} // namespace

// Either the hook or the base class gets the key, not both: while onReturnPressed is set, the
// editor's listeners and its onReturnKey are not told about Return.
void ZovDialogTextEditor::returnPressed()
{
    if (onReturnPressed)
        onReturnPressed();
    else
        juce::TextEditor::returnPressed();
}

//==============================================================================
ConfirmContent::ConfirmContent (const juce::String& title, const juce::String& message,
                                const juce::String& confirmText, const juce::String& cancelText)
    : confirmButton ((confirmText.isEmpty() ? juce::String ("OK") : confirmText).toUpperCase(),
                     makeMontserratFont (buttonFontHeight)),
      cancelButton ((cancelText.isEmpty() ? juce::String ("CANCEL") : cancelText).toUpperCase(),
                    makeMontserratFont (buttonFontHeight))
{
    setOpaque (false);

    styleButton (confirmButton);
    styleButton (cancelButton);
    styleHeading (headerLabel, dialogHeaderText, makeMontserratBoldFont (labelFontHeight));
    styleHeading (titleLabel, title, makeMontserratFont (labelFontHeight));
    styleMessage (messageLabel, message);

    for (auto* child : std::initializer_list<juce::Component*> { &headerLabel, &titleLabel, &messageLabel, &confirmButton, &cancelButton })
        addAndMakeVisible (child);

    // Without a cancel text the dialog is a notice with one button.
    if (cancelText.isEmpty())
        cancelButton.setVisible (false);

    // Must stay last. The measurement needs the text and font set by styleMessage(), and the
    // resized() that setSize() triggers reads whether the cancel button is visible. 452 is the
    // width resized() gives the message label, 480 - 28, so the two have to change together.
    setSize (width, heightForMessageHeight (zovrin::ui::measureLabelTextHeight (messageLabel, 452)));
}

// The limits join without a jump: 68 px of message gives 68 + 112 = 180, the same as the minimum.
// A 100 px message gives 212, and anything from 248 px up gives 360.
int ConfirmContent::heightForMessageHeight (int messageHeight)
{
    constexpr int minimumHeight = 180;
    constexpr int tallestMessage = 248;
    constexpr int chrome = 112; // top row, gaps and the button row

    if (messageHeight < 68)
        return minimumHeight;

    return juce::jmin (messageHeight, tallestMessage) + chrome;
}

void ConfirmContent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto rowHeight = juce::jmin (h, 40);

    layoutTopRow (headerLabel, titleLabel, w, rowHeight);

    // Undoes the sum in heightForMessageHeight(): at full size the label is h - 100 - 12 high, so
    // a 212 px dialog gives its 100 px message exactly 100 px. The inner limits only matter when
    // the dialog is squeezed, where they keep the height from going negative.
    messageLabel.setBounds (14, rowHeight + 6, juce::jmax (0, w - 28),
                            juce::jmax (0, juce::jmin (juce::jmax (0, h - 100), h - rowHeight) - 12));

    const auto y = h - buttonRowFromBottom;

    if (cancelButton.isVisible())
    {
        // At 480 px the confirm button starts at 102 and the cancel button at 250, ending at 378.
        const auto x = (w - twoButtonRowWidth) / 2;
        confirmButton.setBounds (x, y, buttonWidth, buttonHeight);
        cancelButton.setBounds (x + buttonWidth + buttonGap, y, buttonWidth, buttonHeight);
    }
    else
    {
        confirmButton.setBounds ((w - buttonWidth) / 2, y, buttonWidth, buttonHeight);
    }
}

//==============================================================================
TextInputContent::TextInputContent (const juce::String& title, const juce::String& message, const juce::String& initialText)
    : confirmButton ("OK", makeMontserratFont (buttonFontHeight)),
      cancelButton ("CANCEL", makeMontserratFont (buttonFontHeight))
{
    setOpaque (false);

    styleHeading (headerLabel, dialogHeaderText, makeMontserratBoldFont (labelFontHeight));
    styleHeading (titleLabel, title, makeMontserratFont (labelFontHeight));
    styleMessage (messageLabel, message);
    addAndMakeVisible (headerLabel);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (messageLabel);

    addAndMakeVisible (textEditor);
    textEditor.setMultiLine (false, false);
    textEditor.setReturnKeyStartsNewLine (false);
    // TextEditor applies a font only to text added afterwards, so this has to come before
    // setText().
    textEditor.setFont (makeMontserratFont (labelFontHeight));
    textEditor.setJustification (juce::Justification::centred);
    textEditor.setText (initialText, true);
    textEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF2D2D2D));
    textEditor.setColour (juce::TextEditor::textColourId, juce::Colour (0xFFFFFFFF));
    textEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    textEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    textEditor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x42D368AC));
    textEditor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xFFFFFFFF));
    textEditor.setColour (juce::CaretComponent::caretColourId, juce::Colour (0xFFD368AC));
    textEditor.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0x80FFFFFF));
    textEditor.setColour (juce::ScrollBar::trackColourId, juce::Colour (0xFF383838));
    // onSubmit is looked up when the key arrives, not now, because the code that opens the dialog
    // assigns it after construction. Until then Return in the field does nothing.
    textEditor.onReturnPressed = [this]
    {
        if (onSubmit)
            onSubmit();
    };

    styleButton (confirmButton);
    styleButton (cancelButton);
    addAndMakeVisible (confirmButton);
    addAndMakeVisible (cancelButton);

    // During this constructor the object is not yet a PresetNameContent, so the derived resized()
    // does not run here. The children get their places only at a later size change or an explicit
    // resized() call.
    setSize (480, 384);
}

//==============================================================================
void PresetNameContent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto rowHeight = juce::jmin (h, 48);
    const auto innerWidth = juce::jmax (0, w - 2 * sideMargin);

    layoutTopRow (headerLabel, titleLabel, w, rowHeight);

    // w - 24 equals innerWidth, the width the label receives below, so the lines are measured as
    // wide as they will be given.
    const auto messageHeight = zovrin::ui::measureLabelTextHeight (messageLabel, w - 24);
    // The row includes 12 px of padding that is taken off again for the label. A 20 px message
    // gives a 36 px row and a 24 px label, a 30 px one gives 42 and 30, and from 36 px up the row
    // stays at 48 so that the field keeps its space.
    const auto messageRowHeight = messageHeight < 24 ? 36 : juce::jmin (messageHeight, 36) + 12;

    const auto buttonY = h - buttonRowFromBottom;
    const auto buttonX = (w - twoButtonRowWidth) / 2;

    // The message and the field sit centred in the space between the top row and the buttons.
    const auto fieldHeight = 32;
    // With a height of 192 the buttons start at 138, leaving 90 px under the 48 px top row. A 36
    // px message row and the 32 px field leave 22, so pad is 11 and the field runs from 95 to 127,
    // 11 px above the buttons. When the space is too small pad stops at 0.
    const auto pad = juce::jmax (0, (juce::jmax (0, buttonY - rowHeight) - messageRowHeight - fieldHeight) / 2);

    messageLabel.setBounds (sideMargin, rowHeight + pad + 6, innerWidth, juce::jmax (0, messageRowHeight - 12));
    textEditor.setBounds (24, rowHeight + messageRowHeight + pad, juce::jmax (0, w - 48), fieldHeight);
    confirmButton.setBounds (buttonX, buttonY, buttonWidth, buttonHeight);
    cancelButton.setBounds (buttonX + buttonWidth + buttonGap, buttonY, buttonWidth, buttonHeight);
}

} // namespace ZovDialog
