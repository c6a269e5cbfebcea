/*
 * Draws a dialog message from a prepared text layout and scrolls it when it is taller than the
 * label. resized() rebuilds the layout and the scroll range together; changes of text or colour go
 * through it too, and paint() only reads the result.
 */
#include "ui/dialogs/ModalMessageLabel.h"

#include "ui/dialogs/TextMeasure.h"

namespace zovrin::ui
{

ModalMessageLabel::ModalMessageLabel()
{
    setEditable (false, false, false);

    addChildComponent (scrollBar);
    scrollBar.setAutoHide (true);
    scrollBar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0x80FFFFFF));
    scrollBar.setColour (juce::ScrollBar::trackColourId, juce::Colour (0x00000000));
    scrollBar.setSingleStepSize (20.0);
    scrollBar.addListener (this);
}

ModalMessageLabel::~ModalMessageLabel()
{
    scrollBar.removeListener (this);
}

float ModalMessageLabel::lineWidth() const
{
    // The bar's strip is left free even while the bar is hidden, so the lines do not break
    // differently when it appears.
    return (float) juce::jmax (1, getWidth() - scrollBarStrip);
}

void ModalMessageLabel::resized()
{
    textLayout.createLayout (makeLabelTextLayout (*this, lineWidth()), lineWidth());

    // With 4 px to spare, a 100 px layout needs 104, so a 102 px label already scrolls.
    const auto neededHeight = (double) textLayout.getHeight() + 4.0;
    const auto height = (double) getHeight();

    scrollBar.setBounds (getWidth() - scrollBarWidth, 0, scrollBarWidth, getHeight());
    scrollBar.setRangeLimits (0.0, juce::jmax (neededHeight, height), juce::dontSendNotification);
    // Set after the limits, which pull an old scroll position back into the new range.
    scrollBar.setCurrentRange (scrollBar.getCurrentRangeStart(), height, juce::dontSendNotification);
    scrollBar.setVisible (neededHeight > height);
}

void ModalMessageLabel::paint (juce::Graphics& g)
{
    const auto layoutHeight = textLayout.getHeight();
    // Text that fits is centred: 20 px in a 68 px label starts at 24.
    const auto y = scrollBar.isVisible() ? (float) -scrollBar.getCurrentRangeStart()
                                         : juce::jmax (0.0f, ((float) getHeight() - layoutHeight) * 0.5f);

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (0, 0, juce::jmax (0, getWidth() - scrollBarStrip), getHeight());
    textLayout.draw (g, { 0.0f, y, lineWidth(), layoutHeight });
}

void ModalMessageLabel::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // The wheel never scrolls what lies behind the dialog.
    if (! scrollBar.isVisible())
        return;

    const auto step = wheel.isSmooth ? smoothWheelStep : notchedWheelStep;
    scrollBar.setCurrentRangeStart (scrollBar.getCurrentRangeStart() - (double) wheel.deltaY * step,
                                    juce::sendNotificationAsync);
}

void ModalMessageLabel::scrollBarMoved (juce::ScrollBar*, double)
{
    repaint();
}

void ModalMessageLabel::colourChanged()
{
    // The layout stores its text colours, so repainting alone would show the old one.
    resized();
    repaint();
}

void ModalMessageLabel::textWasChanged()
{
    // Comes first because resized() keeps the current scroll position, and a new message should
    // start at its top.
    scrollBar.setCurrentRangeStart (0.0, juce::dontSendNotification);
    resized();
    repaint();
}

} // namespace zovrin::ui
