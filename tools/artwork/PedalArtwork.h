#pragma once

#include <juce_graphics/juce_graphics.h>

namespace korva::artwork
{

/** The typefaces of the embedded fonts, made from the same files the plug-in carries. */
struct Typefaces
{
    juce::Typeface::Ptr medium, light, bold, jost;
};

/** The editor background at twice the editor's size: header with the logo, the pedal
    with the knob bodies, labels, unlit LED, the mode lever in its "Vintage" position and
    the unpressed foot switch, and the two fader strips. */
juce::Image drawBackground (const Typefaces& typefaces);

/** The main knob's pointer mark alone; the knob body is part of the background. */
juce::Image drawKnobPointer();

/** The white knob: a light disc with a dark mark near its top. */
juce::Image drawWhiteKnob();

/** The lit LED with its glow, drawn over the unlit one while the pedal is active. */
juce::Image drawLitLed();

/** The foot switch while it is held down. */
juce::Image drawPressedFootswitch();

/** The mode switch with its lever in the "Modern" position. */
juce::Image drawModernLever();

} // namespace korva::artwork
