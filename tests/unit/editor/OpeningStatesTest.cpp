// Opening the editor from the states users leave behind: every parameter at either end of
// its range, slot B active, and each stored scale step. The editor is opened as hosts get
// it (createEditorIfNeeded: the scale wrapper around the real editor), shown, ticked and
// closed, and opening changes nothing: no parameter moves, no flash shows, no slot is
// marked edited and the host hears of nothing.
//
// It is built on the message thread, as in the Standalone and JUCE's LV2 client, where an
// attachment sends its first value at once while the editor is still being built; and on
// a host thread holding the message-manager lock, as the VST3 wrapper does on Linux, where
// the attachments post their first values, to arrive once the editor is whole.
#include "EditorParts.h"
#include "EditorTestSupport.h"
#include "support/HostLog.h"
#include "support/CaseNames.h"

#include "params/ParameterTable.h"
#include "ui/rescale/RescaleEditor.h"

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

using namespace korva::editortest;
using namespace korva::editorparts;
using korva::state::SlotId;
using korva::test::caseName;
using korva::test::pumpMessagesUntil;

namespace
{

enum class BuiltOn
{
    messageThread,
    hostThread
};

struct OpeningCase
{
    std::string name;
    /** Plain values set before the editor opens. */
    std::vector<std::pair<const char*, float>> values;
    bool slotB = false;
    /** The stored scale step; 0 for none (100 %). */
    int scalePercent = 0;
    BuiltOn builtOn = BuiltOn::messageThread;
};

/** The switches that sit in the extra-controls panel, on: the state whose first values
    used to reach the editor as clicks. */
const std::vector<std::pair<const char*, float>> panelSwitchesOn { { "wetPolarity", 1.0f },
                                                                   { "filterButton", 1.0f },
                                                                   { "channelMode", 1.0f } };

std::vector<OpeningCase> openingCases()
{
    std::vector<OpeningCase> cases;

    // On the message thread: each parameter at its lowest and its highest value (bypassOn
    // at its highest is the bypassed pedal), slot B active, and each scale step.
    for (const auto& row : korva::params::table)
        for (auto [end, value] : { std::pair { "lowest", row.start }, std::pair { "highest", row.end } })
            cases.push_back ({ caseName ("messageThread", row.id, end), { { row.id, value } } });

    cases.push_back ({ "messageThread_slotB_switchesOn", panelSwitchesOn, true });

    for (int step : { 75, 100, 150, 200 })
        cases.push_back ({ caseName ("messageThread_scale", step, "switchesOn"), panelSwitchesOn, false, step });

    // On a host thread, where the first values arrive late: each switch on (at its highest
    // value), every parameter at its highest at once, and slot B active.
    std::vector<std::pair<const char*, float>> everyHighest;

    for (const auto& row : korva::params::table)
    {
        everyHighest.emplace_back (row.id, row.end);
        if (row.kind != korva::params::Kind::continuous)
            cases.push_back ({ caseName ("hostThread", row.id, "highest"), { { row.id, row.end } }, false, 0, BuiltOn::hostThread });
    }

    cases.push_back ({ "hostThread_everyParameter_highest", everyHighest, false, 0, BuiltOn::hostThread });
    cases.push_back ({ "hostThread_slotB_switchesOn", panelSwitchesOn, true, 0, BuiltOn::hostThread });

    return cases;
}

/** gtest prints a failing row by its name, not its bytes. */
void PrintTo (const OpeningCase& c, std::ostream* out) { *out << c.name; }

using korva::test::HostLog;

/** Every time the overlay is shown, after the listener was added. */
struct ShownLog : juce::ComponentListener
{
    int shown = 0;

    void componentVisibilityChanged (juce::Component& component) override
    {
        if (component.isVisible())
            ++shown;
    }
};

/** True when the overlay has flashed since it was built: it shows now, or it has started
    an animation (an overlay that never started keeps the phase start it was built with). */
bool hasFlashed (const EphemeralOverlay& overlay) { return overlay.isVisible() || overlay.phaseStartMs != 0; }

std::vector<float> parameterValues (juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

class OpeningFromState : public EditorFixture,
                         public ::testing::WithParamInterface<OpeningCase>
{
protected:
    std::unique_ptr<juce::AudioProcessorEditor> wrapper;

    void setUpState (const OpeningCase& c)
    {
        if (c.scalePercent != 0)
        {
            ASSERT_TRUE (korva::test::writeStoredScalePercent (juce::String (c.scalePercent)));
        }

        if (c.slotB)
            processor->switchToSlotB();

        for (auto [id, plainValue] : c.values)
            korva::test::setPlainValue (params(), id, plainValue);

        // The state as a user leaves it after saving: the active slot's values are its
        // baseline, so the slot shows as not edited.
        korva::test::flushPostedCalls();
        processor->captureSlotBaseline (processor->isSlotAActive() ? SlotId::A : SlotId::B);
        korva::test::flushPostedCalls();
    }

    /** The editor as the host gets it, built where the case says. */
    void create (BuiltOn builtOn)
    {
        if (builtOn == BuiltOn::messageThread)
        {
            wrapper.reset (processor->createEditorIfNeeded());
            return;
        }

        std::atomic<bool> built { false };
        std::thread host ([&]
                          {
            const juce::MessageManagerLock lock;
            wrapper.reset (processor->createEditorIfNeeded());
            built = true; });

        const bool done = pumpMessagesUntil ([&]
                                             { return built.load(); },
                                             10000, 1);
        host.join();
        ASSERT_TRUE (done);
    }

    void TearDown() override
    {
        if (wrapper != nullptr)
        {
            processor->editorBeingDeleted (wrapper.get());
            wrapper.reset();
        }
        EditorFixture::TearDown();
    }
};

TEST_P (OpeningFromState, OpensShowsTicksAndClosesChangingNothing)
{
    KORVA_REQUIRE_DISPLAY();
    const auto& c = GetParam();
    setUpState (c);
    ASSERT_FALSE (processor->isSlotEdited (SlotId::A));
    ASSERT_FALSE (processor->isSlotEdited (SlotId::B));

    const auto valuesBefore = parameterValues (*processor);
    juce::MemoryBlock stateBefore;
    processor->getStateInformation (stateBefore);
    HostLog host;
    processor->addListener (&host);

    create (c.builtOn);
    ASSERT_NE (wrapper, nullptr);
    auto* scaled = dynamic_cast<zovRescale::Editor*> (wrapper.get());
    ASSERT_NE (scaled, nullptr);
    auto* real = dynamic_cast<KorvaAudioProcessorEditor*> (scaled->getContentEditor());
    ASSERT_NE (real, nullptr);

    // Built, it shows the state it opened on.
    auto& highlight = highlightOverlay (*real);
    auto& presetFlash = presetFlashOverlay (*real);
    EXPECT_FALSE (hasFlashed (highlight));
    EXPECT_FALSE (hasFlashed (presetFlash));
    ShownLog highlightShown, presetFlashShown;
    highlight.addComponentListener (&highlightShown);
    presetFlash.addComponentListener (&presetFlashShown);

    wrapper->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    wrapper->setVisible (true);
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return wrapper->isShowing(); },
                                    5000));
    korva::test::pumpTimerTicks (3);

    EXPECT_EQ (polarityButton (*real).getToggleState(), param ("wetPolarity").getValue() > 0.5f);
    EXPECT_EQ (filterPlacementButton (*real).getToggleState(), param ("filterButton").getValue() > 0.5f);
    EXPECT_EQ (channelModeButton (*real).getToggleState(), param ("channelMode").getValue() > 0.5f);
    EXPECT_EQ (bypassSwitch (*real).getToggleState(), param ("bypassOn").getValue() > 0.5f);
    EXPECT_EQ (ledDisplay (*real).isVisible(), param ("bypassOn").getValue() < 0.5f);
    EXPECT_EQ (slotBButton (*real).showAsOn, c.slotB);
    EXPECT_DOUBLE_EQ (driveKnob (*real).getValue(), korva::test::getPlainValue (params(), "korvaDrive"));
    EXPECT_DOUBLE_EQ (mixKnob (*real).getValue(), korva::test::getPlainValue (params(), "globalMix"));

    EXPECT_FALSE (hasFlashed (highlight));
    EXPECT_FALSE (hasFlashed (presetFlash));
    EXPECT_EQ (highlightShown.shown, 0);
    EXPECT_EQ (presetFlashShown.shown, 0);
    highlight.removeComponentListener (&highlightShown);
    presetFlash.removeComponentListener (&presetFlashShown);

    processor->editorBeingDeleted (wrapper.get());
    wrapper.reset();
    korva::test::flushPostedCalls();
    processor->removeListener (&host);

    EXPECT_EQ (parameterValues (*processor), valuesBefore);
    EXPECT_EQ (host.valueChanges.load(), 0);
    EXPECT_EQ (host.gestures.load(), 0);
    EXPECT_FALSE (processor->isSlotEdited (SlotId::A));
    EXPECT_FALSE (processor->isSlotEdited (SlotId::B));
    juce::MemoryBlock stateAfter;
    processor->getStateInformation (stateAfter);
    EXPECT_EQ (stateAfter, stateBefore);
}

INSTANTIATE_TEST_SUITE_P (Editor, OpeningFromState, ::testing::ValuesIn (openingCases()),
                          [] (const ::testing::TestParamInfo<OpeningCase>& testInfo)
                          { return testInfo.param.name; });

//==============================================================================
// After opening, the host moving a switch still moves its button as a click does, with
// its flash.

struct AutomatedSwitch
{
    const char* name;
    const char* componentId;
    const char* id;
};

class SwitchAutomatedAfterOpening : public EditorFixture,
                                    public ::testing::WithParamInterface<AutomatedSwitch>
{
};

TEST_P (SwitchAutomatedAfterOpening, MovesItsButtonWithTheFlash)
{
    const auto& row = GetParam();
    auto& e = openEditor();
    auto& button = requireById<BarButton> (e, row.componentId);
    auto& highlight = highlightOverlay (e);
    ASSERT_FALSE (button.getToggleState());

    setNormalised (row.id, 1.0f);

    EXPECT_TRUE (button.getToggleState());
    EXPECT_TRUE (highlight.isVisible());
    EXPECT_EQ (highlight.getParentComponent(), button.getParentComponent());
    EXPECT_EQ (highlight.getBounds(), button.getBounds());
}

const AutomatedSwitch automatedSwitches[] = {
    { "polarity", "polarityButton", "wetPolarity" },
    { "filters", "filterPlacementButton", "filterButton" },
    { "channelMode", "channelModeButton", "channelMode" },
};

INSTANTIATE_TEST_SUITE_P (Editor, SwitchAutomatedAfterOpening, ::testing::ValuesIn (automatedSwitches),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });

} // namespace
