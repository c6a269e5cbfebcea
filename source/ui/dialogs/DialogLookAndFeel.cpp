#include "ui/dialogs/DialogLookAndFeel.h"

namespace ZovDialog
{

LookAndFeel::LookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0xFF4C4C4C));
}

void LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The field's own colour only: a colour set on the dialog must not leak into it.
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId, false));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, textFieldCornerSize);
}

void LookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (! editor.hasKeyboardFocus (true))
        return;

    g.setColour (juce::Colours::white);
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f,
                            textFieldCornerSize, focusOutlineThickness);
}

} // namespace ZovDialog
