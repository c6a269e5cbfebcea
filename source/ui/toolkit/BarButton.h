#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/Clock.h"

#include <functional>

/*  The flat text button of the editor, its dialogs and the slot menu.

    The owner picks the look by writing the public members right after construction
    (and calls repaint itself after a later change): the grey style, whose text turns
    light when the button is on, or the filled style with its own fill and text colours.
    The hover amount fades over 250 ms on a 33 ms timer that runs only while a fade is
    in progress. A popup-menu click goes to onContextMenu instead of clicking, and the
    button never takes a key: Return and Space travel on to its parents.

    Component properties read from the button itself:
    - "menuHoverLock" (bool): the hover stays raised, e.g. while a menu it opened shows;
    - "role" (text): "shortcut" gives the keyboard-shortcut toggle its accent hover.
*/
class BarButton : public juce::Button,
                  public juce::Timer
{
public:
    BarButton (const juce::String& text, const juce::Font& font);
    ~BarButton() override;

    std::function<void (const juce::MouseEvent&)> onContextMenu;

    juce::Font font;
    bool showAsOn = false; // grey style: light text as if the button were on
    bool drawOutline = false;
    bool lightText = false;
    float cornerRadius = 12.0f;
    bool roundTopLeft = true;
    bool roundTopRight = true;
    bool roundBottomRight = true;
    bool roundBottomLeft = true;
    bool filledStyle = false;
    bool accentHover = false; // filled style: hover towards the accent colour
    bool useCustomColours = false;
    juce::Colour customFillColour { 0x00000000 };
    juce::Colour customTextColour { 0x00000000 };
    bool contrastText = false; // black or white by the fill's brightness
    bool swallowNextMouseUp = false;
    bool hoverBlendsBackground = false;
    bool hoverRing = true;

    float hoverAmount = 0.0f;
    float hoverFrom = 0.0f;
    float hoverTo = 0.0f;
    juce::uint32 hoverStartMs = 0;
    bool hoverAnimating = false;

    juce::Justification textJustification { juce::Justification::centred };
    int textInset = 0;

    /** The hover fade's time source; tests replace it. */
    zovrin::ui::MillisecondClock clock;

    static constexpr int hoverTimerIntervalMs = 33;
    static constexpr float hoverFadeMs = 250.0f;

    /** Fades the hover amount towards the target from wherever it is now. */
    void setHoverTarget (float target);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void timerCallback() override;

private:
    bool isMenuHoverLocked() const;
    bool hasShortcutRole() const;
    juce::Path makeShape (juce::Rectangle<float> area, float radius) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarButton)
};
