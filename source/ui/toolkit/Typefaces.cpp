/*
 * Turns the embedded font files into shared typefaces and serves them in two ways. The make
 * functions build a font of a given height directly from a typeface, while the look-and-feel
 * override maps whatever font a component asks for to one of the embedded faces by its name and
 * style. Both ways load all four faces first and then go through the same getters, so they share
 * the same typeface objects.
 */
#include "ui/toolkit/Typefaces.h"

#include <BinaryData.h>

namespace
{
juce::Typeface::Ptr makeTypeface (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

juce::Font makeFont (const juce::Typeface::Ptr& typeface, const juce::String& familyName,
                     float height, int styleFlags)
{
    // Cheap after the first call, when the getters merely return their stored pointers.
    preloadEmbeddedTypefaces();

    // Name, style and glyphs come from the typeface itself; a font that only names the
    // family is the fallback for a font file that could not be read.
    if (typeface != nullptr)
        return juce::Font (typeface).withHeight (height);

    // styleFlags matters only here: with a typeface at hand, the weight is already in its glyphs.
    return juce::Font (familyName, height, styleFlags);
}

const juce::String& montserratFamily()
{
    static const juce::String name ("Montserrat");
    return name;
}

const juce::String& jostFamily()
{
    static const juce::String name ("Jost");
    return name;
}

const juce::String& montserratLightFamily()
{
    static const juce::String name ("Montserrat Light");
    return name;
}
} // namespace

// Each typeface is made once per process, on first use, under the runtime's guard for
// function statics; one that cannot be made stays null and is not retried.
juce::Typeface::Ptr getMontserratMediumTypeface()
{
    static const juce::Typeface::Ptr typeface = makeTypeface (BinaryData::MontserratMedium_ttf, BinaryData::MontserratMedium_ttfSize);
    return typeface;
}

juce::Typeface::Ptr getMontserratLightTypeface()
{
    static const juce::Typeface::Ptr typeface = makeTypeface (BinaryData::MontserratLight_ttf, BinaryData::MontserratLight_ttfSize);
    return typeface;
}

juce::Typeface::Ptr getMontserratBoldTypeface()
{
    static const juce::Typeface::Ptr typeface = makeTypeface (BinaryData::MontserratBold_ttf, BinaryData::MontserratBold_ttfSize);
    return typeface;
}

juce::Typeface::Ptr getJostBlackTypeface()
{
    static const juce::Typeface::Ptr typeface = makeTypeface (BinaryData::JostBlack_ttf, BinaryData::JostBlack_ttfSize);
    return typeface;
}

void preloadEmbeddedTypefaces()
{
    // The results are dropped on purpose; calling each getter is what fills its static.
    getMontserratMediumTypeface();
    getMontserratLightTypeface();
    getMontserratBoldTypeface();
    getJostBlackTypeface();
}

juce::Typeface::Ptr resolveEmbeddedTypeface (const juce::Font& font)
{
    preloadEmbeddedTypefaces();

    // Lower case because the contains checks below are case-sensitive.
    const auto name = font.getTypefaceName().toLowerCase();

    // The name decides before the style: "Montserrat Light" in bold is still Light.
    if (name.contains ("montserrat"))
    {
        if (name.contains ("light"))
            return getMontserratLightTypeface();

        // Matching a whole word accepts "Bold Italic" but not "SemiBold", which gets the medium
        // face.
        if (font.getTypefaceStyle().containsWholeWordIgnoreCase ("Bold"))
            return getMontserratBoldTypeface();

        return getMontserratMediumTypeface();
    }

    if (name.contains ("jost"))
        return getJostBlackTypeface();

    // Every other family, the system default included, is shown in the medium face too.
    return getMontserratMediumTypeface();
}

juce::Font makeMontserratFont (float height)
{
    return makeFont (getMontserratMediumTypeface(), montserratFamily(), height, juce::Font::plain);
}

juce::Font makeMontserratBoldFont (float height)
{
    return makeFont (getMontserratBoldTypeface(), montserratFamily(), height, juce::Font::bold);
}

juce::Font makeJostFont (float height)
{
    return makeFont (getJostBlackTypeface(), jostFamily(), height, juce::Font::plain);
}

juce::Font makeMontserratFont17()
{
    return makeFont (getMontserratMediumTypeface(), montserratFamily(), 17.0f, juce::Font::plain);
}

juce::Font makeMontserratLightFont16()
{
    return makeFont (getMontserratLightTypeface(), montserratLightFamily(), 16.0f, juce::Font::plain);
}

juce::Font makeMontserratBoldFont18()
{
    return makeFont (getMontserratBoldTypeface(), montserratFamily(), 18.0f, juce::Font::bold);
}

// Tries three sources in turn: the face that fits the font, then the medium face, then the
// framework's own choice. The second step helps when, say, the bold file could not be loaded but
// the medium one could; the last is reached only when the medium face is null as well.
juce::Typeface::Ptr ZovGlobalLNF::getTypefaceForFont (const juce::Font& font)
{
    if (auto typeface = resolveEmbeddedTypeface (font))
        return typeface;

    if (auto medium = getMontserratMediumTypeface())
        return medium;

    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}
