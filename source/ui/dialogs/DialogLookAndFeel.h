#pragma once

#include "ui/toolkit/Typefaces.h"

namespace ZovDialog
{

/*  The look of a dialog and everything inside it: installed on the dialog's host by the
    code that opens the dialog, and owned by the dialog's content. Text fields draw a
    rounded background in their own colour and a white outline only while focused;
    window borders and title bars draw nothing.
*/
class LookAndFeel : public ZovGlobalLNF
{
public:
    LookAndFeel();

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawResizableWindowBorder (juce::Graphics&, int, int, const juce::BorderSize<int>&, juce::ResizableWindow&) override {}
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int, int, int, int, const juce::Image*, bool) override {}

    static constexpr float textFieldCornerSize = 12.0f;
    static constexpr float focusOutlineThickness = 2.0f;
};

} // namespace ZovDialog
