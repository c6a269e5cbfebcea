/*
 * Draws a translucent rounded panel as a stack of layers inside one clip: two shadows, the body
 * gradient, the gloss, the dark band and the outline. The shadows come from a map of blurred
 * images keyed by the values that shape the picture, so the costly blur runs once for a given key
 * and later paints just place the stored image. Painting and caching agree on the margin around
 * the shape through one shared helper. The layer order matters, because the shadows are painted
 * with whatever fill is current when the panel starts.
 */
#include "ui/toolkit/GlassPanel.h"

#include "ui/toolkit/StackBlur.h"

#include <map>
#include <tuple>

namespace
{
struct ShadowImageKey
{
    int width, height;
    int cornerKey; // radius in 1/100 px
    int blurKey;   // at least 2
    int argb;

    // Orders the keys field by field for the map. A new field has to go into both lists, or images
    // that differ in it alone would count as the same one.
    bool operator<(const ShadowImageKey& other) const
    {
        return std::tie (width, height, cornerKey, blurKey, argb)
               < std::tie (other.width, other.height, other.cornerKey, other.blurKey, other.argb);
    }
};

using ShadowCache = std::map<ShadowImageKey, juce::Image>;

// Shared by every editor of every instance in the process and never destroyed, so the
// references handed out stay valid however the editors come and go.
ShadowCache& shadowCache()
{
    // A std::map does not move its elements when others are inserted, which the references handed
    // out depend on too.
    static auto* cache = new ShadowCache();
    return *cache;
}

int effectiveBlur (int blur) { return juce::jmax (2, blur); }
// A blur of 52 gives 110 px and a blur of 0 counts as 2 and gives 10 px. The image is built and
// placed with this same figure, so the two uses must not drift apart.
int shadowMargin (int blur) { return 2 * effectiveBlur (blur) + 6; }
int atLeastOne (int size) { return size < 2 ? 1 : size; }

void paintShadow (juce::Graphics& g, const GlassPanelStyle::Shadow& shadow, float cornerRadius,
                  juce::Rectangle<float> bounds)
{
    if (shadow.colour.getAlpha() == 0)
        return;

    // The spread counts on both sides: a 300 px wide panel with a spread of 8 asks for a 316 px
    // shape. A negative spread can shrink the shape, but not below 1 px.
    const auto width = atLeastOne (juce::roundToInt (juce::jmax (0.0f, bounds.getWidth() + 2.0f * shadow.spread)));
    const auto height = atLeastOne (juce::roundToInt (juce::jmax (0.0f, bounds.getHeight() + 2.0f * shadow.spread)));
    const auto& image = getCachedShadowImage (width, height, shadow.colour, shadow.blur, cornerRadius);

    const auto margin = shadowMargin (shadow.blur);
    // Steps back by the margin so that the shape, not the image's border, lands at the spread
    // edge. For a panel at 0, 0 with blur 52, spread 8 and offset 16, the image goes to x = -8 -
    // 110 = -118 and y = 8 - 110 = -102.
    const auto x = juce::roundToInt (bounds.getX() - shadow.spread) - margin;
    const auto y = juce::roundToInt (bounds.getY() - shadow.spread + shadow.offsetY) - margin;

    // The image's alpha masks the current fill; the painter leaves the fill as it is.
    g.drawImageAt (image, x, y, true);
}
} // namespace

GlassPanelStyle GlassPanelStyle::standard()
{
    GlassPanelStyle style;
    style.shadow1 = { juce::Colours::black.withAlpha ((juce::uint8) 0x7a), 52, 8.0f, 16.0f };
    style.shadow2 = { juce::Colours::black.withAlpha ((juce::uint8) 0x3b), 32, 4.0f, 5.0f };
    style.bodyTopColour = juce::Colour (0xde0f0f12);
    style.bodyBottomColour = juce::Colour (0xd1030305);
    style.outlineColour = juce::Colour (0x33ffffff);
    style.glossColour = juce::Colour (0x1affffff);
    style.bandColour = juce::Colour (0x3d000000);
    style.cornerRadius = 12.0f;
    style.outlineThickness = 1.0f;
    return style;
}

void paintGlassPanel (juce::Graphics& g, const GlassPanelStyle& style, juce::Rectangle<float> bounds)
{
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();

    // Everything, the shadows too, is drawn inside the panel: they show through its body.
    juce::Path outline;
    outline.addRoundedRectangle (x, y, w, h, style.cornerRadius, style.cornerRadius, true, true, true, true);

    g.saveState();
    g.reduceClipRegion (outline, juce::AffineTransform());

    // Both shadows go before the first gradient fill is set; after it, their masks would be filled
    // with the body gradient instead of the caller's fill.
    paintShadow (g, style.shadow1, style.cornerRadius, bounds);
    paintShadow (g, style.shadow2, style.cornerRadius, bounds);

    g.setGradientFill (juce::ColourGradient (style.bodyTopColour, x, y, style.bodyBottomColour, x, y + h, false));
    g.fillRoundedRectangle (bounds, style.cornerRadius);

    // The gloss and the band keep 1.5 px clear of the edge where the outline runs. Panels under 3
    // px get an empty inner area, not a negative one.
    const auto innerX = x + 1.5f, innerY = y + 1.5f;
    const auto innerW = juce::jmax (0.0f, w - 3.0f), innerH = juce::jmax (0.0f, h - 3.0f);
    const auto centreX = innerX + innerW / 2.0f;

    const auto glossHeight = juce::jmin (innerH, 0.46f * h);
    g.setGradientFill (juce::ColourGradient (style.glossColour, centreX, innerY,
                                             style.glossColour.withAlpha ((juce::uint8) 0), centreX, innerY + glossHeight, false));
    g.fillRect (juce::Rectangle<float> (innerX, innerY, innerW, glossHeight));

    // In a panel 100 px high at y = 0 the band is 52 px high and starts at 46.5, so it slightly
    // overlaps the gloss, which ends at 47.5.
    const auto bandHeight = juce::jmin (innerH, 0.52f * h);
    const auto bandTop = innerY + innerH - bandHeight;
    g.setGradientFill (juce::ColourGradient (style.bandColour.withAlpha ((juce::uint8) 0), centreX, bandTop,
                                             style.bandColour, centreX, bandTop + bandHeight, false));
    g.fillRect (juce::Rectangle<float> (innerX, bandTop, innerW, bandHeight));

    // The half-pixel inset keeps a 1 px line wholly inside the clip; centred on the edge itself,
    // its outer half would be cut off.
    g.setColour (style.outlineColour);
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f),
                            style.cornerRadius, style.outlineThickness);

    g.restoreState();
}

const juce::Image& getCachedShadowImage (int width, int height, juce::Colour colour, int blur, float cornerRadius)
{
    width = atLeastOne (width);
    height = atLeastOne (height);

    const ShadowImageKey key { width, height, juce::roundToInt (cornerRadius * 100.0f), effectiveBlur (blur),
                               (int) colour.getARGB() };

    auto& cache = shadowCache();
    if (auto found = cache.find (key); found != cache.end())
        return found->second;

    const auto margin = shadowMargin (blur);
    juce::Image image (juce::Image::ARGB, width + 2 * margin, height + 2 * margin, true);
    {
        juce::Graphics g (image);
        g.setColour (colour);
        g.fillRoundedRectangle ((float) margin, (float) margin, (float) width, (float) height, cornerRadius);
    }

    // The margin is wider than the blur reaches, so the blurred edge never meets the border.
    stackblur::blur (image, juce::jmin (effectiveBlur (blur), stackblur::maxRadius));

    // Returns the image stored in the map, not the local one, which has been moved from by now.
    return cache.emplace (key, std::move (image)).first->second;
}

std::size_t getCachedShadowImageCount()
{
    return shadowCache().size();
}
