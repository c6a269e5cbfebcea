#include "DialogTestSupport.h"
#include "support/PrivateDisplay.h"

#include "ui/dialogs/DialogContents.h"
#include "ui/dialogs/TextMeasure.h"
#include "ui/toolkit/Typefaces.h"

using namespace korva::test;
using ZovDialog::ConfirmContent;
using ZovDialog::PresetNameContent;

namespace
{
const juce::String shortMessage = "A preset named Fat exists already.";

// Used with 25 copies to overflow the tallest dialog. The trailing space is trimmed so that the
// text ends in a visible character.
juce::String repeatedSentence (int count)
{
    juce::String text;
    for (int i = 0; i < count; ++i)
        text << "The preset could not be saved because the folder is not writable. ";
    return text.trimEnd();
}

/** A confirmation opened over a stand-in editor, with the results it delivered. */
struct OpenConfirm
{
    // The callback keeps a pointer to this object, so it has to stay where it was made for as long
    // as the dialog can answer.
    OpenConfirm (const juce::String& message, const juce::String& confirmText, const juce::String& cancelText,
                 const juce::String& title = "Overwrite preset")
    {
        ZovDialog::Factory::showConfirm (&editor, title, message, confirmText, cancelText,
                                         [this] (int code)
                                         { results.push_back (code); });
        // Borrowed from the host, which owns the body. The cast gives null if the factory showed
        // another kind of dialog.
        content = dynamic_cast<ConfirmContent*> (editor.top().content.get());
    }

    StandInEditor editor;
    ConfirmContent* content = nullptr;
    std::vector<int> results;
};

/** The preset name dialog opened over a stand-in editor. */
struct OpenNameDialog
{
    // Works with its own editor unless a shown one is passed in, as the focus tests do. That
    // editor must then outlive this object, since only a reference is kept.
    explicit OpenNameDialog (const juce::String& initialText = "Fat Lead", StandInEditor* shownEditor = nullptr)
        : editor (shownEditor != nullptr ? *shownEditor : ownEditor)
    {
        ZovDialog::Factory::showPresetNameDialog (&editor, "Save preset", "Name the preset:", initialText,
                                                  [this] (int code, const juce::String& text)
                                                  { results.push_back ({ code, text }); });
        content = dynamic_cast<PresetNameContent*> (editor.top().content.get());
    }

    StandInEditor ownEditor;
    StandInEditor& editor;
    PresetNameContent* content = nullptr;
    // Each answer comes with the text of the field, for cancelling as well as for saving.
    std::vector<std::pair<int, juce::String>> results;
};

// Returned by pointer because a label can be neither copied nor moved.
std::unique_ptr<juce::Label> makeMessageLabel (const juce::String& text)
{
    auto label = std::make_unique<juce::Label>();
    label->setText (text, juce::dontSendNotification);
    label->setFont (makeMontserratFont (16.0f));
    return label;
}

/** The first and last rows of the image that hold any ink. */
juce::Range<int> inkRows (const juce::Image& image)
{
    int first = -1, last = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                if (first < 0)
                    first = y;
                last = y;
                // One inked pixel settles the row, so the scan goes on with the next one.
                break;
            }
    // The end of a range is exclusive, hence the one added to the last row.
    return { first, last + 1 };
}
} // namespace

//==============================================================================
TEST (ConfirmContent, TwoButtonLayoutOfA480By180Confirmation)
{
    OpenConfirm dialog (shortMessage, "overwrite", "cancel");
    ASSERT_NE (dialog.content, nullptr);
    auto& c = *dialog.content;

    // The body is centred on (256, 264), the same point as the taller name dialog further down.
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (16, 174, 480, 180));
    // The message ends at 46 + 68 = 114, which leaves 12 px above the buttons at 126.
    EXPECT_EQ (c.messageLabel.getBounds(), juce::Rectangle<int> (14, 46, 452, 68));
    // The two buttons and the gap take 128 + 20 + 128 = 276 px, and (480 - 276) / 2 = 102 centres
    // them. The second one starts at 102 + 128 + 20 = 250.
    EXPECT_EQ (c.confirmButton.getBounds(), juce::Rectangle<int> (102, 126, 128, 32));
    EXPECT_EQ (c.cancelButton.getBounds(), juce::Rectangle<int> (250, 126, 128, 32));

    // The maker label is as wide as its glyphs plus 10; the title takes the rest of the row.
    const auto headerWidth = zovrin::ui::measureTextWidth ("zovrin  |", makeMontserratBoldFont (16.0f)) + 10;
    EXPECT_EQ (c.headerLabel.getBounds(), juce::Rectangle<int> (12, 6, headerWidth, 28));
    // Whatever the header measures, the title ends at 468 and keeps the 12 px margin on the right.
    EXPECT_EQ (c.titleLabel.getBounds(), juce::Rectangle<int> (12 + headerWidth, 6, 456 - headerWidth, 28));
    EXPECT_EQ (c.headerLabel.getText(), "zovrin  |");
    EXPECT_EQ (c.titleLabel.getText(), "Overwrite preset");
    EXPECT_EQ (c.messageLabel.getText(), shortMessage);
}

TEST (ConfirmContent, LabelsAndButtonsCarryTheDialogLook)
{
    OpenConfirm dialog (shortMessage, "overwrite", "cancel");
    auto& c = *dialog.content;

    for (auto* label : { &c.headerLabel, &c.titleLabel })
    {
        EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (0xFFF2F0E9));
        EXPECT_EQ (label->getJustificationType(), juce::Justification (33));
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), 16.0f);
    }
    EXPECT_TRUE (c.headerLabel.getFont().isBold());
    EXPECT_FALSE (c.titleLabel.getFont().isBold());
    EXPECT_EQ (c.messageLabel.findColour (juce::Label::textColourId), juce::Colour (0xFFFFFFFF));
    EXPECT_EQ (c.messageLabel.getJustificationType(), juce::Justification (36));

    for (auto* button : { &c.confirmButton, &c.cancelButton })
    {
        EXPECT_TRUE (button->filledStyle);
        EXPECT_TRUE (button->accentHover);
        EXPECT_TRUE (button->lightText);
        EXPECT_FALSE (button->drawOutline);
        EXPECT_FLOAT_EQ (button->cornerRadius, 12.0f);
        EXPECT_FLOAT_EQ (button->font.getHeight(), 16.0f);
    }

    // The host, the body and its children draw with the body's own look.
    EXPECT_EQ (&dialog.editor.top().getLookAndFeel(), &c.dialogLookAndFeel);
    // Addresses are compared, so an equal but separate look would fail. A component without a look
    // of its own reports that of its nearest parent that has one.
    EXPECT_EQ (&c.confirmButton.getLookAndFeel(), &c.dialogLookAndFeel);
    // An opaque body would stop JUCE from painting what lies behind it.
    EXPECT_FALSE (c.isOpaque());
}

TEST (ConfirmContent, ButtonTextsAreUpperCasedAndEmptyOnesDefault)
{
    struct Case
    {
        const char* confirm;
        const char* cancel;
        const char* confirmShown;
        const char* cancelShown;
        bool cancelVisible;
    };
    // An empty confirm text turns into OK. An empty cancel text hides the button, which still
    // carries CANCEL as its text.
    const Case cases[] = {
        { "overwrite", "keep", "OVERWRITE", "KEEP", true },
        { "Delete", "Cancel", "DELETE", "CANCEL", true },
        { "", "never mind", "OK", "NEVER MIND", true },
        { "ok", "", "OK", "CANCEL", false },
        { "", "", "OK", "CANCEL", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.confirm) + " / " + c.cancel);
        OpenConfirm dialog (shortMessage, c.confirm, c.cancel);
        EXPECT_EQ (dialog.content->confirmButton.getButtonText(), c.confirmShown);
        EXPECT_EQ (dialog.content->cancelButton.getButtonText(), c.cancelShown);
        EXPECT_EQ (dialog.content->cancelButton.isVisible(), c.cancelVisible);
    }
}

TEST (ConfirmContent, NoticeShowsOneCentredOkButtonAndEscapeStillCancels)
{
    OpenConfirm dialog ("The preset could not be loaded.", "", "");
    auto& c = *dialog.content;

    EXPECT_EQ (c.confirmButton.getButtonText(), "OK");
    // A single button is centred by itself: (480 - 128) / 2 = 176.
    EXPECT_EQ (c.confirmButton.getBounds(), juce::Rectangle<int> (176, 126, 128, 32));
    EXPECT_FALSE (c.cancelButton.isVisible());

    dialog.editor.top().keyPressed (key (juce::KeyPress::escapeKey));
    flushPostedCalls();
    // Escape delivers 0 although there is no visible button for it.
    EXPECT_EQ (dialog.results, std::vector<int> { 0 });
}

TEST (ConfirmContent, ButtonsAndKeysDeliverOneResult)
{
    // The action is a function because it runs twice on the same dialog.
    struct Case
    {
        const char* name;
        std::function<void (OpenConfirm&)> act;
        int expected;
    };
    const Case cases[] = {
        { "confirm button", [] (OpenConfirm& d)
          { d.content->confirmButton.triggerClick(); },
          1 },
        { "cancel button", [] (OpenConfirm& d)
          { d.content->cancelButton.triggerClick(); },
          0 },
        { "Return", [] (OpenConfirm& d)
          { d.editor.top().keyPressed (key (juce::KeyPress::returnKey)); },
          1 },
        { "Escape", [] (OpenConfirm& d)
          { d.editor.top().keyPressed (key (juce::KeyPress::escapeKey)); },
          0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OpenConfirm dialog (shortMessage, "overwrite", "cancel");

        c.act (dialog);
        // A triggered click is only posted as a message, so the queue has to run before the result
        // can be there.
        flushPostedCalls();
        c.act (dialog); // a second click or key does nothing
        dialog.content->cancelButton.triggerClick();
        flushPostedCalls();

        EXPECT_EQ (dialog.results, std::vector<int> { c.expected });
        // Released once, in spite of the three attempts to answer.
        EXPECT_EQ (dialog.editor.released.size(), 1u);
    }
}

TEST (ConfirmContent, HeightFollowsTheMessageBetween180And360)
{
    struct Case
    {
        int messageHeight;
        int dialogHeight;
    };
    // The dialog adds 112 px to the message, 46 above and 66 below, and keeps the sum between 180
    // and 360. So 68 is the last height that fits the smallest dialog, 69 gives 181, and 248
    // reaches the upper limit exactly.
    for (const auto& c : { Case { 0, 180 }, Case { 24, 180 }, Case { 67, 180 }, Case { 68, 180 }, Case { 69, 181 },
                           Case { 200, 312 }, Case { 248, 360 }, Case { 300, 360 } })
    {
        SCOPED_TRACE (c.messageHeight);
        EXPECT_EQ (ConfirmContent::heightForMessageHeight (c.messageHeight), c.dialogHeight);
    }

    // Real messages: one line, and one far taller than the dialog.
    OpenConfirm oneLine (shortMessage, "", "");
    // 452 is the width of the message label inside the 480 px dialog.
    EXPECT_LT (zovrin::ui::measureLabelTextHeight (oneLine.content->messageLabel, 452), 68);
    EXPECT_EQ (oneLine.content->getHeight(), 180);

    OpenConfirm tall (repeatedSentence (25), "", "");
    EXPECT_GT (zovrin::ui::measureLabelTextHeight (tall.content->messageLabel, 452), 300);
    EXPECT_EQ (tall.content->getHeight(), 360);
    // At the upper limit the message keeps 360 - 112 = 248 px, and the rest of its text has to be
    // scrolled.
    EXPECT_EQ (tall.content->messageLabel.getBounds(), juce::Rectangle<int> (14, 46, 452, 248));
    // The button stays 54 px above the lower edge, as in the small dialog: 360 - 54 = 306.
    EXPECT_EQ (tall.content->confirmButton.getBounds(), juce::Rectangle<int> (176, 306, 128, 32));
}

//==============================================================================
TEST (ModalMessageLabel, TallMessageScrollsWithItsBarAndTheWheel)
{
    OpenConfirm dialog (repeatedSentence (25), "", "");
    auto& label = dialog.content->messageLabel;
    auto& bar = label.scrollBar;

    // The scrolled height is the laid out text plus the same 4 px that the label measuring adds.
    const auto needed = (double) label.textLayout.getHeight() + 4.0;
    ASSERT_GT (needed, 248.0);
    EXPECT_TRUE (bar.isVisible());
    // The bar takes the last 10 px of the 452 px wide label.
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (442, 0, 10, 248));
    EXPECT_DOUBLE_EQ (bar.getMaximumRangeLimit(), needed);
    // The visible part of the range is the height of the label.
    EXPECT_DOUBLE_EQ (bar.getCurrentRange().getLength(), 248.0);
    EXPECT_EQ (bar.findColour (juce::ScrollBar::thumbColourId), juce::Colour (0x80FFFFFF));

    struct Wheel
    {
        float deltaY;
        bool smooth;
        double expectedStart;
    };
    // The furthest start that still fills the view with text.
    const auto maxStart = needed - 248.0;
    // The steps build on each other, so their order matters. A notch moves 140 px, so the first
    // step ends at 140. The nudge goes back 0.25 * 512 = 128 px, to 12. The third would reach -128
    // and stops at 0, and the last would reach 1400 and stops at the end of the text.
    const Wheel steps[] = {
        { -1.0f, false, 140.0 },     // a notch down
        { 0.25f, true, 12.0 },       // a trackpad nudge up: 512 px per unit
        { 1.0f, false, 0.0 },        // kept at the top
        { -10.0f, false, maxStart }, // kept at the bottom
    };

    for (const auto& step : steps)
    {
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = step.deltaY;
        wheel.isSmooth = step.smooth;
        label.mouseWheelMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                &label, &label, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 0, false),
                              wheel);
        EXPECT_NEAR (bar.getCurrentRangeStart(), step.expectedStart, 1e-6);
    }

    // New text scrolls back to the top.
    label.setText (repeatedSentence (26), juce::dontSendNotification);
    // The last wheel step had left the label at its lower end. The new text has 26 copies and not
    // 25 because a JUCE label ignores a text equal to the one it has.
    EXPECT_DOUBLE_EQ (bar.getCurrentRangeStart(), 0.0);
}

TEST (ModalMessageLabel, WheelNeverReachesWhatIsBehind)
{
    // Counts the wheel events that get through. A JUCE component passes the wheel on to its parent
    // by default, so the label has to take it in itself.
    struct Parent : juce::Component
    {
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
        int wheels = 0;
    };

    // Both cases matter: the short text leaves nothing to scroll, and the wheel must stop at the
    // label all the same.
    for (const auto& text : { shortMessage, repeatedSentence (25) })
    {
        Parent parent;
        zovrin::ui::ModalMessageLabel label;
        parent.addAndMakeVisible (label);
        label.setFont (makeMontserratFont (16.0f));
        label.setText (text, juce::dontSendNotification);
        label.setBounds (0, 0, 452, 68);

        juce::MouseWheelDetails wheel {};
        wheel.deltaY = -1.0f;
        const auto now = juce::Time::getCurrentTime();
        label.mouseWheelMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                &label, &label, now, {}, now, 0, false),
                              wheel);
        EXPECT_EQ (parent.wheels, 0);
    }
}

TEST (ModalMessageLabel, FittingTextHasNoBarAndIsCentredVertically)
{
    zovrin::ui::ModalMessageLabel label;
    label.setFont (makeMontserratFont (16.0f));
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setText ("Short", juce::dontSendNotification);
    label.setBounds (0, 0, 452, 68);

    EXPECT_FALSE (label.scrollBar.isVisible());

    auto image = label.createComponentSnapshot (label.getLocalBounds());
    const auto rows = inkRows (image);
    ASSERT_FALSE (rows.isEmpty());

    // The line box sits in the middle; the glyphs of a capital word fill its upper part.
    const auto lineHeight = label.textLayout.getHeight();
    // With a line height of 20, for example, the line box runs from 24 to 44 in the 68 px label.
    const auto lineTop = (68.0f - lineHeight) * 0.5f;
    // One pixel of slack at both ends allows for softened glyph edges.
    EXPECT_GE ((float) rows.getStart(), lineTop - 1.0f);
    EXPECT_LE ((float) rows.getEnd(), lineTop + lineHeight + 1.0f);
    EXPECT_NEAR (lineTop, 34.0f - lineHeight * 0.5f, 1e-4f);
}

TEST (ModalMessageLabel, ColourChangeLaysTheTextOutAgain)
{
    zovrin::ui::ModalMessageLabel label;
    label.setFont (makeMontserratFont (16.0f));
    label.setText ("Colour", juce::dontSendNotification);
    label.setBounds (0, 0, 200, 40);

    // The layout stores a colour in each run of text, so a new label colour shows only once the
    // text has been laid out again.
    label.setColour (juce::Label::textColourId, juce::Colour (0xFF123456));
    // Makes sure there is a first line before it is read.
    ASSERT_GT (label.textLayout.getNumLines(), 0);
    EXPECT_EQ (label.textLayout.getLine (0).runs.getFirst()->colour, juce::Colour (0xFF123456));
}

//==============================================================================
TEST (TextMeasure, OuterSpacesAreNotMeasured)
{
    const auto bold = makeMontserratBoldFont (16.0f);
    const auto header = zovrin::ui::measureTextWidth ("zovrin  |", bold);

    EXPECT_GT (header, 0);
    // Leading and trailing spaces are left out of the width, so text padded with blanks measures
    // the same as the bare text.
    EXPECT_EQ (zovrin::ui::measureTextWidth ("   zovrin  |", bold), header);
    EXPECT_EQ (zovrin::ui::measureTextWidth ("zovrin  |    ", bold), header);
    EXPECT_LT (zovrin::ui::measureTextWidth ("zovrin|", bold), header); // inner spaces count
    EXPECT_EQ (zovrin::ui::measureTextWidth ("", bold), 0);
    // Blanks alone count as outer spaces and leave nothing to measure.
    EXPECT_EQ (zovrin::ui::measureTextWidth ("    ", bold), 0);
}

TEST (TextMeasure, LabelHeightIsTheLayoutRoundedUpPlusFour)
{
    const auto labelOwner = makeMessageLabel ("One line");
    auto& label = *labelOwner;
    juce::TextLayout layout;
    // Text is laid out 14 px narrower than the label, so a width of 452 leaves 438.
    layout.createLayout (zovrin::ui::makeLabelTextLayout (label, 438.0f), 438.0f);

    EXPECT_EQ (layout.getNumLines(), 1);
    // Rounding up comes before the 4 px are added: a layout 19.2 px high would give 20 + 4 = 24.
    EXPECT_EQ (zovrin::ui::measureLabelTextHeight (label, 452), (int) std::ceil (layout.getHeight()) + 4);

    // Narrow widths still lay out on at least one pixel.
    EXPECT_GT (zovrin::ui::measureLabelTextHeight (label, 0), zovrin::ui::measureLabelTextHeight (label, 452));
}

TEST (TextMeasure, WordWiderThanTheLineBreaksInsideTheWord)
{
    const auto font = makeMontserratFont (16.0f);
    juce::String word;
    // Grown until it is at least 600 px wide, well past the 438 px line, so it cannot fit on one
    // line whatever the font's exact widths are.
    while (font.getStringWidthFloat (word) < 600.0f)
        word << "abcdefghij";

    // The long word is tried alone and between short ones, where the line before it is already
    // partly filled.
    for (const auto& text : { word, "Cannot save " + word + " here" })
    {
        SCOPED_TRACE (text);
        zovrin::ui::ModalMessageLabel label;
        label.setFont (font);
        label.setText (text, juce::dontSendNotification);
        label.setBounds (0, 0, 452, 200);

        const auto lineWidth = 452.0f - 14.0f;
        ASSERT_GE (label.textLayout.getNumLines(), 2);
        // Each line is checked, not just the first, with half a pixel of slack for rounding in the
        // glyph positions.
        for (int i = 0; i < label.textLayout.getNumLines(); ++i)
            EXPECT_LE (label.textLayout.getLine (i).getLineBoundsX().getLength(), lineWidth + 0.5f);

        // Only line breaks were added; no character is lost.
        const auto broken = zovrin::ui::breakWordsWiderThan (text, font, lineWidth);
        // The input holds no line breaks of its own, so taking them all out must give it back
        // unchanged.
        EXPECT_EQ (broken.removeCharacters ("\n"), text);
        // The label's layout must contain the same breaks as the breaking function gives for the
        // same font and width.
        EXPECT_EQ (zovrin::ui::makeLabelTextLayout (label, lineWidth).getText(), broken);
    }

    // Words that fit are left alone.
    EXPECT_EQ (zovrin::ui::breakWordsWiderThan ("two  words\nand a line", font, 438.0f), "two  words\nand a line");
}

//==============================================================================
TEST (PresetNameContent, LayoutOfThe480By192NameDialog)
{
    OpenNameDialog dialog;
    ASSERT_NE (dialog.content, nullptr);
    auto& c = *dialog.content;

    // At 192 px this body is 12 px taller than the smallest confirmation and starts 6 px higher,
    // which keeps the same centre.
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (16, 168, 480, 192));
    EXPECT_EQ (c.messageLabel.getBounds(), juce::Rectangle<int> (12, 65, 456, 24));
    // The field keeps 24 px on both sides: 24 + 432 + 24 = 480.
    EXPECT_EQ (c.textEditor.getBounds(), juce::Rectangle<int> (24, 95, 432, 32));
    // The buttons have the same columns as in the confirmation and the same 54 px to the lower
    // edge: 192 - 54 = 138.
    EXPECT_EQ (c.confirmButton.getBounds(), juce::Rectangle<int> (102, 138, 128, 32));
    EXPECT_EQ (c.cancelButton.getBounds(), juce::Rectangle<int> (250, 138, 128, 32));

    const auto headerWidth = zovrin::ui::measureTextWidth ("zovrin  |", makeMontserratBoldFont (16.0f)) + 10;
    // The header row is 36 px high here, against 28 in the confirmation.
    EXPECT_EQ (c.headerLabel.getBounds(), juce::Rectangle<int> (12, 6, headerWidth, 36));

    EXPECT_EQ (c.confirmButton.getButtonText(), "SAVE");
    EXPECT_EQ (c.cancelButton.getButtonText(), "CANCEL");
    EXPECT_FLOAT_EQ (c.messageLabel.getFont().getHeight(), 15.0f);
    EXPECT_EQ (c.titleLabel.getText(), "Save preset");
    EXPECT_EQ (c.textEditor.getText(), "Fat Lead");
    EXPECT_FALSE (c.textEditor.isMultiLine());
    EXPECT_EQ (c.textEditor.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xFF2D2D2D));
    EXPECT_EQ (c.textEditor.findColour (juce::CaretComponent::caretColourId), juce::Colour (0xFFD368AC));
    EXPECT_EQ (&dialog.editor.top().getLookAndFeel(), &c.dialogLookAndFeel);

    // The field draws with the dialog look: rounded, in its own grey, no outline unfocused.
    const auto field = c.textEditor.createComponentSnapshot (c.textEditor.getLocalBounds());
    EXPECT_EQ (field.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (field.getPixelAt (14, 16), juce::Colour (0xFF2D2D2D));
    // The middle of the top edge, where a focused field would show its outline.
    EXPECT_EQ (field.getPixelAt (216, 0), juce::Colour (0xFF2D2D2D));
}

TEST (PresetNameContent, ButtonsReturnAndSubmitDeliverTheTypedText)
{
    using Result = std::pair<int, juce::String>;
    struct Case
    {
        const char* name;
        // Takes the body and the editor because some actions go to a button or the field and
        // others to the host around them.
        std::function<void (PresetNameContent&, StandInEditor&)> act;
        Result expected;
    };
    // Cancelling passes the typed text along too, so the code and not the text tells the two
    // answers apart.
    const Case cases[] = {
        { "SAVE", [] (PresetNameContent& c, StandInEditor&)
          { c.confirmButton.triggerClick(); },
          { 1, "  My Lead " } },
        { "CANCEL", [] (PresetNameContent& c, StandInEditor&)
          { c.cancelButton.triggerClick(); },
          { 0, "  My Lead " } },
        { "Return at the host", [] (PresetNameContent&, StandInEditor& e)
          { e.top().keyPressed (key (juce::KeyPress::returnKey)); },
          { 1, "  My Lead " } },
        { "Return in the field", [] (PresetNameContent& c, StandInEditor&)
          { c.textEditor.keyPressed (key (juce::KeyPress::returnKey)); },
          { 1, "  My Lead " } },
        { "Escape at the host", [] (PresetNameContent&, StandInEditor& e)
          { e.top().keyPressed (key (juce::KeyPress::escapeKey)); },
          { 0, "  My Lead " } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OpenNameDialog dialog;
        // The outer spaces are there to show that the name is not trimmed on its way to the
        // callback.
        dialog.content->textEditor.setText ("  My Lead ", true); // passed on as typed

        c.act (*dialog.content, dialog.editor);
        flushPostedCalls();
        // A click after the answer must not add a second result.
        dialog.content->confirmButton.triggerClick();
        flushPostedCalls();

        EXPECT_EQ (dialog.results, std::vector<Result> { c.expected });
    }
}

//==============================================================================
TEST (DialogLookAndFeel, TextFieldBackgroundIsRoundedInItsOwnColour)
{
    // The two drawing methods are called directly, so neither the field nor its parent has to be
    // given this look.
    ZovDialog::LookAndFeel look;
    juce::Component parent;
    juce::TextEditor field;
    parent.addAndMakeVisible (field);
    parent.setColour (juce::TextEditor::backgroundColourId, juce::Colours::red); // not inherited
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF2D2D2D));

    juce::Image image (juce::Image::ARGB, 100, 32, true);
    juce::Graphics g (image);
    look.fillTextEditorBackground (g, 100, 32, field);
    look.drawTextEditorOutline (g, 100, 32, field); // not focused: nothing

    EXPECT_EQ (image.getPixelAt (50, 16), juce::Colour (0xFF2D2D2D));
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);               // rounded corner
    EXPECT_EQ (image.getPixelAt (50, 0), juce::Colour (0xFF2D2D2D)); // no outline
    EXPECT_EQ (look.findColour (juce::ResizableWindow::backgroundColourId), juce::Colour (0xFF4C4C4C));
}

//==============================================================================
TEST (PresetNameFocus, NameIsSelectedAndTheFieldKeepsEscape)
{
    KORVA_RUN_ON_PRIVATE_DISPLAY()

    ShownEditor shown;
    // A component can take keyboard focus only while it is showing, so the dialog is opened after
    // this wait.
    ASSERT_TRUE (shown.waitUntilShowing());
    OpenNameDialog dialog ("Fat Lead", &shown.editor);
    auto& field = dialog.content->textEditor;
    // Keys sent through the window's peer go to whichever component has the focus, unlike the
    // direct keyPressed calls in the tests above.
    auto* peer = shown.editor.getPeer();
    ASSERT_NE (peer, nullptr);

    // Focus arrives while messages are being handled, so the test pumps them until it is there.
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return field.hasKeyboardFocus (false); }));
    // The whole of the proposed name, which is 8 characters long.
    EXPECT_EQ (field.getHighlightedRegion(), juce::Range<int> (0, 8));

    // Focused, the field wears the dialog look's white outline.
    const auto snapshot = field.createComponentSnapshot (field.getLocalBounds());
    EXPECT_GT (snapshot.getPixelAt (field.getWidth() / 2, 0).getBrightness(), 0.9f);

    // The field's own change message for the proposed name is delivered before anyone
    // can type (JUCE 7 would otherwise put the proposed name back over typed text).
    flushPostedCalls();

    // Typing replaces the selected name.
    peer->handleKeyPress (juce::KeyPress ('X', {}, 'X'));
    // A single key replaced all 8 characters, so the selection was still in place when it arrived.
    EXPECT_EQ (field.getText(), "X");

    // Escape typed in the field stays there.
    peer->handleKeyPress (key (juce::KeyPress::escapeKey));
    flushPostedCalls();
    // No answer yet: the field used the key up and the dialog stays open for the next step.
    EXPECT_TRUE (dialog.results.empty());

    // Return in the field saves.
    peer->handleKeyPress (key (juce::KeyPress::returnKey));
    flushPostedCalls();
    EXPECT_EQ (dialog.results, (std::vector<std::pair<int, juce::String>> { { 1, "X" } }));
}

TEST (PresetNameFocus, EscapeOutsideTheFieldCancels)
{
    KORVA_RUN_ON_PRIVATE_DISPLAY()

    ShownEditor shown;
    ASSERT_TRUE (shown.waitUntilShowing());
    OpenNameDialog dialog ("Fat Lead", &shown.editor);
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return dialog.content->textEditor.hasKeyboardFocus (false); }));

    auto& host = shown.editor.top();
    // Takes the focus away from the field, which would otherwise keep Escape to itself as in the
    // test above.
    host.grabKeyboardFocus();
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return host.hasKeyboardFocus (false); }));

    shown.editor.getPeer()->handleKeyPress (key (juce::KeyPress::escapeKey));
    flushPostedCalls();
    // Code 0 comes with the proposed name, since nothing was typed.
    EXPECT_EQ (dialog.results, (std::vector<std::pair<int, juce::String>> { { 0, "Fat Lead" } }));
}
