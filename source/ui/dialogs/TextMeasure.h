#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zovrin::ui
{

/*  Text measuring for the dialogs' labels. */

/** A label's text as one centred run in its font and its own text colour, wrapped to
    lines of lineWidth px. A word wider than a line is broken inside the word: JUCE 7's
    layout on Linux breaks lines only at whitespace, so such words are cut into pieces
    that fit before the layout sees them. */
juce::AttributedString makeLabelTextLayout (const juce::Label& label, float lineWidth);

/** The height the label's text needs when laid out for a label of this width (14 px
    of it are kept for a scroll bar), rounded up, plus 4. */
int measureLabelTextHeight (const juce::Label& label, int width);

/** The width of the text's glyphs set on one line, from the first to the last glyph
    that is not whitespace, rounded up. */
int measureTextWidth (const juce::String& text, const juce::Font& font);

/** The text with every run of non-whitespace wider than lineWidth split into pieces
    that fit, joined by line breaks. */
juce::String breakWordsWiderThan (const juce::String& text, const juce::Font& font, float lineWidth);

} // namespace zovrin::ui
