// Closing the editor in the states a user or host can leave it in: a menu or the browser
// open, a gesture on the delay control, on a host thread, and many times in a row while
// audio runs.
#include "EditorTestSupport.h"

#include "editor/presets/MenuCallOutBox.h"
#include "editor/presets/StateMenu.h"
#include "ui/rescale/RescaleEditor.h"
#include "unit/toolkit/SyntheticInput.h"

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

using namespace korva::editortest;
using korva::test::pumpMessagesFor;
using korva::test::pumpMessagesUntil;

namespace
{

/** Runs the processor's audio on a thread of its own, as a host does, until destroyed. */
class AudioThread
{
public:
    explicit AudioThread (KorvaAudioProcessor& p) : processor (p)
    {
        processor.prepareToPlay (48000.0, 256);
        thread = std::thread ([this]
                              {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            while (! stop.load())
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        buffer.setSample (ch, i, 0.25f * std::sin ((float) i * 0.05f));
                processor.processBlock (buffer, midi);
                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            } });
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
        processor.releaseResources();
    }

    std::atomic<int> blocks { 0 };

private:
    KorvaAudioProcessor& processor;
    std::atomic<bool> stop { false };
    std::thread thread;
};

long residentKilobytes()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::atol (line.c_str() + 6);
    return -1;
}

/** Opens the slot menu of the given slot as a right-click on its button does. */
juce::CallOutBox& openSlotMenu (KorvaAudioProcessorEditor& e, int slot)
{
    auto& button = korva::test::requireById<BarButton> (e, slot > 0 ? "slotBButton" : "slotAButton");
    button.onContextMenu (korva::test::rightButton (button));
    auto* box = dynamic_cast<juce::CallOutBox*> (e.slotMenu());
    EXPECT_NE (box, nullptr);
    return *box;
}

//==============================================================================
TEST_F (EditorFixture, ClosingWithTheRealSlotMenuOpenClosesItAtOnce)
{
    auto& e = openEditor();
    juce::Component::SafePointer<juce::CallOutBox> box (&openSlotMenu (e, 1));
    ASSERT_NE (box.getComponent(), nullptr);

    ASSERT_TRUE (box->isVisible());

    editor.reset();

    // Not the 250 ms fade: the box goes on the next messages.
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return box.getComponent() == nullptr; },
                                    200));
}

TEST_F (EditorFixture, ClosingWhileTheSlotMenuFadesOutStillDeletesIt)
{
    auto& e = openEditor();
    juce::Component::SafePointer<juce::CallOutBox> box (&openSlotMenu (e, 0));
    e.dismissStateContextMenu(); // the 250 ms fade; the holder is empty already
    ASSERT_EQ (e.slotMenu(), nullptr);

    editor.reset();

    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return box.getComponent() == nullptr; },
                                    200));
    pumpMessagesFor (300); // the delayed close finds nothing
}

TEST_F (EditorFixture, ClosingWithTheBrowserOpenClosesItAtOnce)
{
    auto& e = openEditor();
    e.showPresetCalloutMenu();
    juce::Component::SafePointer<juce::Component> weakBox (e.presetBrowser());
    ASSERT_NE (weakBox.getComponent(), nullptr);

    editor.reset();

    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return weakBox.getComponent() == nullptr; },
                                    200));
}

TEST_F (EditorFixture, ClosingMidWheelGestureEndsTheHostGestureFirst)
{
    openEditor();
    auto& delay = param ("msDelayForPhase");
    GestureLog log;
    delay.addListener (&log);

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 1.0f;
    auto& control = part<MsDelayForPhaseControl> ("phaseDelayControl");
    control.mouseWheelMove (korva::test::noButton (control), wheel);
    ASSERT_TRUE (control.isWheelGestureOpen());
    ASSERT_EQ (log.count ("begin"), 1);

    editor.reset();

    EXPECT_EQ (log.count ("end"), 1);
    EXPECT_EQ (log.events.back(), "end");
    delay.removeListener (&log);
}

TEST_F (EditorFixture, ALateWorkerThreadDismissalDoesNothing)
{
    auto& e = openEditor();
    juce::Component::SafePointer<juce::CallOutBox> box (&openSlotMenu (e, 0));

    // Requested while the editor closes: nothing is posted, the menu is left to the teardown.
    e.markClosing (true);
    std::thread ([&]
                 { e.dismissStateContextMenu(); e.dismissPresetCallouts(); })
        .join();
    korva::test::flushPostedCalls(); // anything posted has run
    EXPECT_EQ (e.slotMenu(), box.getComponent());
    e.markClosing (false);

    // Requested before the close and run after it: the posted call finds no editor.
    std::thread ([&]
                 { e.dismissStateContextMenu(); })
        .join();
    editor.reset();
    EXPECT_TRUE (pumpMessagesUntil ([&]
                                    { return box == nullptr; },
                                    2000));
}

TEST_F (EditorFixture, DestroyedOnAWorkerThreadWithTheSlotMenuOpen)
{
    auto& e = openEditor();
    juce::Component::SafePointer<juce::CallOutBox> box (&openSlotMenu (e, 1));
    ASSERT_TRUE (closeEditorOnWorkerThread());

    // The box does not outlive the editor.
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return box.getComponent() == nullptr; },
                                    500));
}

TEST_F (EditorFixture, TheHostsEditorDestroyedOnAWorkerThreadWaitsForTheMessageThreadBeforeAnyPartGoes)
{
    // The host holds the scale wrapper, whose own timer, surface and menus tick on the
    // message thread. Destroyed on a host thread while the message thread is inside some
    // callback, it must not begin to come apart (its timer stopped first of all) until
    // the message thread is out of it, or a tick could land in a part that is gone.
    std::unique_ptr<juce::AudioProcessorEditor> wrapper (processor->createEditor());
    auto* hostsEditor = dynamic_cast<zovRescale::Editor*> (wrapper.get());
    ASSERT_NE (hostsEditor, nullptr);
    ASSERT_TRUE (hostsEditor->isTimerRunning());

    std::thread host;
    std::atomic<bool> gone { false };
    bool stoppedWhileHeld = false;

    juce::MessageManager::callAsync ([&]
                                     {
        host = std::thread ([&]
                            {
            processor->editorBeingDeleted (wrapper.get());
            wrapper.reset();
            gone = true; });

        // Where the teardown does not wait, its first step comes within a millisecond.
        stoppedWhileHeld = korva::test::waitOnThisThread ([&]
                                                          { return ! hostsEditor->isTimerRunning(); },
                                                          150); });

    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return gone.load(); },
                                    5000));
    host.join();
    EXPECT_FALSE (stoppedWhileHeld);
}

TEST_F (EditorFixture, TwoHundredOpenCloseCyclesThroughCreateEditorWhileAudioRuns)
{
    AudioThread audio (*processor);
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return audio.blocks.load() > 10; },
                                    2000));

    long afterFirst = -1;
    for (int i = 0; i < 200; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> wrapper (processor->createEditor());
        ASSERT_NE (dynamic_cast<zovRescale::Editor*> (wrapper.get()), nullptr);
        processor->editorBeingDeleted (wrapper.get());
        wrapper.reset();
        korva::test::flushPostedCalls(); // posted calls of the closed editor run into nothing

        if (i == 0)
            afterFirst = residentKilobytes();
    }

    korva::test::flushPostedCalls();
    const auto after = residentKilobytes();
    std::cout << "[ resident  ] after the first cycle " << afterFirst << " kB, after 200 cycles " << after << " kB\n";
    RecordProperty ("residentKilobytesAfter200Cycles", (int) after);
    EXPECT_GT (audio.blocks.load(), 10);
}

} // namespace
