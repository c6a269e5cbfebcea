/*
 * Checks that the editor's controls and the values behind them stay in step in both directions.
 * Sliders and on/off buttons run through tables: a test moves the control and reads the parameter,
 * then moves the parameter and pumps messages until the control agrees. Controls that need other
 * checks have cases of their own: the three-step limiter button, the phase delay control, the
 * tuning knobs and the small knob captions. The shared fixture supplies the processor and opens
 * the editor.
 */
#include "EditorTestSupport.h"

using namespace korva::editortest;
using Editor = KorvaAudioProcessorEditor;

namespace
{

//==============================================================================
// Sliders: the user moves the control, the parameter follows; the host moves the
// parameter, the control follows.

struct SliderRow
{
    // Becomes the last part of the test's name, so it must be unique in the table and use
    // characters that GoogleTest accepts there.
    const char* name;
    const char* componentId;
    const char* id;
    // The two values must lie further apart than near() tolerates. If they were equal, the wait
    // for the host's change would succeed on the position that the user's change left behind.
    double userValue; // plain value the user sets on the control
    double hostValue; // plain value the host sets on the parameter
};

class SliderBindingTest : public EditorFixture, public ::testing::WithParamInterface<SliderRow>
{
};

juce::Slider& sliderOf (Editor& e, const SliderRow& row) { return requireById<juce::Slider> (e, row.componentId); }

/** The plain value a parameter actually takes for a requested one (its range snaps). */
double legal (juce::RangedAudioParameter& p, double v) { return p.convertFrom0to1 (p.convertTo0to1 ((float) v)); }

// The tolerance scales with the expected value, b, and never drops below 0.001: for 3000 it is 3,
// for 1.5 it is 0.0015, for 0 it is 0.001.
bool near (double a, double b) { return std::abs (a - b) <= 1.0e-3 * std::max (1.0, std::abs (b)); }

TEST_P (SliderBindingTest, ControlAndParameterFollowEachOther)
{
    const auto& row = GetParam();
    auto& e = openEditor();
    auto& slider = sliderOf (e, row);

    auto& parameter = param (row.id);

    // The synchronous notification runs the slider's listeners inside setValue(), so the parameter
    // can be read on the next line without pumping messages.
    slider.setValue (row.userValue, juce::sendNotificationSync);
    EXPECT_TRUE (near (plain (row.id), legal (parameter, row.userValue))) << plain (row.id);

    korva::test::setPlainValue (params(), row.id, (float) row.hostValue);
    const auto expected = legal (parameter, row.hostValue);
    ASSERT_TRUE (korva::test::pumpMessagesUntil ([&]
                                                 { return near (slider.getValue(), expected); }))
        << slider.getValue();
}

// Reads the slider's reset settings and sends no mouse events. The parameter reports its default
// normalised, 0 to 1, so it is converted to a plain value before the comparison.
TEST_P (SliderBindingTest, DoubleClickAndAltClickReturnToTheDefault)
{
    const auto& row = GetParam();
    auto& e = openEditor();
    auto& slider = sliderOf (e, row);
    auto& parameter = param (row.id);

    EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
    EXPECT_NEAR (slider.getDoubleClickReturnValue(), parameter.convertFrom0to1 (parameter.getDefaultValue()), 1.0e-3);
}

const SliderRow sliderRows[] = {
    { "drive", "driveKnob", "korvaDrive", 7.0, 3.0 },
    { "level", "levelKnob", "korvaLevel", 2.0, 8.0 },
    { "tone", "toneKnob", "korvaTone", 6.5, 1.5 },
    { "bite", "biteKnob", "korvaBite", 4.0, 9.0 },
    { "input", "inputSlider", "inputGain", 6.0, -12.0 },
    { "output", "outputSlider", "outputGain", -3.0, 9.0 },
    { "hpf", "hpfKnob", "hpfHz", 120.0, 300.0 },
    { "mix", "mixKnob", "globalMix", 40.0, 75.0 },
    { "lpf", "lpfKnob", "lpfHz", 8000.0, 3000.0 },
};

INSTANTIATE_TEST_SUITE_P (Editor, SliderBindingTest, ::testing::ValuesIn (sliderRows),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });

//==============================================================================
// Buttons: a click toggles the parameter; a host change moves the button.

struct ButtonRow
{
    const char* name;
    const char* componentId;
    const char* id;
};

class ButtonBindingTest : public EditorFixture, public ::testing::WithParamInterface<ButtonRow>
{
};

TEST_P (ButtonBindingTest, ClickTogglesTheParameterAndTheHostMovesTheButton)
{
    const auto& row = GetParam();
    auto& e = openEditor();
    auto& button = requireById<juce::Button> (e, row.componentId);
    // Read from the parameter, not assumed, so a row works whether its parameter starts on or off.
    const bool before = param (row.id).getValue() > 0.5f;
    ASSERT_EQ (button.getToggleState(), before);

    // triggerClick() posts the click instead of running it, hence the wait below.
    button.triggerClick();
    ASSERT_TRUE (korva::test::pumpMessagesUntil ([&]
                                                 { return (param (row.id).getValue() > 0.5f) != before; }));

    // Sends the starting state again, the opposite of what the click left, so the button has to
    // move: from off, the click gives on and the host then sends 0.
    setNormalised (row.id, before ? 1.0f : 0.0f);
    ASSERT_TRUE (korva::test::pumpMessagesUntil ([&]
                                                 { return button.getToggleState() == before; }));
}

const ButtonRow buttonRows[] = {
    { "bypass", "bypassSwitch", "bypassOn" },
    { "mode", "modeSwitch", "korvaMode" },
    { "channelMode", "channelModeButton", "channelMode" },
    { "polarity", "polarityButton", "wetPolarity" },
    { "filters", "filterPlacementButton", "filterButton" },
};

INSTANTIATE_TEST_SUITE_P (Editor, ButtonBindingTest, ::testing::ValuesIn (buttonRows),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });

//==============================================================================

TEST_F (EditorFixture, LimiterButtonStepsOffSafeAggroOff)
{
    openEditor();
    auto& limiter = part<juce::Button> ("limiterModeButton");
    // Puts the cycle at a known step. Three clicks must then give SAFE, AGGRO and OFF, and the
    // last one shows that the cycle wraps round.
    setNormalised ("limiterButton", 0.0f);
    tick();
    ASSERT_EQ (limiter.getButtonText(), "OFF");

    const char* expected[] = { "SAFE", "AGGRO", "OFF" };
    for (auto* text : expected)
    {
        limiter.triggerClick();
        ASSERT_TRUE (korva::test::pumpMessagesUntil ([&]
                                                     { return limiter.getButtonText() == text; }))
            << text;
    }
}

TEST_F (EditorFixture, PhaseDelayControlReachesItsParameterThroughItsFunctions)
{
    openEditor();
    auto& delay = part<MsDelayForPhaseControl> ("phaseDelayControl");

    // Values outside the range are clamped on the way to the parameter: 7.5 is stored as 6 and -1
    // as 0.
    delay.setValueMs (7.5f);
    EXPECT_NEAR (plain ("msDelayForPhase"), 6.0f, 1.0e-4f);
    delay.setValueMs (-1.0f);
    EXPECT_NEAR (plain ("msDelayForPhase"), 0.0f, 1.0e-4f);

    korva::test::setPlainValue (params(), "msDelayForPhase", 2.25f);
    EXPECT_NEAR (delay.getValueMs(), 2.25f, 1.0e-3f);
}

TEST_F (EditorFixture, PhaseDelayControlShowsTheParameterAtOnceWithoutWritingIt)
{
    // Set before the editor exists, so the control has to pick the value up while it is built and
    // not from a later change.
    korva::test::setPlainValue (params(), "msDelayForPhase", 2.25f);

    struct Writes : juce::AudioProcessorParameter::Listener
    {
        int count = 0;
        void parameterValueChanged (int, float) override { ++count; }
        void parameterGestureChanged (int, bool) override { ++count; }
    } writes;
    // Added after the 2.25 is set, so that write is not counted. It is removed before writes goes
    // out of scope, as the parameter keeps a plain pointer to its listener.
    param ("msDelayForPhase").addListener (&writes);

    openEditor();

    param ("msDelayForPhase").removeListener (&writes);
    EXPECT_NEAR (part<MsDelayForPhaseControl> ("phaseDelayControl").getShownValueMs(), 2.25f, 1.0e-4f);
    EXPECT_EQ (writes.count, 0);
}

TEST_F (EditorFixture, SmallKnobTextsCarryTheirUnits)
{
    openEditor();

    for (auto [knob, unit] : { std::pair { "hpfKnob", "Hz" }, std::pair { "lpfKnob", "Hz" }, std::pair { "mixKnob", "%" } })
    {
        auto& slider = part<juce::Slider> (knob);
        EXPECT_TRUE (slider.getTextFromValue (slider.getValue()).endsWith (unit)) << knob;
    }
}

TEST_F (EditorFixture, TuningKnobsShowTwoDecimalsAndStoreClampedValues)
{
    openEditor();
    auto& biteSat = part<juce::Slider> ("biteSatKnob");
    auto& driveSat = part<juce::Slider> ("driveSatKnob");

    EXPECT_EQ (biteSat.getTextFromValue (2.5), "2.50x");
    EXPECT_EQ (driveSat.getTextFromValue (7.5), "7.50x");
    EXPECT_DOUBLE_EQ (biteSat.getDoubleClickReturnValue(), 2.5);
    EXPECT_DOUBLE_EQ (driveSat.getDoubleClickReturnValue(), 7.5);

    biteSat.setValue (25.0, juce::sendNotificationSync); // the knob's range stops it at 20
    EXPECT_FLOAT_EQ (processor->getBiteDriveFactor(), 20.0f);
    driveSat.setValue (3.33, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor->getDriveCurveTop(), 3.33f);
}

TEST_F (EditorFixture, SmallKnobCaptionShowsTheValueWhileDraggedThenHolds)
{
    openEditor();
    auto& mix = part<InteractiveSlider> ("mixKnob");
    auto& mixPopup = part<SmallKnobTextOverlay> ("mixValuePopup");

    // Calls the drag callbacks directly, in the order of a real drag: start, value change, end.
    // The value change has to refresh the caption's text while the caption is still in its touched
    // state.
    mix.onDragStart();
    EXPECT_EQ (mixPopup.overlayState, (int) SmallKnobTextOverlay::touched);
    mix.setValue (33.0, juce::sendNotificationSync);
    EXPECT_EQ (mixPopup.overrideText, mixPopup.getValueText());
    mix.onDragEnd();
    EXPECT_EQ (mixPopup.overlayState, (int) SmallKnobTextOverlay::holding);

    // A change that is not a drag leaves an idle caption alone.
    part<juce::Slider> ("lpfKnob").setValue (5000.0, juce::sendNotificationSync);
    EXPECT_EQ (part<SmallKnobTextOverlay> ("lpfValuePopup").overlayState, (int) SmallKnobTextOverlay::idle);
}

} // namespace
