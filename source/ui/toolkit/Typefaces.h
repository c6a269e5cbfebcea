#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The four typefaces made from the embedded fonts, shared by every instance in the
    process, and the font factories that the editor uses instead of naming fonts.

    JUCE 7 cannot find a typeface made from memory by its family name, so a font that
    only names "Montserrat" renders with the system's fallback. Every font the program
    makes therefore carries its typeface; the factories below return such fonts.
*/

juce::Typeface::Ptr getMontserratMediumTypeface();
juce::Typeface::Ptr getMontserratLightTypeface();
juce::Typeface::Ptr getMontserratBoldTypeface();
juce::Typeface::Ptr getJostBlackTypeface();

/** Makes all four typefaces, so that later calls only copy references. */
void preloadEmbeddedTypefaces();

/** The embedded typeface for a font: Montserrat Light, Bold or Medium by its name and
    style, Jost Black for any Jost, Montserrat Medium for everything else. */
juce::Typeface::Ptr resolveEmbeddedTypeface (const juce::Font& font);

juce::Font makeMontserratFont (float height);
juce::Font makeMontserratBoldFont (float height);
juce::Font makeJostFont (float height);
juce::Font makeMontserratFont17();
juce::Font makeMontserratLightFont16();
juce::Font makeMontserratBoldFont18();

/** Base of the look-and-feels that map every font to an embedded typeface. JUCE asks
    only the default look-and-feel for typefaces, so this takes effect where it is
    installed with juce::LookAndFeel::setDefaultLookAndFeel, or when called directly. */
class ZovGlobalLNF : public juce::LookAndFeel_V4
{
public:
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
};
