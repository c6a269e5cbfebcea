#include "EditorTestSupport.h"

#include "unit/toolkit/SyntheticInput.h"

/*  The editor's knobs and faders dragged with Shift pressed or released in the middle of
    the drag: the rate changes from that point on (500 px for the whole travel, 4000 px with
    Shift), and the value moves on from where it is instead of jumping. The press, the
    drags and the release stay one gesture for the host. */

using namespace korva::editortest;
using Editor = KorvaAudioProcessorEditor;

namespace
{

struct DragRow
{
    const char* name;
    juce::Slider& (*control) (Editor&);
    const char* id; // nullptr for the tuning knobs, which have no parameter
    double startProportion;
};

/** One drag event: the modifiers held and how far the mouse moved up since the last one. */
struct Step
{
    juce::ModifierKeys mods;
    float pixelsUp;
    double expectedMove; // in proportion of the travel
};

const juce::ModifierKeys plainDrag { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys shiftDrag { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };

constexpr double normal = 1.0 / 500.0, fine = 1.0 / 4000.0;

struct Sequence
{
    const char* name;
    juce::ModifierKeys pressMods;
    std::vector<Step> steps;
};

const Sequence sequences[] = {
    {
        "Shift pressed, then released",
        plainDrag,
        {
            { plainDrag, 100.0f, 100 * normal },
            { shiftDrag, 10.0f, 10 * fine },
            { shiftDrag, 20.0f, 20 * fine },
            { plainDrag, 20.0f, 20 * normal },
        },
    },
    {
        "Shift released, then pressed again",
        shiftDrag,
        {
            { shiftDrag, 100.0f, 100 * fine },
            { plainDrag, 10.0f, 10 * normal },
            { shiftDrag, -40.0f, -40 * fine },
            { shiftDrag, 8.0f, 8 * fine },
        },
    },
};

/** Counts the slider's own drag notifications. */
struct DragCount : juce::Slider::Listener
{
    int started = 0, ended = 0;

    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override { ++started; }
    void sliderDragEnded (juce::Slider*) override { ++ended; }
};

class ShiftMidDragTest : public EditorFixture, public ::testing::WithParamInterface<DragRow>
{
};

TEST_P (ShiftMidDragTest, ValueMovesOnFromWhereItIsAtTheNewRate)
{
    const auto& row = GetParam();
    auto& e = openEditor();
    auto& slider = row.control (e);

    for (const auto& sequence : sequences)
    {
        SCOPED_TRACE (sequence.name);
        slider.setValue (slider.proportionOfLengthToValue (row.startProportion), juce::sendNotificationSync);

        DragCount drags;
        slider.addListener (&drags);
        GestureLog gestures;
        if (row.id != nullptr)
            param (row.id).addListener (&gestures);

        auto position = slider.getLocalBounds().getCentre().toFloat();
        slider.mouseDown (korva::test::makeMouseEvent (slider, sequence.pressMods, position));
        auto before = slider.valueToProportionOfLength (slider.getValue());
        EXPECT_NEAR (before, row.startProportion, 1.0e-3);

        for (const auto& step : sequence.steps)
        {
            position.y -= step.pixelsUp;
            slider.mouseDrag (korva::test::makeMouseEvent (slider, step.mods, position));
            const auto after = slider.valueToProportionOfLength (slider.getValue());
            // Within a thousandth of the travel, the main knobs' 0.01 step; the smallest
            // move checked is twice that.
            EXPECT_NEAR (after - before, step.expectedMove, 1.0e-3)
                << step.pixelsUp << " px up " << (step.mods.isShiftDown() ? "with" : "without") << " Shift";
            before = after;
        }

        slider.mouseUp (korva::test::makeMouseEvent (slider, juce::ModifierKeys(), position));

        // One drag, one host gesture, however often Shift changed.
        EXPECT_EQ (drags.started, 1);
        EXPECT_EQ (drags.ended, 1);
        if (row.id != nullptr)
        {
            EXPECT_EQ (gestures.count ("begin"), 1);
            EXPECT_EQ (gestures.count ("end"), 1);
            param (row.id).removeListener (&gestures);
        }
        slider.removeListener (&drags);
    }
}

void PrintTo (const DragRow& row, std::ostream* os)
{
    *os << row.name;
}

#define CONTROL_BY_ID(id) [] (Editor& e) -> juce::Slider& { return korva::test::requireById<juce::Slider> (e, id); }

const DragRow dragRows[] = {
    { "drive", CONTROL_BY_ID ("driveKnob"), "korvaDrive", 0.3 },
    { "level", CONTROL_BY_ID ("levelKnob"), "korvaLevel", 0.3 },
    { "tone", CONTROL_BY_ID ("toneKnob"), "korvaTone", 0.3 },
    { "bite", CONTROL_BY_ID ("biteKnob"), "korvaBite", 0.3 },
    { "hpf", CONTROL_BY_ID ("hpfKnob"), "hpfHz", 0.6 }, // where a hertz is finer than the fine step
    { "mix", CONTROL_BY_ID ("mixKnob"), "globalMix", 0.3 },
    { "lpf", CONTROL_BY_ID ("lpfKnob"), "lpfHz", 0.3 },
    { "biteTuning", CONTROL_BY_ID ("biteSatKnob"), nullptr, 0.3 },
    { "driveTuning", CONTROL_BY_ID ("driveSatKnob"), nullptr, 0.3 },
    { "input", CONTROL_BY_ID ("inputSlider"), "inputGain", 0.5 },
    { "output", CONTROL_BY_ID ("outputSlider"), "outputGain", 0.5 },
};

INSTANTIATE_TEST_SUITE_P (Editor, ShiftMidDragTest, ::testing::ValuesIn (dragRows),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });

} // namespace
