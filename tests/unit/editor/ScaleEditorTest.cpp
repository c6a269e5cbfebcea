// The editor the host gets from createEditor: the scale wrapper around the real editor,
// at the step stored in the user's settings file.
#include "EditorParts.h"
#include "EditorTestSupport.h"
#include "support/CaseNames.h"

#include "ui/rescale/RescaleEditor.h"

using namespace korva::editortest;
using namespace korva::editorparts;
using korva::test::pumpMessagesUntil;

namespace
{

// Opens the plug-in's editor through createEditor, with varying text in the settings file, and
// checks the wrapper's size, the real editor inside it and what the file holds afterwards. A
// stored percentage has to be written before create(), since the wrapper takes its opening size
// from it. The fixture owns the wrapper and tells the processor before deleting it. The on-screen
// tests put the wrapper into a HostWindow and pump messages until the step settles, because
// fitting to the display and storing a choice happen after the call that starts them.
juce::File settingsFile() { return korva::test::scaleSettingsFileIn (juce::File ("~")); }

/** Stands in for the host's window: it holds the wrapper and follows its size. */
class HostWindow : public juce::Component,
                   private juce::ComponentListener
{
public:
    explicit HostWindow (juce::Component& editorToHold) : editor (editorToHold)
    {
        addAndMakeVisible (editor);
        // Later size changes of the wrapper arrive through the listener; the size it already has
        // does not, hence the direct follow() after it.
        editor.addComponentListener (this);
        follow();
    }

    // The test may delete the editor first, as a host closing its plug-in window does.
    ~HostWindow() override
    {
        // Goes through the safe pointer because the editor reference may dangle by now. Where the
        // wrapper outlives this window, as when TearDown deletes it, the listener has to come off
        // or the wrapper would call a dead object.
        if (auto* stillThere = watched.getComponent())
            stillThere->removeComponentListener (this);
    }

    void show()
    {
        setTopLeftPosition (0, 0);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
    }

    void follow()
    {
        // Bounds in the parent include the wrapper's transform: 512 x 528 under a factor of 1.5
        // gives a window of 768 x 792.
        const auto area = editor.getBoundsInParent();
        setSize (area.getRight(), area.getBottom());
    }

private:
    void componentMovedOrResized (juce::Component&, bool, bool) override { follow(); }

    juce::Component& editor;
    juce::Component::SafePointer<juce::Component> watched { &editor };
};

class ScaleThroughCreateEditor : public EditorFixture
{
protected:
    std::unique_ptr<juce::AudioProcessorEditor> wrapper;

    // Hands out a reference into the wrapper member. A second call deletes the former wrapper, so
    // references from the first call end there.
    zovRescale::Editor& create()
    {
        wrapper.reset (processor->createEditor());
        auto* scaled = dynamic_cast<zovRescale::Editor*> (wrapper.get());
        EXPECT_NE (scaled, nullptr);
        return *scaled;
    }

    void TearDown() override
    {
        // Null when the test has already closed the editor itself.
        if (wrapper != nullptr)
            processor->editorBeingDeleted (wrapper.get());
        // The editor refers to the processor, so it goes before the base fixture is torn down.
        wrapper.reset();
        EditorFixture::TearDown();
    }
};

struct StoredCase
{
    // Raw text rather than a number, so that unusable entries can be cases too.
    const char* stored;
    int width, height;
};

class StoredPercentThroughCreateEditor : public ScaleThroughCreateEditor,
                                         public ::testing::WithParamInterface<StoredCase>
{
};

TEST_P (StoredPercentThroughCreateEditor, OpensTheRealEditorAtTheStoredStep)
{
    const auto& c = GetParam();
    ASSERT_TRUE (korva::test::writeStoredScalePercent (c.stored));
    // Read after the write and compared once the wrapper is gone, so a rewrite on opening or on
    // closing would show, even a correction of "abc".
    const auto before = settingsFile().loadFileAsString();

    auto& w = create();

    EXPECT_EQ (w.getWidth(), c.width);
    EXPECT_EQ (w.getHeight(), c.height);

    auto* real = dynamic_cast<KorvaAudioProcessorEditor*> (w.getContentEditor());
    ASSERT_NE (real, nullptr);
    EXPECT_EQ (real->getWidth(), KorvaAudioProcessorEditor::editorWidth); // scaled, not resized
    EXPECT_EQ (real->getHeight(), KorvaAudioProcessorEditor::editorHeight);
    // The transform shows only here: at 150 the real editor keeps its own width, yet covers 768 in
    // the wrapper.
    EXPECT_EQ (real->getBoundsInParent().getWidth(), c.width);

    wrapper.reset();
    EXPECT_EQ (settingsFile().loadFileAsString(), before);
}

// Text that is no step opens at 100 rather than at the nearest step: "0" gives 512 x 528, not the
// 384 x 396 of 75.
INSTANTIATE_TEST_SUITE_P (Scale, StoredPercentThroughCreateEditor,
                          ::testing::Values (StoredCase { "125", 512, 528 }, StoredCase { "0", 512, 528 },
                                             StoredCase { "abc", 512, 528 }, StoredCase { "75", 384, 396 },
                                             StoredCase { "100", 512, 528 }, StoredCase { "150", 768, 792 },
                                             StoredCase { "200", 1024, 1056 }),
                          [] (const ::testing::TestParamInfo<StoredCase>& testInfo)
                          { return korva::test::caseName ("stored", testInfo.param.stored); });

TEST_F (ScaleThroughCreateEditor, WithoutASettingsFileItOpensAtOneHundred)
{
    auto& w = create();
    EXPECT_EQ (w.getWidth(), 512);
    EXPECT_EQ (w.getHeight(), 528);
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (ScaleThroughCreateEditor, TheFourStepsSizeTheWrapperAroundTheRealEditor)
{
    auto& w = create();

    // Only the first entry names its type; the braced ones after it take theirs from it. Each size
    // is a share of 512 x 528, not of the step before: 150 following 100 gives 768 x 792.
    for (auto [step, width, height] : { std::tuple { 75, 384, 396 }, { 100, 512, 528 }, { 150, 768, 792 }, { 200, 1024, 1056 } })
    {
        w.getSurface().applyScalePercent (step, false);
        EXPECT_EQ (w.getWidth(), width) << step;
        EXPECT_EQ (w.getHeight(), height) << step;
        EXPECT_EQ (w.getContentEditor()->getBoundsInParent().getBottom(), height) << step;
    }
}

// Closes with the panels and a slot menu still open, the state in which something could outlive
// the editor.
TEST_F (ScaleThroughCreateEditor, ClosingTheWrapperClosesTheRealEditorSafely)
{
    auto& w = create();
    auto* real = dynamic_cast<KorvaAudioProcessorEditor*> (w.getContentEditor());
    ASSERT_NE (real, nullptr);
    real->toggleInfoPanel();
    real->handleCommandMessage (korva::commands::toggleTuningPanel);
    real->setExtraControlsOpen (true);
    slotBButton (*real).onContextMenu (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {},
                                                         juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                                                         0, 0, 0, 0, 0, real, real, juce::Time::getCurrentTime(), {},
                                                         juce::Time::getCurrentTime(), 1, false));
    // Turns null when the menu is deleted, so it can still be asked after the editor is gone.
    juce::Component::SafePointer<juce::Component> menu (real->slotMenu());
    ASSERT_NE (menu.getComponent(), nullptr);

    processor->editorBeingDeleted (wrapper.get());
    wrapper.reset();

    // The menu may be deleted by a later message, so this allows it up to 500 ms.
    EXPECT_TRUE (pumpMessagesUntil ([&]
                                    { return menu.getComponent() == nullptr; },
                                    500));
}

//==============================================================================
// On the test screen (1280 x 1024): 150 % fits, 200 % does not.

TEST_F (ScaleThroughCreateEditor, OnScreenAStored200StepsDownTo150WithoutWriting)
{
    KORVA_REQUIRE_DISPLAY();
    ASSERT_TRUE (korva::test::writeStoredScalePercent ("200"));

    auto& w = create();
    EXPECT_EQ (w.getWidth(), 1024); // not showing yet: every step fits
    HostWindow host (w);
    host.show();

    // 200 % is 1056 px high, more than the whole screen; 150 % needs 792.
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return w.getWidth() == 768; },
                                    3000));
    EXPECT_EQ (w.getHeight(), 792);
    // The step may become current later than the size changes, so it gets a wait of its own.
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return w.getSurface().getCurrentStep() == 150; },
                                    3000));
    // Stepping down changes what is shown, not the user's stored choice.
    EXPECT_EQ (korva::test::readStoredScalePercent(), std::optional<int> (200));
    // Deletes the wrapper while the window still holds it, so the window's destructor meets a null
    // pointer.
    wrapper.reset();
}

TEST_F (ScaleThroughCreateEditor, OnScreenAStepChosenFromTheMenuIsStoredOnceShown)
{
    KORVA_REQUIRE_DISPLAY();
    auto& w = create();
    HostWindow host (w);
    host.show();
    // Lets the opening step settle first, so the change to 150 can only come from the choice
    // below.
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return w.getSurface().getCurrentStep() == 100; },
                                    3000));

    w.getSurface().applyScalePercent (150, true); // as the menu's row does

    // An empty result compares unequal to 150, so a file not yet written just keeps the wait
    // going.
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return korva::test::readStoredScalePercent() == 150; },
                                    3000));
    EXPECT_EQ (w.getWidth(), 768);
    EXPECT_EQ (w.getSurface().getCurrentStep(), 150);

    // The next editor opens there.
    host.removeChildComponent (&w);
    processor->editorBeingDeleted (wrapper.get());
    // From here on w refers to a deleted wrapper. The new one is in no window, so its size comes
    // straight from the stored 150.
    auto& next = create();
    EXPECT_EQ (next.getWidth(), 768);
    EXPECT_EQ (next.getHeight(), 792);
}

TEST_F (ScaleThroughCreateEditor, OnScreenAHostScaleFactorCountsAgainstTheDisplay)
{
    KORVA_REQUIRE_DISPLAY();
    ASSERT_TRUE (korva::test::writeStoredScalePercent ("150"));

    auto& w = create();
    w.setScaleFactor (1.5f); // as a Linux VST3 host may: a transform on the wrapper
    HostWindow host (w);
    host.show();

    // 150 % at 1.5 is 1188 px high, more than the screen's 952 of room: down to 100 %.
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return w.getSurface().getCurrentStep() == 100; },
                                    4000));
    EXPECT_EQ (w.getWidth(), 512);
    // The wrapper's own width leaves out the host's factor, while the window includes it: 528 x
    // 1.5 is 792, which fits.
    EXPECT_EQ (host.getHeight(), 792);
    EXPECT_EQ (korva::test::readStoredScalePercent(), std::optional<int> (150));
}

} // namespace
