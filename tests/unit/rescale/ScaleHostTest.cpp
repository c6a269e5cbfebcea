// The surface against a host: confirming a step from the size the host really gives the
// window, giving a request up, storing a chosen step, stepping down on a small display.
// These run on an X display (1280 x 1024 from the test's Xvfb) and skip without one.

#include "RescaleTestSupport.h"
#include "support/CaseNames.h"

#include "support/PrivateDisplay.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace korva::test::rescale
{
namespace
{
using Surface = zovRescale::Surface;

juce::String storedText()
{
    return scaleSettingsFileIn (juce::File ("~")).loadFileAsString();
}

/** A wrapper in a stand-in holder on the screen, with the test's clock. */
struct ShownRig
{
    explicit ShownRig (int offByPixels = 0, int barHeight = 0,
                       juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_Undefined,
                       float hostScale = 1.0f)
        : rig (type)
    {
        rig.useTestClock();
        if (hostScale != 1.0f)
            rig.editor->setScaleFactor (hostScale);
        rig.holder = std::make_unique<StandInHolder> (*rig.editor, offByPixels, barHeight);
        rig.holder->show();
    }

    Surface& surface() { return rig.surface(); }
    juce::Rectangle<int> editorSize() { return rig.editor->getLocalBounds(); }

    /** Ticks until no request is pending (at most the given number of ticks). */
    void settle (int maxTicks = 12)
    {
        for (int i = 0; i < maxTicks && surface().getPendingStep() != 0; ++i)
            rig.tick();
    }

    ScaleRig rig;
};

class ScaleOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "needs an X display";
    }

    ScopedFreshHome home;
};

//==============================================================================
TEST_F (ScaleOnScreen, StepIsConfirmedOnTheSecondMatchingCheck)
{
    ShownRig shown;
    ASSERT_EQ (shown.surface().getPendingStep(), 100);

    shown.rig.tick();
    EXPECT_EQ (shown.surface().getPendingStep(), 100) << "one matching check is not enough";
    EXPECT_EQ (shown.surface().getCurrentStep(), 0);

    shown.rig.tick();
    EXPECT_EQ (shown.surface().getPendingStep(), 0);
    EXPECT_EQ (shown.surface().getCurrentStep(), 100);
    EXPECT_FALSE (scaleSettingsFileIn (home.home()).exists()) << "a step not chosen from the menu is not written";
}

struct HolderCase
{
    int offByPixels;
    bool confirms;
};

class HolderOffBy : public ScaleOnScreen,
                    public ::testing::WithParamInterface<HolderCase>
{
};

TEST_P (HolderOffBy, OnePixelConfirmsTwoAreGivenUpAfter1500ms)
{
    ShownRig shown;
    shown.settle();
    ASSERT_EQ (shown.surface().getCurrentStep(), 100);

    shown.rig.holder->offByPixels = GetParam().offByPixels;
    shown.surface().applyScalePercent (150, true);
    ASSERT_EQ (shown.editorSize(), juce::Rectangle<int> (768, 792));
    ASSERT_EQ (shown.rig.holder->getWidth(), 768 + GetParam().offByPixels);

    if (GetParam().confirms)
    {
        shown.rig.tick();
        shown.rig.tick();
        EXPECT_EQ (shown.surface().getCurrentStep(), 150);
        EXPECT_EQ (shown.surface().getPendingStep(), 0);
        EXPECT_EQ (readStoredScalePercent(), std::optional<int> (150));
        return;
    }

    for (int elapsed = 200; elapsed < 1500; elapsed += 200)
    {
        shown.rig.tick();
        ASSERT_EQ (shown.surface().getPendingStep(), 150) << elapsed << " ms after the request";
    }

    shown.rig.tick (100.0); // 1500 ms after the request
    EXPECT_EQ (shown.surface().getPendingStep(), 0);
    EXPECT_EQ (shown.surface().getCurrentStep(), 100);
    EXPECT_EQ (shown.editorSize(), juce::Rectangle<int> (512, 528)) << "asked back to the last step seen";
    EXPECT_FALSE (scaleSettingsFileIn (home.home()).exists());
}

INSTANTIATE_TEST_SUITE_P (Table, HolderOffBy,
                          ::testing::Values (HolderCase { 0, true }, HolderCase { 1, true }, HolderCase { 2, false }),
                          [] (const ::testing::TestParamInfo<HolderCase>& testInfo)
                          { return korva::test::caseName ("offBy", testInfo.param.offByPixels, "px"); });

TEST_F (ScaleOnScreen, StepChosenFromTheMenuIsWrittenOnceConfirmed)
{
    // The click goes through the X server's pointer, shared by every program on it.
    KORVA_RUN_ON_PRIVATE_DISPLAY();
    ShownRig shown;
    shown.settle();

    shown.surface().showMenu();
    ASSERT_NE (shown.surface().getMenu(), nullptr);
    auto& row150 = *shown.surface().getMenu()->rows[2];
    ASSERT_EQ (row150.getName(), "150%");

    clickThroughWindow (row150);
    EXPECT_EQ (shown.surface().getMenuState(), Surface::Closing);
    EXPECT_EQ (shown.surface().getPendingStep(), 150);
    EXPECT_EQ (shown.editorSize(), juce::Rectangle<int> (768, 792));

    shown.rig.tick();
    EXPECT_FALSE (scaleSettingsFileIn (home.home()).exists()) << "not before the host has shown it twice";
    shown.rig.tick();
    EXPECT_EQ (readStoredScalePercent(), std::optional<int> (150));
    EXPECT_EQ (shown.surface().getStoredPercent(), 150);

    // The next editor opens at the stored step; one already open does not follow.
    ScaleRig next;
    EXPECT_EQ (next.surface().getStoredPercent(), 150);
    EXPECT_EQ (next.editor->getLocalBounds(), juce::Rectangle<int> (768, 792));
}

TEST_F (ScaleOnScreen, StoredStepTooLargeForTheDisplayStepsDownWithoutWriting)
{
    ASSERT_TRUE (writeStoredScalePercent ("200"));
    const auto before = storedText();

    ShownRig shown;
    EXPECT_EQ (shown.editorSize(), juce::Rectangle<int> (1024, 1056)) << "requested unchanged before it is shown";

    shown.rig.tick();
    shown.rig.tick();
    EXPECT_EQ (shown.surface().getCurrentStep(), 200);

    // The fit check on the confirming tick asked for the largest step that fits.
    EXPECT_EQ (shown.surface().getPendingStep(), 150);
    EXPECT_EQ (shown.editorSize(), juce::Rectangle<int> (768, 792));

    shown.settle();
    EXPECT_EQ (shown.surface().getCurrentStep(), 150);
    for (int i = 0; i < 5; ++i)
        shown.rig.tick();
    EXPECT_EQ (shown.surface().getCurrentStep(), 150);
    EXPECT_EQ (storedText(), before);
}

TEST_F (ScaleOnScreen, StepsDownOnceWhenTheDisplayIsTooSmall)
{
    ShownRig shown;
    shown.settle();
    shown.surface().applyScalePercent (150, false);
    shown.settle();
    ASSERT_EQ (shown.surface().getCurrentStep(), 150);

    // The window now sits on a display where only 75 fits: one step-down, not written.
    shown.surface().displayFitOverride = [] (int step)
    { return step == 75; };
    shown.rig.tick();
    EXPECT_EQ (shown.surface().getPendingStep(), 75);
    shown.settle();
    EXPECT_EQ (shown.surface().getCurrentStep(), 75);
    EXPECT_FALSE (scaleSettingsFileIn (home.home()).exists());
}

//==============================================================================
struct StandaloneCase
{
    juce::AudioProcessor::WrapperType type;
    bool stored;
};

class HolderWithBarAbove : public ScaleOnScreen,
                           public ::testing::WithParamInterface<StandaloneCase>
{
};

TEST_P (HolderWithBarAbove, StandaloneStoresTheChosenStepBelowItsNotificationBar)
{
    // The Standalone's holder shows a 30-pixel bar above the editor while input is muted.
    ShownRig shown (0, 30, GetParam().type);
    shown.settle();
    shown.surface().applyScalePercent (150, true);
    for (int i = 0; i < 10; ++i)
        shown.rig.tick();

    if (GetParam().stored)
    {
        EXPECT_EQ (shown.surface().getCurrentStep(), 150);
        EXPECT_EQ (shown.editorSize(), juce::Rectangle<int> (768, 792));
        EXPECT_EQ (readStoredScalePercent(), std::optional<int> (150));

        ScaleRig restarted (GetParam().type);
        EXPECT_EQ (restarted.editor->getLocalBounds(), juce::Rectangle<int> (768, 792));
    }
    else
    {
        // Elsewhere a holder taller than the editor is not the requested size.
        EXPECT_EQ (shown.surface().getCurrentStep(), 0);
        EXPECT_EQ (shown.surface().getPendingStep(), 0);
        EXPECT_FALSE (scaleSettingsFileIn (home.home()).exists());
    }
}

INSTANTIATE_TEST_SUITE_P (Table, HolderWithBarAbove,
                          ::testing::Values (StandaloneCase { juce::AudioProcessor::wrapperType_Standalone, true },
                                             StandaloneCase { juce::AudioProcessor::wrapperType_VST3, false }),
                          [] (const ::testing::TestParamInfo<StandaloneCase>& testInfo)
                          { return korva::test::caseName (juce::AudioProcessor::getWrapperTypeDescription (testInfo.param.type)); });

TEST_F (ScaleOnScreen, HostScaleFactorCountsAgainstTheDisplay)
{
    // A VST3 host on Linux may scale the editor it holds with a transform.
    ShownRig shown (0, 0, juce::AudioProcessor::wrapperType_VST3, 1.25f);
    ASSERT_EQ (shown.rig.holder->getBounds().getWidth(), 640);

    shown.settle();
    EXPECT_EQ (shown.surface().getCurrentStep(), 100);

    // 768 x 792 at 1.25 is 960 x 990 on screen, more than the 952 rows there is room for.
    EXPECT_TRUE (shown.surface().scaleFitsDisplay (100));
    EXPECT_FALSE (shown.surface().scaleFitsDisplay (150));

    shown.surface().showMenu();
    ASSERT_NE (shown.surface().getMenu(), nullptr);
    EXPECT_EQ (shown.surface().getMenu()->rows.size(), 2u);
    shown.surface().closeMenuNow();

    shown.surface().applyScalePercent (150, true);
    EXPECT_EQ (shown.surface().getPendingStep(), 100);

    shown.surface().applyScalePercent (75, true);
    shown.settle();
    EXPECT_EQ (shown.surface().getCurrentStep(), 75);
    EXPECT_EQ (readStoredScalePercent(), std::optional<int> (75));
}

struct ScaledHolderCase
{
    int offByPixels; // on screen
    bool confirms;
};

class ScaledHolderOffBy : public ScaleOnScreen,
                          public ::testing::WithParamInterface<ScaledHolderCase>
{
};

TEST_P (ScaledHolderOffBy, TheHoldersSizeInTheEditorsUnitsIsComparedUnrounded)
{
    // At a host scale of 1.5 a holder 2 px off on screen is 1.33 units off the editor: more
    // than one, even though it rounds to one. 1 px off on screen is 0.67 units.
    ShownRig shown (GetParam().offByPixels, 0, juce::AudioProcessor::wrapperType_VST3, 1.5f);
    ASSERT_EQ (shown.rig.holder->getWidth(), 768 + GetParam().offByPixels);
    shown.surface().applyScalePercent (100, false); // requested on the test's clock
    ASSERT_EQ (shown.editorSize(), juce::Rectangle<int> (512, 528));

    shown.rig.tick();
    shown.rig.tick();

    if (GetParam().confirms)
    {
        EXPECT_EQ (shown.surface().getCurrentStep(), 100);
        EXPECT_EQ (shown.surface().getPendingStep(), 0);
        return;
    }

    EXPECT_EQ (shown.surface().getCurrentStep(), 0);
    EXPECT_EQ (shown.surface().getPendingStep(), 100);
}

INSTANTIATE_TEST_SUITE_P (Table, ScaledHolderOffBy,
                          ::testing::Values (ScaledHolderCase { 1, true }, ScaledHolderCase { 2, false }),
                          [] (const ::testing::TestParamInfo<ScaledHolderCase>& testInfo)
                          { return korva::test::caseName ("offBy", testInfo.param.offByPixels, "px"); });

//==============================================================================
TEST (ScaleUnprivileged, UnwritableSettingsFolderWritesNothingAndBreaksNothing)
{
    if (! isTestChild())
    {
        if (! hasDisplay())
            GTEST_SKIP() << "needs an X display";
        if (! canRunUnprivileged())
            GTEST_SKIP() << "setpriv is needed to drop root's write access";

        ScopedFreshHome home;
        const auto folder = scaleSettingsFileIn (home.home()).getParentDirectory();
        ASSERT_TRUE (folder.createDirectory());
        handOverToUnprivilegedUser (home.home());
        ::chmod (folder.getFullPathName().toRawUTF8(), 0555);

        EXPECT_EQ (runCurrentTestInChild (home.home(), ChildUser::nobody, ChildDisplay::inherited), 0);
        EXPECT_TRUE (folder.findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty());
        return;
    }

    ASSERT_NE (::geteuid(), 0u) << "the child must not run as root, which may write anywhere";
    ASSERT_TRUE (hasDisplay()) << "the child could not reach the display";

    {
        ShownRig shown;
        shown.settle();
        shown.surface().applyScalePercent (150, true);
        shown.settle();
        EXPECT_EQ (shown.surface().getCurrentStep(), 150);
        EXPECT_EQ (shown.surface().getStoredPercent(), 150);
        EXPECT_EQ (shown.editorSize(), juce::Rectangle<int> (768, 792));

        // The menu still works after the failed write.
        shown.surface().showMenu();
        EXPECT_NE (shown.surface().getMenuBox(), nullptr);
    }

    ScaleRig next;
    EXPECT_EQ (next.surface().getStoredPercent(), 100);
}

} // namespace
} // namespace korva::test::rescale
