/*
 * Checks that the plug-in editor's controls follow the processor's parameters, slots, bus layout
 * and transport. Cases that need no window change the processor, refresh the editor by hand with a
 * sync, a tick or a direct label update, and then read the controls. Cases about change messages,
 * timers and meters put the editor on the desktop and pump the message loop until a condition
 * holds, since that work arrives asynchronously. Bus layout and transport are read at a throttled
 * rate, so a change to them may need a wait before a tick shows it. The timer cases record the
 * times of processor ticks and vertical blanks and count how many coincide.
 */
#include "EditorParts.h"
#include "EditorTestSupport.h"
#include "support/ShownSlot.h"
#include "support/CaseNames.h"

using namespace korva::editortest;
using namespace korva::editorparts;
using korva::state::SlotId;
using korva::test::pumpMessagesUntil;
using korva::test::shownSlot;
using Editor = KorvaAudioProcessorEditor;

namespace
{

/** Lets well over the editor's throttle interval pass, so the next tick does the throttled
    work (reading the bus layout and the transport) whenever it last did it. */
void letTheThrottleIntervalPass()
{
    // The counter is an unsigned 32-bit value, so the difference stays right when it wraps: from
    // 0xfffffff0 to 0x54 still gives 100.
    const auto from = juce::Time::getMillisecondCounter();
    // A failed assertion returns from this helper alone; the calling test carries on to its own
    // checks.
    ASSERT_TRUE (pumpMessagesUntil ([from]
                                    { return juce::Time::getMillisecondCounter() - from >= 100; }));
}

//==============================================================================
// Bypass: LED and dimming layer.

TEST_F (EditorFixture, BypassOnHidesTheLedAndFadesTheDimmingInToItsHold)
{
    auto& e = openEditor();
    ASSERT_FALSE (bypassOverlay (e).isVisible());

    // The parameter has to change before the sync, which compares it with what the editor shows
    // and starts the fade.
    setNormalised ("bypassOn", 1.0f);
    e.syncUiFromParameters();

    EXPECT_FALSE (ledDisplay (e).isVisible());
    ASSERT_TRUE (bypassOverlay (e).isVisible());
    // Later ticks are given times relative to the overlay's own start, so the fade is checked at
    // exact points without sleeping.
    const auto start = bypassOverlay (e).phaseStartMs;
    EXPECT_FLOAT_EQ (bypassOverlay (e).getAlpha(), 0.0f);

    // The fade is linear over 250 ms up to 0.72: at 125 ms it is halfway, 0.36, and at 250 ms it
    // has arrived.
    bypassOverlay (e).tick (start + 125);
    EXPECT_NEAR (bypassOverlay (e).getAlpha(), 0.36f, 0.02f);
    bypassOverlay (e).tick (start + 250);
    EXPECT_NEAR (bypassOverlay (e).getAlpha(), 0.72f, 0.01f);
    // Long after the end the alpha must stay at the hold value, and the layer must stay visible,
    // because bypass is still on.
    bypassOverlay (e).tick (start + 5000);
    EXPECT_NEAR (bypassOverlay (e).getAlpha(), 0.72f, 0.01f);
    EXPECT_TRUE (bypassOverlay (e).isVisible());
}

TEST_F (EditorFixture, BypassOffFadesTheDimmingOutFromWhereItIs)
{
    auto& e = openEditor();
    setNormalised ("bypassOn", 1.0f);
    e.syncUiFromParameters();
    // Stops the fade-in partway: 100 of 250 ms gives about 0.72 * 0.4 = 0.29, well clear of both
    // ends.
    bypassOverlay (e).tick (bypassOverlay (e).phaseStartMs + 100);
    const auto alphaAtSwitch = bypassOverlay (e).getAlpha();
    // The checks below compare against a fraction of this alpha, so they would mean little if it
    // were close to zero.
    ASSERT_GT (alphaAtSwitch, 0.1f);

    setNormalised ("bypassOn", 0.0f);
    e.syncUiFromParameters();

    EXPECT_TRUE (ledDisplay (e).isVisible());
    // The fade-out begins at the alpha reached so far. Starting from the 0.72 hold instead would
    // show as a jump in brightness.
    EXPECT_FLOAT_EQ (bypassOverlay (e).startAlpha, alphaAtSwitch);
    const auto start = bypassOverlay (e).phaseStartMs;
    // The fade-out also takes 250 ms whatever alpha it starts from, so about 0.29 has dropped to
    // about 0.14 after 125 ms.
    bypassOverlay (e).tick (start + 125);
    EXPECT_NEAR (bypassOverlay (e).getAlpha(), alphaAtSwitch / 2.0f, 0.03f);
    // Ten milliseconds past the end the layer must be hidden, not just transparent.
    bypassOverlay (e).tick (start + 260);
    EXPECT_FALSE (bypassOverlay (e).isVisible());
}

TEST_F (EditorFixture, BypassOffLeavesAHiddenTransparentDimmingAlone)
{
    auto& e = openEditor();
    setNormalised ("bypassOn", 1.0f);
    e.syncUiFromParameters();
    // Puts the layer by hand into the state a finished fade-out leaves, while the editor still
    // believes bypass is on.
    bypassOverlay (e).setVisible (false);
    bypassOverlay (e).setAlpha (0.0f);
    const auto phaseStart = bypassOverlay (e).phaseStartMs;

    setNormalised ("bypassOn", 0.0f);
    e.syncUiFromParameters();

    EXPECT_FALSE (bypassOverlay (e).isVisible());
    // An unchanged start time shows that no new fade was begun; a fade here would bring an already
    // invisible layer back for nothing.
    EXPECT_EQ (bypassOverlay (e).phaseStartMs, phaseStart);
}

//==============================================================================
// Header controls.

TEST_F (EditorFixture, FilterAndPolarityButtonsFollowTheirParameters)
{
    auto& e = openEditor();
    // Pairs fill and text colour in the order headerToggleColours returns them, so both are
    // compared at once.
    const auto colours = [] (BarButton& b)
    { return std::pair { b.customFillColour, b.customTextColour }; };

    // The filter state flips on each pass, so the button has to change back as well as forth. The
    // last pair gives the two parameters different values, which would expose a button reading the
    // other one's.
    for (auto [filterPost, inverted] : { std::pair { true, true }, std::pair { false, false }, std::pair { true, false } })
    {
        setNormalised ("filterButton", filterPost ? 1.0f : 0.0f);
        setNormalised ("wetPolarity", inverted ? 1.0f : 0.0f);
        tick();

        EXPECT_EQ (filterPlacementButton (e).getButtonText(), filterPost ? "FILTERS: POST" : "FILTERS: PRE");
        EXPECT_EQ (polarityButton (e).getButtonText(), inverted ? "PH 180" : "PH 0");
        // The expected colours come from the editor's own function, so this checks which state
        // each button passes to it rather than the colour values.
        EXPECT_EQ (colours (filterPlacementButton (e)), Editor::headerToggleColours (filterPost, false));
        EXPECT_EQ (colours (polarityButton (e)), Editor::headerToggleColours (inverted, false));
        EXPECT_TRUE (filterPlacementButton (e).useCustomColours);
    }
}

struct LimiterCase
{
    // A plain index; the test converts it to the normalised 0 to 1 value that the parameter takes.
    int index;
    const char* text;
    // Both are ARGB with the alpha in the top byte, so 0xff at the front means opaque.
    juce::uint32 fill, textColour;
};

class LimiterButtonTest : public EditorFixture, public ::testing::WithParamInterface<LimiterCase>
{
};

TEST_P (LimiterButtonTest, ShowsTheIndexInTextAndColour)
{
    const auto& c = GetParam();
    auto& e = openEditor();

    // The parameter's own range does the conversion, so the test does not have to know how the
    // indices are spaced between 0 and 1.
    setNormalised ("limiterButton", param ("limiterButton").convertTo0to1 ((float) c.index));
    tick();

    EXPECT_EQ (limiterModeButton (e).getButtonText(), c.text);
    EXPECT_EQ (limiterModeButton (e).customFillColour.getARGB(), c.fill);
    EXPECT_EQ (limiterModeButton (e).customTextColour.getARGB(), c.textColour);
}

// SAFE and AGGRO share a fill and differ in text colour, so neither colour check alone would tell
// the three states apart.
INSTANTIATE_TEST_SUITE_P (Editor, LimiterButtonTest,
                          ::testing::Values (LimiterCase { 0, "OFF", 0xff2d2d2d, 0xffffffff },
                                             LimiterCase { 1, "SAFE", 0xffe6e7e8, 0xffffffff },
                                             LimiterCase { 2, "AGGRO", 0xffe6e7e8, 0xff2d2d2d }),
                          [] (const ::testing::TestParamInfo<LimiterCase>& testInfo)
                          { return korva::test::caseName (testInfo.param.text); });

struct ChannelCase
{
    // Used unchanged as the test's suffix, so it must be unique and made of letters, digits or
    // underscores. The shown text would not do, as "MONO" occurs twice.
    const char* name;
    juce::AudioChannelSet input, output;
    // The value for the channelMode parameter. With a mono layout it makes no difference to the
    // button, as the monoDual case shows.
    bool dualMono;
    const char* text;
    // Covers mouse handling and toggling together: a mono layout leaves no mode to choose, so the
    // button lets clicks through.
    bool clickable;
};

class ChannelModeTest : public EditorFixture, public ::testing::WithParamInterface<ChannelCase>
{
};

TEST_P (ChannelModeTest, ButtonReadsTheLayoutWithinOneThrottledTick)
{
    const auto& c = GetParam();
    auto& e = openEditor();

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (c.input);
    layout.outputBuses.add (c.output);
    // Asserted because a refused layout would leave the previous one in place and the checks below
    // would test the wrong case.
    ASSERT_TRUE (processor->setBusesLayout (layout));
    setNormalised ("channelMode", c.dualMono ? 1.0f : 0.0f);

    letTheThrottleIntervalPass();
    tick();

    EXPECT_EQ (channelModeButton (e).getButtonText(), c.text);
    // Both flags start at the opposite of what is expected, so the checks pass only if the call
    // really writes them. For mono they start true and must come back false.
    bool clicks = ! c.clickable, childClicks = ! c.clickable;
    channelModeButton (e).getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_EQ (clicks, c.clickable);
    EXPECT_EQ (childClicks, c.clickable);
    EXPECT_EQ (channelModeButton (e).getClickingTogglesState(), c.clickable);

    if (! c.clickable)
    {
        // The disabled look has a translucent fill: alpha 0x8c is 140 of 255, about 55 percent.
        EXPECT_EQ (channelModeButton (e).customFillColour.getARGB(), 0x8c2d2d2du);
        EXPECT_EQ (channelModeButton (e).customTextColour.getARGB(), 0xff8e8e8eu);
        // A button that ignores the mouse must not keep a hover highlight from before.
        EXPECT_FLOAT_EQ (channelModeButton (e).hoverAmount, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (Editor, ChannelModeTest,
                          ::testing::Values (
                              ChannelCase { "stereo", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), false, "STEREO", true },
                              ChannelCase { "dualMono", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true, "DUAL MONO", true },
                              ChannelCase { "mono", juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), false, "MONO", false },
                              ChannelCase { "monoDual", juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), true, "MONO", false }),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });

TEST_F (EditorFixture, ChannelModeReturnsWhenTheLayoutIsStereoAgain)
{
    auto& e = openEditor();
    juce::AudioProcessor::BusesLayout mono { { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } };
    juce::AudioProcessor::BusesLayout stereo { { juce::AudioChannelSet::stereo() }, { juce::AudioChannelSet::stereo() } };

    ASSERT_TRUE (processor->setBusesLayout (mono));
    // Each layout change gets its own wait. The tick that picks up mono restarts the throttle
    // interval, so a tick straight after the second change could skip reading the layout.
    letTheThrottleIntervalPass();
    tick();
    ASSERT_EQ (channelModeButton (e).getButtonText(), "MONO");

    ASSERT_TRUE (processor->setBusesLayout (stereo));
    letTheThrottleIntervalPass();
    tick();
    EXPECT_EQ (channelModeButton (e).getButtonText(), "STEREO");
}

//==============================================================================
// Preset display.

struct LabelCase
{
    const char* name;
    // UTF-8 bytes, decoded explicitly by the test; a plain juce::String constructor expects ASCII.
    const char* id;
    bool dirty;
    const char* shown;
};

class PresetLabelTest : public EditorFixture, public ::testing::WithParamInterface<LabelCase>
{
};

// The label takes the part of the id after its last slash, replaces a blank name with "Default",
// adds " *" when edited and puts a space on both sides. "User/Sub/Name" with the mark set becomes
// " Name * ".
TEST_P (PresetLabelTest, ShowsTheNamePartPaddedWithTheEditedMark)
{
    const auto& c = GetParam();
    auto& e = openEditor();

    // The label shows what the shown slot holds: its id and, with a baseline, its mark.
    // The slot's own state is pasted back with them.
    const auto baseline = processor->getSlotsView().baseline (shownSlot (e));
    juce::MemoryBlock snapshot;
    ASSERT_TRUE (processor->getSlotBlob (shownSlot (e), snapshot));
    ASSERT_TRUE (processor->pasteIntoSlot (shownSlot (e), snapshot,
                                           { juce::CharPointer_UTF8 (c.id), c.dirty, true, { baseline.begin(), baseline.end() } }));
    // Called directly, so this tests how the text is built and not when the editor decides to
    // refresh it.
    e.updatePresetLabel();

    EXPECT_EQ (presetDisplay (e).getButtonText(), juce::String (juce::CharPointer_UTF8 (c.shown)));
}

// A slash in first or last place does not split the id, since one side would be empty: "Factory/"
// and "/Name" are shown whole. In the utf8 case the escape \xa4 ends at the "l" because that is
// not a hex digit; a letter from a to f there would be read as part of the escape.
INSTANTIATE_TEST_SUITE_P (Editor, PresetLabelTest,
                          ::testing::Values (LabelCase { "nested", "User/Sub/Name", true, " Name * " },
                                             LabelCase { "plain", "Plain", false, " Plain " },
                                             LabelCase { "slashLast", "Factory/", false, " Factory/ " },
                                             LabelCase { "slashFirst", "/Name", false, " /Name " },
                                             LabelCase { "empty", "", false, " Default " },
                                             LabelCase { "blank", "   ", true, " Default * " },
                                             LabelCase { "factory", "Factory/Heat", false, " Heat " },
                                             LabelCase { "utf8", "User/K\xc3\xa4lte", false, " K\xc3\xa4lte " }),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });

TEST_F (EditorFixture, ActiveSlotsEditedFlagReachesTheLabelThroughTheTimer)
{
    auto& e = openEditor();
    ASSERT_EQ (presetDisplay (e).getButtonText(), " Default ");

    // The flag changes without a message being dispatched: only the timer can show it.
    const auto baseline = processor->getSlotBaseline (SlotId::A);
    const auto markSlotA = [&] (bool edited)
    {
        // Slot A's current state and name are pasted back onto it, so the edited mark is all that
        // differs between calls.
        juce::MemoryBlock snapshot;
        ASSERT_TRUE (processor->getSlotBlob (SlotId::A, snapshot));
        ASSERT_TRUE (processor->pasteIntoSlot (SlotId::A, snapshot,
                                               { processor->getSlotPresetName (SlotId::A), edited, true, { baseline.begin(), baseline.end() } }));
        // Confirms that the processor holds the mark before the label is checked, so a later
        // failure points at the editor.
        ASSERT_EQ (processor->isSlotEdited (SlotId::A), edited);
    };

    markSlotA (true);
    tick();
    EXPECT_EQ (presetDisplay (e).getButtonText(), " Default * ");

    // Clearing the mark must also reach the label, not just setting it.
    markSlotA (false);
    tick();
    EXPECT_EQ (presetDisplay (e).getButtonText(), " Default ");
}

//==============================================================================
// Change messages need the editor on screen (handleAsyncUpdate returns while hidden).

juce::MemoryBlock stateWith (std::function<void (KorvaAudioProcessor&)> prepare)
{
    // A separate processor builds the state, so the one under test sees nothing before the
    // restore. The block holds its own bytes and outlives this local.
    KorvaAudioProcessor source;
    prepare (source);
    juce::MemoryBlock block;
    source.getStateInformation (block);
    return block;
}

TEST_F (EditorFixture, FollowsTheHostRestoringAStateWithTheOtherSlotActive)
{
    KORVA_REQUIRE_DISPLAY();
    auto& e = openEditor();
    showOnDesktop();
    ASSERT_EQ (shownSlot (e), SlotId::A);

    const auto state = stateWith ([] (KorvaAudioProcessor& p)
                                  {
        p.switchToSlotB();
        p.setSlotPresetName (SlotId::B, "User/Bass Slot"); });
    processor->setStateInformation (state.getData(), (int) state.getSize());
    // The processor has switched by the time the restore returns; the editor follows once its
    // message is dispatched, hence the pumping below.
    ASSERT_FALSE (processor->isSlotAActive());

    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return shownSlot (e) == SlotId::B; }));
    EXPECT_TRUE (slotBButton (e).showAsOn);
    EXPECT_FALSE (slotAButton (e).showAsOn);
    EXPECT_EQ (presetDisplay (e).getButtonText(), " Bass Slot ");

    // And back to A.
    const auto stateA = stateWith ([] (KorvaAudioProcessor& p)
                                   { p.setSlotPresetName (SlotId::A, "User/Lead"); });
    // This state's source stayed on slot A, so restoring it has to move the editor back from B.
    processor->setStateInformation (stateA.getData(), (int) stateA.getSize());
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return shownSlot (e) == SlotId::A; }));
    EXPECT_TRUE (slotAButton (e).showAsOn);
    EXPECT_EQ (presetDisplay (e).getButtonText(), " Lead ");
}

TEST_F (EditorFixture, AChangeWhileHiddenIsAppliedWhenShownAgain)
{
    KORVA_REQUIRE_DISPLAY();
    auto& e = openEditor();
    showOnDesktop();

    e.setVisible (false);
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return ! e.isShowing(); }));
    // With the timer stopped, a refresh by tick cannot be what updates the label later in this
    // test.
    EXPECT_FALSE (e.isTimerRunning());

    const auto state = stateWith ([] (KorvaAudioProcessor& p)
                                  { p.setSlotPresetName (SlotId::A, "User/Hidden Change"); });
    // The restore happens while the editor is hidden, so its change has to be kept until the
    // editor is shown.
    processor->setStateInformation (state.getData(), (int) state.getSize());

    // The change message arrives while hidden and waits.
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return e.hasPendingProcessorChange(); }));
    // Nothing takes it while hidden: what was posted runs, and three periods of a 16 ms
    // timer (the editor's) pass.
    korva::test::pumpTimerTicks (3);
    // The flag is checked together with the label: the change must be neither applied nor dropped
    // while hidden.
    EXPECT_TRUE (e.hasPendingProcessorChange());
    EXPECT_EQ (presetDisplay (e).getButtonText(), " Default ");

    e.setVisible (true);
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return presetDisplay (e).getButtonText() == " Hidden Change "; }));
    // Applying the change also clears the pending flag, so it is not applied a second time.
    EXPECT_FALSE (e.hasPendingProcessorChange());
    EXPECT_TRUE (e.isTimerRunning());
}

TEST_F (EditorFixture, TimerStopsWhileHiddenAndRunsWhileShown)
{
    KORVA_REQUIRE_DISPLAY();
    auto& e = openEditor();
    showOnDesktop();
    EXPECT_TRUE (e.isTimerRunning());

    e.setVisible (false);
    // No messages are pumped between these steps, so the timer must stop and start within
    // setVisible itself.
    EXPECT_FALSE (e.isTimerRunning());
    e.setVisible (true);
    EXPECT_TRUE (e.isTimerRunning());
    EXPECT_EQ (e.getTimerInterval(), 16);
}

//==============================================================================
// The timers in the window's vertical blanks. A screen's refresh rate is the X server's,
// so these cases run on a server of their own.

/** A stamping processor with its editor on the desktop, the window's blanks stamped too. */
class BlankFixture : public EditorFixture
{
protected:
    // Not owned: the fixture's processor pointer owns it. It is null until showStampedEditor runs,
    // so call that before ticksSharingBlanksOver.
    korva::test::TickStampingProcessor* stamping = nullptr;
    // Times of the window's blanks, from the same nowMs clock that the test helpers provide,
    // appended by the callback below.
    std::vector<double> blanks;
    std::unique_ptr<juce::VBlankAttachment> blankStamps;

    KorvaAudioProcessorEditor& showStampedEditor()
    {
        stamping = new korva::test::TickStampingProcessor();
        // Replaced before the editor is opened, so that the editor is created for the stamping
        // processor.
        processor.reset (stamping);
        auto& e = openEditor();
        blankStamps = std::make_unique<juce::VBlankAttachment> (&e, [this]
                                                                { blanks.push_back (korva::test::nowMs()); });
        showOnDesktop();
        return e;
    }

    /** How many of the processor's ticks over the next `ms` shared a blank's wake-up, and
        how many there were. */
    std::pair<int, int> ticksSharingBlanksOver (int ms)
    {
        // Both lists are emptied together so that ticks and blanks cover the same span; otherwise
        // old blanks would be weighed against new ticks.
        stamping->ticks.clear();
        blanks.clear();
        korva::test::pumpMessagesFor (ms);
        return { korva::test::countSharedWakeUps (stamping->ticks, blanks), (int) stamping->ticks.size() };
    }

    void TearDown() override
    {
        // The attachment refers to the editor, so it goes before the base class tears down its own
        // objects.
        blankStamps.reset();
        EditorFixture::TearDown();
    }
};

TEST_F (BlankFixture, AtSixtyHertzTheProcessorTicksInTheBlanksWakeUpsAndStaysThereAfterAMove)
{
    KORVA_RUN_ON_PRIVATE_DISPLAY();
    const korva::test::ScopedDisplayRefreshRate sixtyHertz (60);
    // Without a known 60 Hz rate the blanks need not come close to the 16 ms timer period, and the
    // counts below would prove nothing.
    ASSERT_TRUE (sixtyHertz.isSet());

    auto& e = showStampedEditor();
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return e.timerRestartCount() >= 1; }));
    EXPECT_EQ (e.getTimerInterval(), 16);
    EXPECT_EQ (stamping->getProcessorTimer().getTimerInterval(), 16);

    // Every tick shares a blank's wake-up (out of step, none would). One may fall at
    // either end of the span, and on a loaded machine a preemption, or a blank that paints,
    // can hold a tick back by more than the margin: three in four must share.
    const auto mostShare = [] (int shared, int ticks)
    { return 4 * shared >= 3 * ticks; };
    // Gives the timers time to settle in step before anything is counted.
    korva::test::pumpMessagesFor (500);
    auto [shared, ticks] = ticksSharingBlanksOver (400);
    // About 400 / 16 = 25 ticks are expected, and 15 leaves room for a slow machine. The minimum
    // matters because mostShare accepts zero ticks: 0 >= 0.
    EXPECT_GE (ticks, 15);
    // In whole numbers, 15 of 20 passes as 60 >= 60, while 14 of 20 fails as 56 >= 60 does not
    // hold.
    EXPECT_TRUE (mostShare (shared, ticks)) << shared << " of " << ticks << " before the move";

    // Moving the window restarts the blanks' timer at a phase of its own; a few ticks
    // later the timers follow it again.
    e.setTopLeftPosition (e.getX() + 37, e.getY() + 11);
    korva::test::pumpMessagesFor (500);
    std::tie (shared, ticks) = ticksSharingBlanksOver (400);
    EXPECT_TRUE (mostShare (shared, ticks)) << shared << " of " << ticks << " after the move";

    // Shown again, the timers are put in the blanks' wake-ups once more.
    e.setVisible (false);
    EXPECT_FALSE (e.areTimersFollowingBlanks());
    e.setVisible (true);
    EXPECT_TRUE (e.areTimersFollowingBlanks());
    EXPECT_TRUE (pumpMessagesUntil ([&]
                                    { return e.timerRestartCount() >= 1; }));
}

TEST_F (BlankFixture, OnAScreenOfAnotherRateTheTimersAreRestartedOnlyOnce)
{
    // A bare X server states no rate: the blanks come at 100 Hz and never meet the ticks
    // for long, which must not restart the timers over and over.
    KORVA_RUN_ON_PRIVATE_DISPLAY();
    auto& e = showStampedEditor();

    // Thirty blanks: the ticks have been apart from them for several periods in a row.
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return blanks.size() >= 30u; },
                                    5000));
    // One restart is the attempt to get in step. With blanks 10 ms apart and ticks 16 ms apart it
    // cannot last, and repeated attempts would keep disturbing the timers.
    EXPECT_EQ (e.timerRestartCount(), 1);
    EXPECT_TRUE (e.isTimerRunning());
    EXPECT_EQ (stamping->getProcessorTimer().getTimerInterval(), 16);
}

TEST_F (EditorFixture, MetersFollowTheTransportAndTheLevels)
{
    KORVA_REQUIRE_DISPLAY();
    auto& e = openEditor();
    showOnDesktop();

    // The transport flag comes from the play head of the last block. The processor's
    // clock stands still, so its timer never finds the blocks stale meanwhile.
    struct SwitchablePlayHead : juce::AudioPlayHead
    {
        // Reports just the playing flag; the other position fields stay unset.
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (playing);
            return info;
        }
        bool playing = false;
    };

    SwitchablePlayHead head;
    // Must be in place before blocks are processed, so that they are timed by the frozen clock.
    processor->clock.source = []
    { return 1000.0; };
    processor->setPlayHead (&head);
    processor->prepareToPlay (48000.0, 64);

    // Runs one block through the processor, since the play head is consulted there and flipping
    // the flag alone would change nothing.
    const auto playBlock = [&] (bool playing)
    {
        head.playing = playing;
        juce::AudioBuffer<float> buffer (2, 64);
        // The block is silent, so the transport, and not a signal level, is what switches the
        // meters on.
        buffer.clear();
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        ASSERT_EQ (processor->isTransportPlaying(), playing);
    };

    playBlock (true);
    // The editor reads the transport on a throttled tick of its timer, so the result may take
    // several ticks to appear.
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return e.areMetersActive(); }));

    // The same silent block with the transport stopped must switch the meters off again.
    playBlock (false);
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return ! e.areMetersActive(); }));
    // The play head is a local of this test and the fixture's processor outlives it, so the
    // pointer is withdrawn here.
    processor->setPlayHead (nullptr);
}

} // namespace
