#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>

/*  The look of the editor's floating surfaces (the information panel, the gesture
    overlay, the dialogs, the preset browser): a dark translucent rounded panel with two
    soft shadows showing through it, a light gloss at the top, a dark band at the bottom
    and a thin light outline.
*/
struct GlassPanelStyle
{
    struct Shadow
    {
        juce::Colour colour;  // alpha 0: the shadow is not drawn
        int blur = 0;         // px
        float spread = 0.0f;  // px beyond the panel on every side
        float offsetY = 0.0f; // px downwards
    };

    Shadow shadow1; // drawn first
    Shadow shadow2; // drawn over the first
    juce::Colour bodyTopColour;
    juce::Colour bodyBottomColour;
    juce::Colour outlineColour;
    juce::Colour glossColour;
    juce::Colour bandColour;
    float cornerRadius = 0.0f;
    float outlineThickness = 0.0f;

    /** The style of the information panel, the gesture overlay and the dialogs. */
    static GlassPanelStyle standard();
};

/** Paints one panel into the bounds (callers pass their local bounds) and leaves the
    Graphics state as it found it. The shadows are masks over the current fill: on a
    fresh component paint that is opaque black. */
void paintGlassPanel (juce::Graphics& g, const GlassPanelStyle& style, juce::Rectangle<float> bounds);

/** A blurred rounded rectangle of the given size with a margin of 2 * max (2, blur) + 6 px
    on every side, made on the first request and kept for the rest of the process, shared
    by every editor. Radii that agree to 1/100 px share an image. Message thread only. */
const juce::Image& getCachedShadowImage (int width, int height, juce::Colour colour, int blur, float cornerRadius);

/** How many shadow images the process holds. */
std::size_t getCachedShadowImageCount();
