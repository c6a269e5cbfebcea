/*
 * Measures and lays out dialog text under one set of wrapping rules. Words too wide for the line
 * are cut first, the result becomes an attributed string, and the height comes from laying out
 * that same string. Drawing from makeLabelTextLayout with the same line width therefore wraps as
 * measured.
 */
#include "ui/dialogs/TextMeasure.h"

namespace zovrin::ui
{

namespace
{
constexpr int scrollBarStrip = 14;

// Cuts one word into pieces no wider than the line, each as long as will fit (at least
// one character, so a line narrower than a glyph still makes progress).
juce::String splitWord (const juce::String& word, const juce::Font& font, float lineWidth)
{
    // With room for three equally wide characters, "abcdefgh" becomes "abc", "def" and "gh" on
    // three lines.
    juce::String result;
    juce::String piece;

    for (auto p = word.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const auto candidate = piece + juce::String::charToString (c);

        if (piece.isNotEmpty() && font.getStringWidthFloat (candidate) > lineWidth)
        {
            result << piece << "\n";
            piece = juce::String::charToString (c);
        }
        else
        {
            piece = candidate;
        }
    }

    return result + piece;
}
} // namespace

juce::String breakWordsWiderThan (const juce::String& text, const juce::Font& font, float lineWidth)
{
    juce::String result;
    juce::String word;

    // Runs at each whitespace character and once after the loop, or the last word would be lost.
    // Between two spaces the word is empty and adds nothing.
    const auto flushWord = [&]
    {
        // The layout measures its tokens with the same font call.
        result << (font.getStringWidthFloat (word) > lineWidth ? splitWord (word, font, lineWidth) : word);
        word.clear();
    };

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (juce::CharacterFunctions::isWhitespace (c))
        {
            flushWord();
            result << juce::String::charToString (c);
        }
        else
        {
            word << juce::String::charToString (c);
        }
    }

    flushWord();
    return result;
}

juce::AttributedString makeLabelTextLayout (const juce::Label& label, float lineWidth)
{
    const auto font = label.getFont();

    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    text.setWordWrap (juce::AttributedString::byChar);
    text.append (breakWordsWiderThan (label.getText(), font, lineWidth),
                 font,
                 label.findColour (juce::Label::textColourId, false));
    return text;
}

int measureLabelTextHeight (const juce::Label& label, int width)
{
    // A width of 200 leaves 186. The lower limit of 1 keeps the line width positive for a label
    // narrower than the strip.
    const auto lineWidth = (float) juce::jmax (1, width - scrollBarStrip);

    juce::TextLayout layout;
    layout.createLayout (makeLabelTextLayout (label, lineWidth), lineWidth);
    return (int) std::ceil (layout.getHeight()) + 4;
}

int measureTextWidth (const juce::String& text, const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    // The huge width limit keeps the line from being curtailed.
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, 1.0e10f, false);
    return (int) std::ceil (glyphs.getBoundingBox (0, -1, false).getWidth());
}

} // namespace zovrin::ui
