/*
 * Paints a pedal panel with JUCE vector calls and returns it as one large ARGB background plus
 * five small images for parts that change or move over it. The background comes from passing one
 * Graphics through the drawing functions from back to front, so a later call covers what an
 * earlier one painted. The LED, lever and foot switch functions take a centre and a scale, which
 * lets the small images reuse the same radii on their own canvases. Nothing is kept between calls:
 * the constants at the top are the shared data, and the typefaces are the one input from outside.
 * Helpers leave their last fill set in the Graphics, so code that follows a call sets its own
 * before painting.
 */
#include "PedalArtwork.h"

// All positions are in background pixels: twice the editor's, since the background is
// drawn at half size. The places of the knobs, LED, switches and faders are where the
// editor puts its controls; the parts the editor draws over (pointer, lit LED, pressed
// switch, "Modern" lever) share their geometry with the background through the
// functions below, so the two always line up.

namespace korva::artwork
{
namespace
{
using juce::Colour;
using juce::Point;
using Rect = juce::Rectangle<float>;

constexpr float pi = juce::MathConstants<float>::pi;

// Palette.
const Colour pageDark { 0xff0b0b0d };
const Colour pageLift { 0xff19191d };
const Colour bodyTop { 0xff2c2d33 };
const Colour bodyBottom { 0xff17181b };
const Colour faceTop { 0xff25262b };
const Colour faceBottom { 0xff1b1c20 };
const Colour warmWhite { 0xfff2f0e9 };
const Colour greyText { 0xffa0a0a0 };
const Colour dimText { 0xff8e8e8e };
const Colour accent { 0xffd368ac };
const Colour pointerCyan { 0xff47ebf7 };
const Colour ledLit { 0xffff2e6e };

// Where the editor places its controls (background pixels).
constexpr int width = 1024, height = 1056;
const Point<float> driveCentre { 400.0f, 304.0f }, levelCentre { 624.0f, 304.0f };
const Point<float> toneCentre { 400.0f, 528.0f }, biteCentre { 624.0f, 528.0f };
const Point<float> ledCentre { 512.0f, 432.0f };
const Point<float> modeCentre { 512.0f, 722.0f };
const Point<float> footswitchCentre { 528.0f, 880.0f };
constexpr float inputTrackX = 136.0f, outputTrackX = 888.0f;
constexpr float trackTop = 352.0f, trackBottom = 704.0f;

// Spans x 264 to 760 and y 156 to 1034, so its centre line is x = 512, the middle of the 1024
// pixel page. The face, screws and pedal name are derived from it, while the control centres above
// are absolute and have to be moved by hand if it moves.
const Rect pedalBounds { 264.0f, 156.0f, 496.0f, 878.0f };

// Rotary sweep of the knobs: clockwise from 12 o'clock, JUCE's default 1.2 pi to 2.8 pi.
constexpr float sweepStart = 1.2f * pi, sweepEnd = 2.8f * pi;

// Radii shared by the background and the separate images.
constexpr float knobSkirtRadius = 66.0f, knobFaceRadius = 56.0f;
// The bezel's dark inner ring is the lens radius plus 2, so 19 of the 24 pixels are well and 5
// remain as visible metal. A larger lens eats into that metal.
constexpr float ledLensRadius = 17.0f, ledBezelRadius = 24.0f;
constexpr float modePlateRadius = 42.0f;
constexpr float leverAngle = 0.28f * pi; // either side of 12 o'clock
// The washer between them has a fixed radius of 35. A hexagon of radius 44 is about 38 from centre
// to flat side, so the washer stays inside the nut and still shows around the cap.
constexpr float nutRadius = 44.0f, capRadius = 30.0f;

juce::Image makeImage (int w, int h)
{
    // The last argument clears the pixels to transparent. The small images rely on it, since the
    // area around their shapes has to let the background show through.
    return juce::Image (juce::Image::ARGB, w, h, true);
}

// Angles are in radians, clockwise from 12 o'clock, the same convention as Path::addCentredArc, so
// ticks placed here meet the arc drawn there. With centre (400, 304), radius 84 and angle 0 the
// result is (400, 220).
Point<float> polar (Point<float> centre, float radius, float angleFromTop)
{
    return centre.getPointOnCircumference (radius, angleFromTop);
}

juce::Path circle (Point<float> c, float r)
{
    juce::Path p;
    p.addEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
    return p;
}

void fillCircle (juce::Graphics& g, Point<float> c, float r)
{
    g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
}

// Sets the fill without painting anything; the next fill call uses it. Both ends share x = 0, so
// the colour depends on y alone, and outside y0 to y1 the nearer end colour continues.
void verticalGradient (juce::Graphics& g, Colour top, Colour bottom, float y0, float y1)
{
    g.setGradientFill (juce::ColourGradient (top, 0.0f, y0, bottom, 0.0f, y1, false));
}

// The second gradient point lies r to the right of the centre because JUCE takes a radial
// gradient's radius from the distance between its two points. Beyond r the outer colour continues,
// so a shape larger than r is still filled.
void radialGradient (juce::Graphics& g, Colour inner, Point<float> c, Colour outer, float r)
{
    g.setGradientFill (juce::ColourGradient (inner, c, outer, c.translated (r, 0.0f), true));
}

// Kerning is a fraction of the font height, not pixels: 0.08 at height 44 adds about 3.5 pixels
// after a letter. Spacing therefore scales with the text.
juce::Font fontOf (const juce::Typeface::Ptr& typeface, float fontHeight, float kerning = 0.0f)
{
    return juce::Font (typeface).withHeight (fontHeight).withExtraKerningFactor (kerning);
}

void drawLabel (juce::Graphics& g, const juce::String& text, const juce::Font& font, Colour colour,
                Rect area, juce::Justification justification = juce::Justification::centred)
{
    g.setFont (font);
    g.setColour (colour);
    // The final false turns off the ellipsis, so text wider than its area is cut short without a
    // sign. Widen the area when raising a font's height or kerning.
    g.drawText (text, area, justification, false);
}

// Call this before filling the shape, because the shadow is also painted beneath the shape itself
// and would darken it if drawn afterwards. Radius and offset are whole pixels, which is why scaled
// callers round them.
void softShadow (juce::Graphics& g, const juce::Path& shape, int radius, Point<int> offset, float alpha)
{
    juce::DropShadow (juce::Colours::black.withAlpha (alpha), radius, offset).drawForPath (g, shape);
}

//==============================================================================
// Page, header and logo.

void drawPage (juce::Graphics& g)
{
    g.fillAll (pageDark);
    // The page corners lie more than 620 pixels from this centre, so the glow has already faded to
    // the plain page colour when it reaches them.
    radialGradient (g, pageLift, { 512.0f, 560.0f }, pageDark, 620.0f);
    g.fillRect (0, 128, width, height - 128);

    verticalGradient (g, Colour (0xff141417), Colour (0xff0e0e10), 0.0f, 128.0f);
    g.fillRect (0, 0, width, 128);
    g.setColour (Colour (0xff26262b));
    g.fillRect (0.0f, 126.0f, (float) width, 2.0f);
    g.setColour (accent.withAlpha (0.35f));
    g.fillRect (32.0f, 126.0f, 224.0f, 2.0f);
}

/** A diamond holding a soft-clipped wave: a signal pushed into a drive stage. */
void drawEmblem (juce::Graphics& g, Point<float> c, float size)
{
    juce::Path diamond;
    diamond.addRoundedRectangle (-size * 0.5f, -size * 0.5f, size, size, size * 0.18f);
    // The square is built around the origin, so the rotation turns it about its own centre and the
    // translation then carries it to c. In the reverse order it would swing around the image's top
    // left corner.
    diamond.applyTransform (juce::AffineTransform::rotation (pi * 0.25f).translated (c));

    g.setColour (Colour (0xff1a1a1e));
    g.fillPath (diamond);
    g.setGradientFill (juce::ColourGradient (accent, c.x - size * 0.6f, c.y, pointerCyan, c.x + size * 0.6f, c.y, false));
    g.strokePath (diamond, juce::PathStrokeType (3.0f));

    juce::Path wave;
    const float half = size * 0.42f;
    for (int i = 0; i <= 64; ++i)
    {
        const float t = (float) i / 64.0f;
        const float x = c.x - half + 2.0f * half * t;
        // One sine period is pushed through tanh, which flattens the peaks. At i = 16, t is 0.25
        // and the sine is 1, so tanh (2.6) gives about 0.99; with size 46 the point lies about 9.1
        // pixels above the centre. The minus sign is needed because y grows downwards.
        const float y = c.y - std::tanh (2.6f * std::sin (t * 2.0f * pi)) * size * 0.2f;
        if (i == 0)
            wave.startNewSubPath (x, y);
        else
            wave.lineTo (x, y);
    }

    g.setColour (warmWhite);
    g.strokePath (wave, juce::PathStrokeType (3.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawLogo (juce::Graphics& g, const Typefaces& t)
{
    drawEmblem (g, { 74.0f, 64.0f }, 46.0f);
    drawLabel (g, "KORVA", fontOf (t.jost, 44.0f, 0.08f), warmWhite, { 114.0f, 26.0f, 150.0f, 50.0f },
               juce::Justification::centredLeft);
    drawLabel (g, "zovrin", fontOf (t.light, 17.0f, 0.42f), greyText, { 116.0f, 76.0f, 150.0f, 22.0f },
               juce::Justification::centredLeft);
}

//==============================================================================
// Fader strips.

void drawFaderStrip (juce::Graphics& g, const Typefaces& t, float trackX, bool labelsOnLeft)
{
    const Rect strip (trackX - 60.0f, 300.0f, 120.0f, 536.0f);
    juce::Path stripPath;
    stripPath.addRoundedRectangle (strip, 20.0f);
    softShadow (g, stripPath, 22, { 0, 8 }, 0.55f);
    verticalGradient (g, Colour (0xff18181b), Colour (0xff111113), strip.getY(), strip.getBottom());
    g.fillPath (stripPath);
    g.setColour (Colour (0xff2a2a30));
    g.strokePath (stripPath, juce::PathStrokeType (1.5f));

    // The slot the thumb runs in; the meter is drawn over its middle.
    const Rect slot (trackX - 13.0f, trackTop - 14.0f, 26.0f, trackBottom - trackTop + 28.0f);
    g.setColour (Colour (0xff070708));
    g.fillRoundedRectangle (slot, 13.0f);
    // A second fill over the same slot adds a shadow under its upper edge; it fades out after 18
    // pixels and leaves the rest unchanged.
    verticalGradient (g, juce::Colours::black.withAlpha (0.6f), juce::Colours::transparentBlack, slot.getY(), slot.getY() + 18.0f);
    g.fillRoundedRectangle (slot, 13.0f);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    // The outline is one pixel larger on each side, so its corner radius grows from 13 to 14 to
    // stay concentric with the slot.
    g.drawRoundedRectangle (slot.expanded (1.0f), 14.0f, 1.0f);

    // +30 dB at the top, 0 dB in the middle, -30 dB at the bottom; a tick every 10 dB.
    const float tickSide = labelsOnLeft ? 1.0f : -1.0f;
    for (int i = 0; i <= 6; ++i)
    {
        // Steps are a sixth of the 352 pixel track, about 58.7 pixels for 10 dB. Indices 0, 3 and
        // 6 are the major ticks at y 352, 528 and 704, and the label texts below depend on exactly
        // those three.
        const float y = juce::jmap ((float) i, 0.0f, 6.0f, trackTop, trackBottom);
        const bool major = (i % 3) == 0;
        const float x0 = trackX + tickSide * 20.0f;
        const float x1 = x0 + tickSide * (major ? 14.0f : 8.0f);
        g.setColour (major ? Colour (0xff7a7a80) : Colour (0xff46464c));
        g.drawLine (x0, y, x1, y, 2.0f);

        if (major)
        {
            const juce::String text = i == 0 ? "+30" : (i == 3 ? "0" : "-30");
            // Labels go on the side opposite the ticks. Their 38 pixel box covers 20 to 58 pixels
            // from the track on either side, clear of the slot's 13 and inside the strip's 60.
            const float labelX = labelsOnLeft ? trackX - 58.0f : trackX + 20.0f;
            drawLabel (g, text, fontOf (t.medium, 15.0f), dimText, { labelX, y - 10.0f, 38.0f, 20.0f },
                       labelsOnLeft ? juce::Justification::centredRight : juce::Justification::centredLeft);
        }
    }
}

//==============================================================================
// The pedal enclosure.

void drawScrew (juce::Graphics& g, Point<float> c)
{
    softShadow (g, circle (c, 8.0f), 4, { 0, 2 }, 0.7f);
    g.setGradientFill (juce::ColourGradient (Colour (0xff8a8b90), c.translated (-5.0f, -6.0f),
                                             Colour (0xff2b2c30), c.translated (5.0f, 7.0f), false));
    fillCircle (g, c, 8.0f);
    g.setColour (Colour (0xff151518));
    // The cross slot is two lines through the centre: opposite ends are pi apart, and the second
    // line is a quarter turn from the first. The 0.3 radians tilt it by about 17 degrees.
    const auto a = polar (c, 6.0f, 0.3f), b = polar (c, 6.0f, 0.3f + pi);
    g.drawLine ({ a, b }, 2.2f);
    const auto d = polar (c, 6.0f, 0.3f + 0.5f * pi), e = polar (c, 6.0f, 0.3f + 1.5f * pi);
    g.drawLine ({ d, e }, 2.2f);
}

// Fills an image the size of the area with random black or white pixels, then paints it through
// the shape of the face.
void drawFaceTexture (juce::Graphics& g, const juce::Path& face, Rect area)
{
    // A fine powder-coat grain, the same on every run.
    juce::Image grain (juce::Image::ARGB, (int) area.getWidth(), (int) area.getHeight(), true);
    // The fixed seed makes the sequence repeat, but the pixels use it row by row, so changing the
    // area's width or the order of the two random calls below changes the pattern.
    juce::Random random (0x4b6f7276);
    juce::Image::BitmapData pixels (grain, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < grain.getHeight(); ++y)
        for (int x = 0; x < grain.getWidth(); ++x)
        {
            const bool light = random.nextBool();
            // The values run from 0 to 13 out of 255, about 5 percent at most. The cast selects
            // the withAlpha overload that takes 0 to 255 rather than the one taking a fraction.
            const auto alpha = (juce::uint8) random.nextInt (14);
            pixels.setPixelColour (x, y, (light ? juce::Colours::white : juce::Colours::black).withAlpha (alpha));
        }

    // Restores the clip when the function returns. Without it, whatever is drawn later on the same
    // Graphics would be cut to the face.
    juce::Graphics::ScopedSaveState state (g);
    // The grain is a plain rectangle, so this clip keeps it out of the face's rounded corners.
    g.reduceClipRegion (face);
    g.drawImageAt (grain, (int) area.getX(), (int) area.getY());
}

void drawEnclosure (juce::Graphics& g)
{
    juce::Path body;
    body.addRoundedRectangle (pedalBounds, 38.0f);
    softShadow (g, body, 40, { 0, 18 }, 0.85f);

    verticalGradient (g, bodyTop, bodyBottom, pedalBounds.getY(), pedalBounds.getBottom());
    g.fillPath (body);

    // Rim: light along the top edge, dark along the bottom.
    g.setGradientFill (juce::ColourGradient (Colour (0xff5a5b62), 0.0f, pedalBounds.getY(),
                                             Colour (0xff0c0c0e), 0.0f, pedalBounds.getBottom(), false));
    g.strokePath (body, juce::PathStrokeType (2.5f));

    const auto faceArea = pedalBounds.reduced (14.0f);
    juce::Path face;
    face.addRoundedRectangle (faceArea, 28.0f);
    verticalGradient (g, faceTop, faceBottom, faceArea.getY(), faceArea.getBottom());
    g.fillPath (face);
    drawFaceTexture (g, face, faceArea);

    // Dark at the top and light at the bottom, the reverse of the outer rim, which makes the face
    // look sunk into the body.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.55f), 0.0f, faceArea.getY(),
                                             juce::Colours::white.withAlpha (0.08f), 0.0f, faceArea.getBottom(), false));
    g.strokePath (face, juce::PathStrokeType (2.0f));

    // Accent line under the knob section, broken by the LED.
    g.setColour (accent.withAlpha (0.55f));
    g.fillRect (faceArea.getX() + 26.0f, 650.0f, faceArea.getWidth() - 52.0f, 2.0f);

    const auto inset = pedalBounds.reduced (24.0f);
    drawScrew (g, inset.getTopLeft());
    drawScrew (g, inset.getTopRight());
    drawScrew (g, inset.getBottomLeft());
    drawScrew (g, inset.getBottomRight());
}

//==============================================================================
// Knob bodies with their scales and names.

void drawKnobScale (juce::Graphics& g, Point<float> c)
{
    juce::Path arc;
    arc.addCentredArc (c.x, c.y, 92.0f, 92.0f, 0.0f, sweepStart, sweepEnd, true);
    // The sweep starts at the lower left and ends at the lower right, so a plain left to right
    // gradient is enough to go from grey at the minimum to the accent at the maximum.
    g.setGradientFill (juce::ColourGradient (Colour (0xff3a3a40), c.x - 92.0f, c.y, accent, c.x + 92.0f, c.y, false));
    g.strokePath (arc, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    for (int i = 0; i <= 20; ++i)
    {
        // The sweep is 1.6 pi, or 288 degrees, so neighbouring ticks are 14.4 degrees apart. Index
        // 10 lands on 2 pi, straight up, and even indices give 11 major ticks.
        const float angle = juce::jmap ((float) i, 0.0f, 20.0f, sweepStart, sweepEnd);
        const bool major = (i % 2) == 0;
        g.setColour (major ? Colour (0xff9a9aa0) : Colour (0xff55565c));
        g.drawLine ({ polar (c, major ? 74.0f : 76.0f, angle), polar (c, 84.0f, angle) }, major ? 2.4f : 1.6f);
    }
}

void drawKnobBody (juce::Graphics& g, Point<float> c)
{
    // The circle is already 6 pixels low and the shadow offset adds 6 more, so the shadow falls 12
    // pixels below the knob.
    softShadow (g, circle (c.translated (0.0f, 6.0f), knobSkirtRadius), 20, { 0, 6 }, 0.9f);

    // Knurled skirt.
    verticalGradient (g, Colour (0xff3a3b41), Colour (0xff101012), c.y - knobSkirtRadius, c.y + knobSkirtRadius);
    fillCircle (g, c, knobSkirtRadius);
    for (int i = 0; i < 72; ++i)
    {
        const float angle = (float) i * 2.0f * pi / 72.0f;
        // Dark and light grooves alternate 5 degrees apart. The count has to stay even, or two
        // alike would meet at 12 o'clock.
        g.setColour ((i % 2) == 0 ? juce::Colours::black.withAlpha (0.45f) : juce::Colours::white.withAlpha (0.07f));
        g.drawLine ({ polar (c, knobFaceRadius + 2.0f, angle), polar (c, knobSkirtRadius - 1.0f, angle) }, 2.0f);
    }
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawEllipse (c.x - knobSkirtRadius, c.y - knobSkirtRadius, 2.0f * knobSkirtRadius, 2.0f * knobSkirtRadius, 1.5f);

    // Face: a brushed cap lit from above.
    g.setGradientFill (juce::ColourGradient (Colour (0xff6a6b72), c.x, c.y - knobFaceRadius,
                                             Colour (0xff0e0e10), c.x, c.y + knobFaceRadius, false));
    // Painted 1.5 pixels wider than the face, which then covers the middle and leaves a thin edge,
    // bright above and dark below.
    fillCircle (g, c, knobFaceRadius + 1.5f);
    radialGradient (g, Colour (0xff3c3d43), c.translated (0.0f, -18.0f), Colour (0xff1d1e21), knobFaceRadius * 1.25f);
    fillCircle (g, c, knobFaceRadius);

    for (float r = 6.0f; r < knobFaceRadius; r += 3.0f)
    {
        // Odd radii get zero alpha, so the visible rings are 6 pixels apart, at 6, 12 and so on up
        // to 54.
        g.setColour (juce::Colours::white.withAlpha ((int (r) % 2) == 0 ? 0.025f : 0.0f));
        g.drawEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r, 1.0f);
    }

    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.10f), c.x, c.y - knobFaceRadius,
                                             juce::Colours::transparentWhite, c.x, c.y, false));
    // The ellipse ends slightly below the centre, where the gradient has already faded to nothing,
    // so the sheen shows no lower edge.
    g.fillEllipse (c.x - knobFaceRadius * 0.8f, c.y - knobFaceRadius * 0.95f, knobFaceRadius * 1.6f, knobFaceRadius);
}

void drawKnob (juce::Graphics& g, const Typefaces& t, Point<float> c, const juce::String& name)
{
    drawKnobScale (g, c);
    drawKnobBody (g, c);
    // The name sits in the 72 degree gap that the scale leaves at the bottom; the arc's ends are
    // about 74 pixels below the centre and the text box starts at 76.
    drawLabel (g, name, fontOf (t.bold, 21.0f, 0.16f), warmWhite, { c.x - 60.0f, c.y + 76.0f, 120.0f, 26.0f });
}

//==============================================================================
// LED, mode lever and foot switch; shared with the separate images.

void drawLedBezel (juce::Graphics& g, Point<float> c, float s)
{
    softShadow (g, circle (c, ledBezelRadius * s), juce::roundToInt (6 * s), { 0, juce::roundToInt (2 * s) }, 0.8f);
    g.setGradientFill (juce::ColourGradient (Colour (0xffb8b9be), c.translated (0.0f, -ledBezelRadius * s),
                                             Colour (0xff303136), c.translated (0.0f, ledBezelRadius * s), false));
    fillCircle (g, c, ledBezelRadius * s);
    g.setColour (Colour (0xff0c0c0e));
    fillCircle (g, c, (ledLensRadius + 2.0f) * s);
}

void drawUnlitLens (juce::Graphics& g, Point<float> c, float s)
{
    radialGradient (g, Colour (0xff5a1426), c.translated (-3.0f * s, -4.0f * s), Colour (0xff22060e), ledLensRadius * s);
    fillCircle (g, c, ledLensRadius * s);
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    g.fillEllipse (c.x - 8.0f * s, c.y - 12.0f * s, 10.0f * s, 6.0f * s);
}

void drawLitLens (juce::Graphics& g, Point<float> c, float s, float glowRadius)
{
    juce::ColourGradient glow (ledLit.withAlpha (0.55f), c, ledLit.withAlpha (0.0f), c.translated (glowRadius, 0.0f), true);
    // The extra stop makes the glow drop faster than a straight fade, which would still have an
    // alpha of about 0.36 at this point.
    glow.addColour (0.35, ledLit.withAlpha (0.28f));
    g.setGradientFill (glow);
    fillCircle (g, c, glowRadius);

    juce::ColourGradient lens (Colour (0xffffe0ea), c.translated (-2.0f * s, -3.0f * s),
                               Colour (0xffa00c3a), c.translated (ledLensRadius * s, 0.0f), true);
    lens.addColour (0.45, ledLit);
    g.setGradientFill (lens);
    fillCircle (g, c, ledLensRadius * s);
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    // Same offsets as the highlight of the unlit lens, so the glint stays in place when the lit
    // image covers it.
    g.fillEllipse (c.x - 8.0f * s, c.y - 12.0f * s, 10.0f * s, 6.0f * s);
}

void drawModeSwitch (juce::Graphics& g, Point<float> c, float s, bool modern)
{
    const float r = modePlateRadius * s;

    // Chrome ring around a dark well; opaque, so a lever drawn over the other position
    // hides the one underneath.
    g.setGradientFill (juce::ColourGradient (Colour (0xffc9cacf), c.translated (0.0f, -r), Colour (0xff2a2b2f), c.translated (0.0f, r), false));
    fillCircle (g, c, r);
    radialGradient (g, Colour (0xff17171a), c.translated (0.0f, 6.0f * s), Colour (0xff050506), r);
    fillCircle (g, c, r - 3.5f * s);

    const float angle = modern ? leverAngle : -leverAngle;
    // At scale 1 the tip is about 24 pixels to the side of the pivot and 20 above it, to the left
    // when modern is false and to the right when it is true.
    const auto tip = polar (c, 31.0f * s, angle);

    // The bat: a tapered chrome lever from the pivot to a ball tip.
    juce::Path bat;
    // The corners go up one side of the lever and down the other, 6.5 from the axis at the pivot
    // and 3.5 at the tip. Swapping two of them would make the outline cross itself.
    bat.startNewSubPath (polar (c, 6.5f * s, angle - 0.5f * pi));
    bat.lineTo (polar (tip, 3.5f * s, angle - 0.5f * pi));
    bat.lineTo (polar (tip, 3.5f * s, angle + 0.5f * pi));
    bat.lineTo (polar (c, 6.5f * s, angle + 0.5f * pi));
    bat.closeSubPath();

    juce::Path shadow (bat);
    // Lever and ball share one path and one fill, so the translucent black is not applied twice
    // where they overlap.
    shadow.addPath (circle (tip, 6.5f * s));
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillPath (shadow, juce::AffineTransform::translation (2.5f * s, 4.0f * s));

    // A vector at right angles to the lever. Using it for the gradient keeps the bright side on
    // the lever's left edge for either tilt.
    const auto across = polar (c, 8.0f * s, angle + 0.5f * pi) - c;
    g.setGradientFill (juce::ColourGradient (Colour (0xfff4f4f6), c - across, Colour (0xff5b5c62), c + across, false));
    g.fillPath (bat);

    juce::Path nut;
    // Drawn after the lever so that it hides the lever's wide base. The pi / 6 turn puts a flat
    // side at the top, unlike the foot switch nut, which has a corner there.
    nut.addPolygon (c, 6, 11.0f * s, pi / 6.0f);
    g.setGradientFill (juce::ColourGradient (Colour (0xffd9dade), c.translated (-8.0f * s, -10.0f * s), Colour (0xff3b3c41), c.translated (8.0f * s, 10.0f * s), false));
    g.fillPath (nut);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.strokePath (nut, juce::PathStrokeType (1.0f * s));

    radialGradient (g, juce::Colours::white, tip.translated (-2.0f * s, -2.5f * s), Colour (0xff6c6d73), 8.0f * s);
    fillCircle (g, tip, 6.5f * s);
}

// Draws the complete switch in both states. The pressed version covers the resting one because its
// opaque nut and washer reach beyond the resting cap and that cap's shadow.
void drawFootswitch (juce::Graphics& g, Point<float> c, float s, bool pressed)
{
    juce::Path nut;
    nut.addPolygon (c, 6, nutRadius * s, 0.0f);
    if (! pressed)
        softShadow (g, nut, juce::roundToInt (14 * s), { 0, juce::roundToInt (6 * s) }, 0.85f);

    g.setGradientFill (juce::ColourGradient (Colour (0xff9d9ea4), c.translated (-20.0f * s, -36.0f * s),
                                             Colour (0xff26272b), c.translated (20.0f * s, 36.0f * s), false));
    g.fillPath (nut);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (nut, juce::PathStrokeType (1.2f * s));

    // Washer.
    g.setGradientFill (juce::ColourGradient (Colour (0xff6e6f75), c.translated (0.0f, -36.0f * s), Colour (0xff1e1f22), c.translated (0.0f, 36.0f * s), false));
    fillCircle (g, c, 35.0f * s);

    // Cap: raised and bright at rest, sunk and darker while held.
    const float capR = (pressed ? capRadius - 2.0f : capRadius) * s;
    const auto cap = c.translated (0.0f, (pressed ? 1.5f : -2.0f) * s);
    g.setColour (juce::Colours::black.withAlpha (pressed ? 0.4f : 0.7f));
    fillCircle (g, c.translated (0.0f, (pressed ? 2.0f : 4.0f) * s), capR + 1.5f * s);

    const auto light = pressed ? Colour (0xffbfc0c5) : Colour (0xfff4f4f6);
    const auto dark = pressed ? Colour (0xff3a3b40) : Colour (0xff4c4d53);
    radialGradient (g, light, cap.translated (-9.0f * s, -12.0f * s), dark, capR * 1.45f);
    fillCircle (g, cap, capR);

    // Start, end and step scale together, so the number of rings does not depend on s. A resting
    // cap at scale 1 gets five, from 10.5 to 26.5.
    for (float r = capR * 0.35f; r < capR - 2.0f * s; r += 4.0f * s)
    {
        g.setColour (juce::Colours::black.withAlpha (0.12f));
        g.drawEllipse (cap.x - r, cap.y - r, 2.0f * r, 2.0f * r, 1.0f * s);
    }

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawEllipse (cap.x - capR, cap.y - capR, 2.0f * capR, 2.0f * capR, 1.2f * s);
}

// Paints the controls in their resting state: LED off, lever to the left, foot switch released.
// The enclosure has to be there first, since its opaque fill would cover them.
void drawControls (juce::Graphics& g, const Typefaces& t)
{
    drawKnob (g, t, driveCentre, "DRIVE");
    drawKnob (g, t, levelCentre, "LEVEL");
    drawKnob (g, t, toneCentre, "TONE");
    drawKnob (g, t, biteCentre, "BITE");

    drawLedBezel (g, ledCentre, 1.0f);
    drawUnlitLens (g, ledCentre, 1.0f);

    drawModeSwitch (g, modeCentre, 1.0f, false);
    const auto modeFont = fontOf (t.bold, 16.0f, 0.14f);
    // The two mode labels mirror each other around x = 512: this one ends 60 pixels to the left
    // and the next begins 60 to the right, matching the lever's two tilts.
    drawLabel (g, "VINTAGE", modeFont, warmWhite.withAlpha (0.85f), { 330.0f, 672.0f, 122.0f, 24.0f }, juce::Justification::centredRight);
    drawLabel (g, "MODERN", modeFont, warmWhite.withAlpha (0.85f), { 572.0f, 672.0f, 122.0f, 24.0f }, juce::Justification::centredLeft);
    drawLabel (g, "MODE", fontOf (t.medium, 14.0f, 0.3f), dimText, { 452.0f, 768.0f, 120.0f, 20.0f });

    drawFootswitch (g, footswitchCentre, 1.0f, false);
}

void drawPedalName (juce::Graphics& g, const Typefaces& t)
{
    const float centreX = pedalBounds.getCentreX();
    drawLabel (g, "KORVA", fontOf (t.jost, 50.0f, 0.22f), warmWhite, { centreX - 160.0f, 936.0f, 320.0f, 52.0f });
    // The middle dot is two UTF-8 bytes, so the text needs CharPointer_UTF8; the plain constructor
    // expects ASCII. The space after the escape matters too, because a hex digit directly after
    // it, such as the d of drive, would be read as part of the escape.
    drawLabel (g, juce::String (juce::CharPointer_UTF8 ("zovrin  \xc2\xb7  drive")), fontOf (t.light, 15.0f, 0.4f), greyText, { centreX - 160.0f, 986.0f, 320.0f, 20.0f });
}
} // namespace

//==============================================================================
juce::Image drawBackground (const Typefaces& typefaces)
{
    auto image = makeImage (width, height);
    juce::Graphics g (image);

    // Must come first, as it fills the whole image.
    drawPage (g);
    drawLogo (g, typefaces);
    drawFaderStrip (g, typefaces, inputTrackX, true);
    drawFaderStrip (g, typefaces, outputTrackX, false);
    drawEnclosure (g);
    drawControls (g, typefaces);
    drawPedalName (g, typefaces);
    return image;
}

juce::Image drawKnobPointer()
{
    auto image = makeImage (121, 121);
    juce::Graphics g (image);
    g.setColour (pointerCyan);
    // The mark's middle is at x = 60.5, exactly the centre of the 121 pixel image, so turning the
    // image about its centre moves the mark on a circle without wobble, 30.5 to 40.5 pixels out.
    g.fillRoundedRectangle (56.0f, 20.0f, 9.0f, 10.0f, 3.0f);
    return image;
}

juce::Image drawWhiteKnob()
{
    auto image = makeImage (128, 128);
    juce::Graphics g (image);
    const Point<float> c { 64.0f, 64.0f };
    const float r = 58.0f;

    softShadow (g, circle (c, r), 5, { 0, 2 }, 0.45f);
    radialGradient (g, juce::Colours::white, c.translated (-10.0f, -16.0f), Colour (0xffe6e7e8), r);
    fillCircle (g, c, r);
    g.setColour (Colour (0xffc4c5c8));
    g.drawEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r, 1.2f);

    g.setColour (Colour (0xff2d2d2d));
    // The mark is sized from r: its centre is 36.25 pixels above the knob's and its radius is
    // 7.25, so its outer edge reaches three quarters of the way to the rim.
    fillCircle (g, c.translated (0.0f, -0.625f * r), 0.125f * r);
    return image;
}

juce::Image drawLitLed()
{
    // Shown at two thirds of its size over the 128 x 96 background pixels of the LED.
    constexpr float s = 0.75f;
    auto image = makeImage (96, 72);
    juce::Graphics g (image);
    // The 96 pixel width stands for 128 background pixels, hence the 0.75: the lens is drawn at
    // 12.75 and shows at 17 again. The glow radius is in image pixels and not scaled; 35 leaves
    // one pixel to the upper and lower borders.
    drawLitLens (g, { 48.0f, 36.0f }, s, 35.0f);
    return image;
}

juce::Image drawPressedFootswitch()
{
    auto image = makeImage (96, 96);
    juce::Graphics g (image);
    // Scale 1 and a 96 pixel canvas mean one image pixel for one background pixel, with the nut
    // centred.
    drawFootswitch (g, { 48.0f, 48.0f }, 1.0f, true);
    return image;
}

juce::Image drawModernLever()
{
    // Shown at 96 x 96 background pixels.
    constexpr float s = 0.75f;
    auto image = makeImage (72, 72);
    juce::Graphics g (image);
    // The 72 pixels stand for 96, so the plate's radius of 31.5 shows as the background's 42.
    // Changing the image size means changing s by the same ratio.
    drawModeSwitch (g, { 36.0f, 36.0f }, s, true);
    return image;
}

} // namespace korva::artwork
