#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <utility>

namespace zovAaxAutomation
{

/*  AAX hosts bind a control to a hardware controller, or open its automation, with a
    Control+Command click on it, and ask the editor which parameter lies under the mouse.
    Our controls are composites whose parts do not map one to one to parameters, so the
    editor's base lays a transparent shield over everything. The shield claims the mouse
    only for that click over a control that carries a parameter, and answers the host with
    the parameter it found. In other hosts there is no shield.
*/

/** A component that maps points inside itself to parameters implements this; the shield
    asks it before it reads the component's property. */
class ParameterHitTest
{
public:
    virtual ~ParameterHitTest() = default;

    /** The parameter index at a point in the component's own coordinates (-1 for none). */
    virtual int getParameterIndexAt (juce::Point<int> localPoint) = 0;
};

/** The editor's base: owns the shield in AAX hosts and answers the host's question. */
class Editor : public juce::AudioProcessorEditor
{
public:
    class GestureShield;

    explicit Editor (juce::AudioProcessor& editedProcessor);
    ~Editor() override;

    /** The index found by the shield's last claimed click when asked about the shield;
        -1 for any other component and in hosts other than AAX. */
    int getControlParameterIndex (juce::Component& component) override;

    /** The shield, or null outside AAX hosts. */
    GestureShield* getGestureShield() const noexcept { return gestureShield.get(); }

private:
    void installGestureShield();
    void removeGestureShield();

    std::unique_ptr<GestureShield> gestureShield;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};

class Editor::GestureShield : public juce::Component,
                              public juce::ComponentListener
{
public:
    explicit GestureShield (Editor& ownerEditor);
    ~GestureShield() override;

    void mouseDown (const juce::MouseEvent&) override;
    // A claimed gesture reaches no control underneath.
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override {}

    bool hitTest (int x, int y) override;

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentChildrenChanged (juce::Component&) override;

    /** Looks for the parameter of the control under a point in shield coordinates.
        `first` is true when a control that carries a parameter was found; `second` is
        its index, or -1 when it is out of range or cannot be automated. */
    std::pair<bool, int> findParameterAt (juce::Point<int> point);

    int getLastParameterIndex() const noexcept { return lastParameterIndex; }

    /** The raw modifier patterns of the automation click: Control, Command and the left
        button, with Shift and the other buttons up. Alt is never looked at. Command is
        bit 0x08, which only macOS sets. */
    static constexpr int hitTestMask = 0x7B, hitTestPattern = 0x1A;
    static constexpr int keyMask = 0x6B, keyPattern = 0x0A;
    static constexpr int buttonMask = 0x70, leftButtonOnly = 0x10;

private:
    int lastParameterIndex = -1;
    Editor* owner;
    bool lookupInProgress = false;
    bool restacking = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GestureShield)
};

/** Marks a control with the index of its parameter for the shield: in AAX hosts only,
    and only for a parameter that exists and can be automated; otherwise the property is
    left removed. Does nothing in other hosts. */
void tagAutomationParameter (juce::Component& control, juce::AudioProcessorValueTreeState& parameters,
                             const juce::String& parameterId);

} // namespace zovAaxAutomation
