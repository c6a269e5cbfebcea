/*
 * Scans what follows a leading minus and drops the sign only when no non-zero digit turns up.
 */
#include "ui/toolkit/ValueText.h"

juce::String stripNegativeZero (const juce::String& text)
{
    if (! text.startsWithChar ('-'))
        return text;

    const auto number = text.substring (1);
    bool sawZero = false;

    for (auto p = number.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c == '0')
            sawZero = true;
        else if (juce::CharacterFunctions::isDigit (c))
            return text;
        else if (c != ',' && c != '.')
            break; // a unit after the number is not examined
    }

    // "-.0" keeps its minus, having no leading zero; "-0.05" already returned at its 5.
    if (sawZero && number.startsWithChar ('0'))
        return number;

    return text;
}
