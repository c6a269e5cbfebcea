/*
 * Exercises the layer that covers an AAX editor and catches the host's automation click, from
 * tagging controls to the index given back to the host. A processor is created under a chosen
 * wrapper type, and an editor built on it tags its controls with parameter indices. The tests then
 * follow a click: the shield's hit test claims it, mouse-down looks up the control beneath, and
 * the editor reports the remembered index when asked about the shield. Current modifiers and the
 * event's own modifiers are separate inputs, so tests set them separately.
 */
#include "editor/GestureShield.h"
#include "processor/PluginProcessor.h"
#include "ui/rescale/RescaleEditor.h"
#include "support/QuietProcessor.h"

#include <gtest/gtest.h>

#include <memory>

/*  The gesture shield over a stand-in editor with a few tagged controls. Linux never
    produces the Command bit (0x08), so the automation click is made by setting the raw
    current modifiers; an "AAX" processor comes from setTypeOfNextNewPlugin. */

namespace
{
using Shield = zovAaxAutomation::Editor::GestureShield;
using juce::AudioProcessor;

// The sum of 0x02, 0x08 and 0x10. The case tables build on it by adding 0x01 for Shift, 0x04 for
// Alt, 0x20 for the right button and 0x40 for the middle one.
constexpr int automationClick = 0x1A; // Control, Command, left button

//==============================================================================
class ShieldTestProcessor : public korva::test::QuietProcessor
{
public:
    // makeLayout is static because it runs while the parameters member is still being constructed.
    ShieldTestProcessor() : QuietProcessor ("ShieldTest"), parameters (*this, nullptr, "ShieldTest", makeLayout()) {}

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        using Float = juce::AudioParameterFloat;
        return { std::make_unique<Float> (juce::ParameterID { "drive", 1 }, "Drive", 0.0f, 10.0f, 5.0f),
                 std::make_unique<Float> (juce::ParameterID { "level", 1 }, "Level", 0.0f, 10.0f, 5.0f),
                 std::make_unique<Float> (juce::ParameterID { "internal", 1 }, "Internal", juce::NormalisableRange<float> (0.0f, 1.0f),
                                          0.5f, juce::AudioParameterFloatAttributes().withAutomatable (false)),
                 std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "mode", 1 }, "Mode", false) };
    }

    // The id has to be one from makeLayout: getParameter returns null for an unknown one, and the
    // result is dereferenced directly.
    int indexOf (const juce::String& id) { return parameters.getParameter (id)->getParameterIndex(); }

    juce::AudioProcessorValueTreeState parameters;
};

// A processor takes its wrapper type from this setting during construction and keeps it, so the
// type must be set before make_unique. Resetting it afterwards keeps later processors from
// inheriting it.
std::unique_ptr<ShieldTestProcessor> makeProcessor (AudioProcessor::WrapperType type)
{
    AudioProcessor::setTypeOfNextNewPlugin (type);
    auto processor = std::make_unique<ShieldTestProcessor>();
    AudioProcessor::setTypeOfNextNewPlugin (AudioProcessor::wrapperType_Undefined);
    return processor;
}

/** Maps its left half to "level" and its right half to nothing, whatever its property says. */
struct SplitControl : public juce::Component, public zovAaxAutomation::ParameterHitTest
{
    int leftIndex = -1;
    // The point is in the control's own coordinates. At the 50 px width used here the border is x
    // = 25, so x = 5 gives leftIndex and x = 45 gives -1.
    int getParameterIndexAt (juce::Point<int> p) override { return p.x < getWidth() / 2 ? leftIndex : -1; }
};

/** A knob made of parts: the tag sits on the knob, clicks land on its caption. */
struct CompositeKnob : public juce::Component
{
    CompositeKnob() { addAndMakeVisible (caption); }
    // In a 50 px knob this leaves a 30 px caption starting at (10, 10). A point such as (2, 2) in
    // the caption is (12, 12) in the knob, so the hit lands on an untagged child and the tag has
    // to be found on its parent.
    void resized() override { caption.setBounds (getLocalBounds().reduced (10)); }
    juce::Label caption;
};

//==============================================================================
/** An editor on the shield base with one control of each kind, on a grid of 60 px cells. */
class StandInEditor : public zovAaxAutomation::Editor
{
public:
    // The order matters at the end: setSize triggers resized, which lays out children that have to
    // exist by then. Components start out invisible, and getComponentAt finds nothing in an
    // invisible editor, hence the closing setVisible.
    explicit StandInEditor (ShieldTestProcessor& p) : zovAaxAutomation::Editor (p)
    {
        for (auto* c : std::initializer_list<juce::Component*> { &drive, &level, &mode, &internal, &presetDisplay,
                                                                 &nameField, &outOfRange, &disabledKnob, &group,
                                                                 &composite, &split })
            addAndMakeVisible (c);

        group.addAndMakeVisible (groupedKnob);

        using zovAaxAutomation::tagAutomationParameter;
        tagAutomationParameter (drive, p.parameters, "drive");
        tagAutomationParameter (level, p.parameters, "level");
        tagAutomationParameter (mode, p.parameters, "mode");
        tagAutomationParameter (internal, p.parameters, "internal");
        tagAutomationParameter (nameField, p.parameters, "drive");
        tagAutomationParameter (disabledKnob, p.parameters, "drive");
        tagAutomationParameter (groupedKnob, p.parameters, "level");
        tagAutomationParameter (composite, p.parameters, "level");
        tagAutomationParameter (split, p.parameters, "drive");
        // The index is written directly because tagAutomationParameter accepts only ids. With four
        // parameters 999 is out of range, and this property is present even when the wrapper type
        // is not AAX.
        outOfRange.getProperties().set (zovAaxAutomationParameter, 999);

        // The tag says "drive" while the hit-test interface answers "level", so a lookup result
        // shows which of the two was used.
        split.leftIndex = p.indexOf ("level");
        disabledKnob.setEnabled (false);
        // Only the group is disabled. Its knob then counts as disabled through its parent,
        // although its own flag is untouched.
        group.setEnabled (false);

        setSize (400, 300);
        setVisible (true);
    }

    void resized() override
    {
        const juce::Component* order[] = { &drive, &level, &mode, &internal, &presetDisplay, &nameField,
                                           &outOfRange, &disabledKnob, &group, &composite, &split };
        int i = 0;
        for (auto* c : order)
        {
            // Six cells to a row, each 60 px wide with a 50 px control in it. The group has index
            // 8, so it sits at (8 % 6 * 60, 8 / 6 * 60) = (120, 60), and its knob begins at (125,
            // 65) in the editor.
            const_cast<juce::Component*> (c)->setBounds ((i % 6) * 60, (i / 6) * 60, 50, 50);
            ++i;
        }
        groupedKnob.setBounds (5, 5, 40, 40);
    }

    // Converts from the control's coordinates to the editor's, which also works for the knob
    // nested inside the group.
    juce::Point<int> centreOf (juce::Component& c) { return getLocalPoint (&c, c.getLocalBounds().getCentre()); }
    // The grid ends at x = 350 and y = 110, so this point lies inside the 400 by 300 editor but on
    // no control.
    juce::Point<int> background() const { return { 380, 280 }; }

    juce::Slider drive, level, internal, outOfRange, disabledKnob, groupedKnob;
    juce::ToggleButton mode;
    juce::TextButton presetDisplay { "Default" };
    juce::TextEditor nameField;
    juce::Component group;
    CompositeKnob composite;
    SplitControl split;
};

// rawMods goes into the event only and leaves the framework's current modifiers alone. The
// position is relative to the target; editor coordinates fit the shield because it covers the
// editor from its origin.
juce::MouseEvent mouseEventWith (juce::Component& target, int rawMods, juce::Point<int> position)
{
    const auto now = juce::Time::getCurrentTime();
    const auto pos = position.toFloat();
    return { juce::Desktop::getInstance().getMainMouseSource(), pos, juce::ModifierKeys (rawMods),
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &target, &target, now, pos, now, 1, false };
}

/** Sets the framework's current modifiers for a scope. */
struct ScopedModifiers
{
    explicit ScopedModifiers (int raw) { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (raw); }
    // Clears the modifiers instead of restoring the earlier ones, so nested scopes would lose the
    // outer setting.
    ~ScopedModifiers() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
};

//==============================================================================
class AaxShieldTest : public ::testing::Test
{
protected:
    void TearDown() override { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }

    // Declaration order is construction order: the editor needs the processor and the shield
    // reference needs the editor. Destruction runs in reverse, so the processor outlives the
    // editor. The type has to be AAX, because getGestureShield returns null for the other types
    // tested and is dereferenced here.
    std::unique_ptr<ShieldTestProcessor> processor = makeProcessor (AudioProcessor::wrapperType_AAX);
    std::unique_ptr<StandInEditor> editor = std::make_unique<StandInEditor> (*processor);
    Shield& shield = *editor->getGestureShield();
};

} // namespace

//==============================================================================
TEST (GestureShieldOutsideAax, NoShieldNoTagsAndNoIndex)
{
    for (auto type : { AudioProcessor::wrapperType_Undefined, AudioProcessor::wrapperType_VST3,
                       AudioProcessor::wrapperType_LV2, AudioProcessor::wrapperType_Standalone,
                       AudioProcessor::wrapperType_AudioUnit })
    {
        SCOPED_TRACE (AudioProcessor::getWrapperTypeDescription (type));
        auto processor = makeProcessor (type);
        StandInEditor editor (*processor);

        EXPECT_EQ (editor.getGestureShield(), nullptr);
        // Eleven controls are added directly in the constructor, so a twelfth child would be a
        // shield. The grouped knob belongs to the group, which is why it is checked separately
        // after the loop.
        EXPECT_EQ (editor.getNumChildComponents(), 11);

        for (auto* child : editor.getChildren())
        {
            EXPECT_EQ (editor.getControlParameterIndex (*child), -1);

            // The stand-in sets this one's property by hand.
            if (child != &editor.outOfRange)
            {
                EXPECT_FALSE (child->getProperties().contains (zovAaxAutomationParameter));
            }
        }

        EXPECT_EQ (editor.getControlParameterIndex (editor), -1);
        EXPECT_FALSE (editor.groupedKnob.getProperties().contains (zovAaxAutomationParameter));
    }
}

TEST_F (AaxShieldTest, TagsCarryTheHostIndexOfAutomatableParameters)
{
    // The default of -100 equals no parameter index, nor the -1 used for "none", so a missing tag
    // cannot pass for a valid one.
    const auto tagOf = [] (juce::Component& c)
    { return c.getProperties().getWithDefault (zovAaxAutomationParameter, -100); };

    EXPECT_EQ ((int) tagOf (editor->drive), processor->indexOf ("drive"));
    EXPECT_EQ ((int) tagOf (editor->level), processor->indexOf ("level"));
    EXPECT_EQ ((int) tagOf (editor->mode), processor->indexOf ("mode"));
    EXPECT_EQ ((int) tagOf (editor->groupedKnob), processor->indexOf ("level"));
    EXPECT_NE (processor->indexOf ("drive"), processor->indexOf ("level"));

    // A parameter that cannot be automated leaves its control untagged.
    EXPECT_FALSE (editor->internal.getProperties().contains (zovAaxAutomationParameter));

    // Tagging again with an unknown id removes the old tag.
    zovAaxAutomation::tagAutomationParameter (editor->drive, processor->parameters, "noSuchParameter");
    EXPECT_FALSE (editor->drive.getProperties().contains (zovAaxAutomationParameter));
}

TEST_F (AaxShieldTest, CoversTheWholeEditorAndStaysOnTop)
{
    // The last child is the frontmost one in the framework's z-order. The rest of the test
    // disturbs that order by adding, raising, inserting at the back and removing controls, and
    // expects the shield to be last after each step.
    EXPECT_EQ (editor->getChildren().getLast(), &shield);
    EXPECT_TRUE (shield.isVisible());
    EXPECT_EQ (shield.getBounds(), editor->getLocalBounds());

    editor->setSize (512, 528);
    EXPECT_EQ (shield.getBounds(), juce::Rectangle<int> (0, 0, 512, 528));

    juce::Slider lateControl;
    editor->addAndMakeVisible (lateControl);
    EXPECT_EQ (editor->getChildren().getLast(), &shield);

    editor->drive.toFront (false);
    EXPECT_EQ (editor->getChildren().getLast(), &shield);

    juce::Slider hiddenControl;
    editor->addChildComponent (hiddenControl, 0);
    EXPECT_EQ (editor->getChildren().getLast(), &shield);

    editor->removeChildComponent (&lateControl);
    editor->removeChildComponent (&hiddenControl);
    EXPECT_EQ (editor->getChildren().getLast(), &shield);
}

TEST_F (AaxShieldTest, HitTestClaimsOnlyTheAutomationClickOverAParameterControl)
{
    struct Case
    {
        const char* what;
        juce::Point<int> point;
        int modifiers;
        bool claimed;
    };

    auto& e = *editor;
    const auto onDrive = e.centreOf (e.drive);

    // A claim needs all bits of 0x1A and none of 0x01, 0x20 or 0x40. Alt makes 0x1E and still
    // passes; Shift makes 0x1B and does not. An index beyond the list is claimed as well, because
    // the hit test asks only whether there is a tagged control, not whether its index is valid.
    const Case cases[] = {
        { "drive, automation click", onDrive, automationClick, true },
        { "mode switch", e.centreOf (e.mode), automationClick, true },
        { "drive, Alt too (never examined)", onDrive, automationClick | 0x04, true },
        { "drive, Shift too", onDrive, automationClick | 0x01, false },
        { "drive, right button too", onDrive, automationClick | 0x20, false },
        { "drive, middle button too", onDrive, automationClick | 0x40, false },
        { "drive, right instead of left", onDrive, 0x0A | 0x20, false },
        { "drive, no button", onDrive, 0x0A, false },
        { "drive, Control only", onDrive, 0x12, false },
        { "drive, Command only", onDrive, 0x18, false },
        { "drive, plain click", onDrive, 0x10, false },
        { "untagged preset display", e.centreOf (e.presetDisplay), automationClick, false },
        { "tagged text field", e.centreOf (e.nameField), automationClick, false },
        { "disabled knob", e.centreOf (e.disabledKnob), automationClick, false },
        { "knob in a disabled group", e.centreOf (e.groupedKnob), automationClick, false },
        { "index beyond the list", e.centreOf (e.outOfRange), automationClick, true },
        { "part of a tagged composite", e.getLocalPoint (&e.composite.caption, juce::Point<int> (2, 2)), automationClick, true },
        { "background", e.background(), automationClick, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const ScopedModifiers mods (c.modifiers);

        EXPECT_EQ (shield.hitTest (c.point.x, c.point.y), c.claimed);

        // The framework routes the click to whatever getComponentAt finds: the shield when
        // it claims the click, the control beneath otherwise.
        EXPECT_EQ (e.getComponentAt (c.point) == &shield, c.claimed);
    }
}

TEST_F (AaxShieldTest, AModalComponentKeepsTheClick)
{
    const ScopedModifiers mods (automationClick);
    const auto p = editor->centreOf (editor->drive);
    // Establishes that the click would be claimed, so the refusal further down can only come from
    // the modal component.
    ASSERT_TRUE (shield.hitTest (p.x, p.y));

    juce::Component menu;
    menu.enterModalState (false);
    ASSERT_NE (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_FALSE (shield.hitTest (p.x, p.y));

    // Modal state is global, so it has to be left again. The claim must return at once, with no
    // message loop run in between.
    menu.exitModalState (0);
    EXPECT_TRUE (shield.hitTest (p.x, p.y));
}

TEST_F (AaxShieldTest, LookupFindsTheParameterOfTheControlBeneath)
{
    struct Case
    {
        const char* what;
        juce::Point<int> point;
        bool found;
        int index;
    };

    // Takes a point inside a control, for rows where the exact spot matters and the centre would
    // not do.
    const auto at = [this] (juce::Component& c, juce::Point<int> local)
    { return editor->getLocalPoint (&c, local); };

    const Case cases[] = {
        { "drive", editor->centreOf (editor->drive), true, processor->indexOf ("drive") },
        { "level", editor->centreOf (editor->level), true, processor->indexOf ("level") },
        { "caption of a tagged knob", at (editor->composite.caption, { 1, 1 }), true, processor->indexOf ("level") },
        { "index beyond the list", editor->centreOf (editor->outOfRange), true, -1 },
        { "hit-test interface, left half", at (editor->split, { 5, 25 }), true, processor->indexOf ("level") },
        { "hit-test interface, right half", at (editor->split, { 45, 25 }), true, -1 },
        { "untagged control", editor->centreOf (editor->presetDisplay), false, -1 },
        { "text field", editor->centreOf (editor->nameField), false, -1 },
        { "disabled", editor->centreOf (editor->disabledKnob), false, -1 },
        { "background", editor->background(), false, -1 },
        { "outside the editor", { 1000, 1000 }, false, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The pair separates two outcomes that share index -1: true means a parameter control was
        // found without a usable index, false means there was no such control. No modifiers are
        // set here, so the lookup works without them.
        const auto [found, index] = shield.findParameterAt (c.point);
        EXPECT_EQ (found, c.found);
        EXPECT_EQ (index, c.index);
    }

    // A tag naming a parameter that cannot be automated is found but reported as -1.
    editor->internal.getProperties().set (zovAaxAutomationParameter, processor->indexOf ("internal"));
    // The property had to be set by hand, because tagAutomationParameter leaves a control untagged
    // when its parameter is not automatable.
    EXPECT_EQ (shield.findParameterAt (editor->centreOf (editor->internal)), std::make_pair (true, -1));
}

TEST_F (AaxShieldTest, MouseDownRemembersTheParameterForTheHost)
{
    const auto driveIndex = processor->indexOf ("drive");
    const auto onDrive = editor->centreOf (editor->drive);

    {
        const ScopedModifiers mods (automationClick);
        // The event carries just the left button (0x10), while Control and Command come from the
        // current modifiers, so both sources take part in the decision.
        shield.mouseDown (mouseEventWith (shield, 0x10, onDrive));
    }

    // The remembered index is reported for the shield alone. Asking about the control that was
    // clicked, or about the editor, still gives -1.
    EXPECT_EQ (editor->getControlParameterIndex (shield), driveIndex);
    EXPECT_EQ (editor->getControlParameterIndex (editor->drive), -1);
    EXPECT_EQ (editor->getControlParameterIndex (*editor), -1);

    // The index stays until the next mouse-down; the other gesture callbacks do nothing.
    shield.mouseDrag (mouseEventWith (shield, 0x10, onDrive));
    shield.mouseUp (mouseEventWith (shield, 0, onDrive));
    shield.mouseDoubleClick (mouseEventWith (shield, 0x10, onDrive));
    EXPECT_EQ (editor->getControlParameterIndex (shield), driveIndex);

    struct Case
    {
        const char* what;
        int current, event;
        juce::Point<int> point;
        int expected;
    };

    // The event must show the left button alone, and the current modifiers must hold Control and
    // Command without Shift. Unlike the hit test, mouse-down accepts 0x0A, where the current state
    // lacks the button. Row order matters: the second row follows a remembered "level" and so
    // proves that a rejected click clears the index, and the 0x0A row follows a -1, so its drive
    // index must be new.
    const Case cases[] = {
        { "level", automationClick, 0x10, editor->centreOf (editor->level), processor->indexOf ("level") },
        { "right button in the event", automationClick, 0x20, onDrive, -1 },
        { "left and right buttons", automationClick, 0x30, onDrive, -1 },
        { "Shift held", automationClick | 0x01, 0x10, onDrive, -1 },
        { "Command not held", 0x12, 0x10, onDrive, -1 },
        { "Control and Command without the button state", 0x0A, 0x10, onDrive, driveIndex },
        { "untagged control", automationClick, 0x10, editor->centreOf (editor->presetDisplay), -1 },
        { "index beyond the list", automationClick, 0x10, editor->centreOf (editor->outOfRange), -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const ScopedModifiers mods (c.current);
        shield.mouseDown (mouseEventWith (shield, c.event, c.point));
        EXPECT_EQ (editor->getControlParameterIndex (shield), c.expected);
    }
}

TEST_F (AaxShieldTest, TheScaleWrapperPassesTheHostsQuestionOn)
{
    auto content = std::make_unique<StandInEditor> (*processor);
    // The raw pointer is taken before ownership moves into the wrapper, and stays usable for as
    // long as the wrapper keeps the content alive.
    auto* inner = content.get();
    zovRescale::Editor wrapper (*processor, std::move (content), "KORVA-ShieldTest", juce::Font (14.0f));

    auto& innerShield = *inner->getGestureShield();
    {
        const ScopedModifiers mods (automationClick);
        innerShield.mouseDown (mouseEventWith (innerShield, 0x10, inner->centreOf (inner->level)));
    }

    // The question goes to the outer editor but names the inner shield, so the right index can
    // only come from the wrapped editor. The two checks after it make sure that other components
    // still give -1.
    EXPECT_EQ (wrapper.getControlParameterIndex (innerShield), processor->indexOf ("level"));
    EXPECT_EQ (wrapper.getControlParameterIndex (inner->level), -1);
    EXPECT_EQ (wrapper.getControlParameterIndex (wrapper), -1);
}

TEST_F (AaxShieldTest, DestroyingTheEditorTakesTheShieldAlong)
{
    // A SafePointer turns null when its component is deleted, so it can be read after the reset.
    // The fixture's shield reference dangles from then on and must not be used.
    juce::Component::SafePointer<juce::Component> watched (&shield);
    editor.reset();
    EXPECT_EQ (watched.getComponent(), nullptr);
}
