// The stored step, the steps' sizes, the choice of a step for a request, and what the
// wrapper passes on to the real editor. None of this needs a display.

#include "RescaleTestSupport.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

namespace korva::test::rescale
{
namespace
{

TEST (ScaleSettings, FileIsTheUsersConfigFile)
{
    ScopedFreshHome home;
    ScaleRig rig;

    const auto options = rig.surface().makeSettingsOptions();
    EXPECT_EQ (options.getDefaultFile(), scaleSettingsFileIn (home.home()));
    EXPECT_EQ (options.applicationName, "Rescale-KORVA");
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_FALSE (options.commonToAllUsers);
}

struct StoredPercentCase
{
    const char* stored; // nullptr: no settings file at all
    int opensAt;
};

class StoredPercent : public ::testing::TestWithParam<StoredPercentCase>
{
};

TEST_P (StoredPercent, OpensAtTheStoredStepOrAtOneHundredWithoutTouchingTheFile)
{
    ScopedFreshHome home;
    const auto file = scaleSettingsFileIn (home.home());

    if (GetParam().stored != nullptr)
    {
        ASSERT_TRUE (writeStoredScalePercent (GetParam().stored));
    }

    const auto bytesBefore = file.loadFileAsString();
    const auto timeBefore = file.getLastModificationTime();

    {
        // Not on screen yet, so every step counts as fitting and is requested unchanged.
        ScaleRig rig;
        const int step = GetParam().opensAt;
        EXPECT_EQ (rig.surface().getStoredPercent(), step);
        EXPECT_EQ (rig.surface().getPendingStep(), step);
        EXPECT_EQ (rig.editor->getWidth(), 512 * step / 100);
        EXPECT_EQ (rig.editor->getHeight(), 528 * step / 100);
        EXPECT_EQ (rig.surface().getBounds(), rig.editor->getLocalBounds());
    }

    EXPECT_EQ (file.existsAsFile(), GetParam().stored != nullptr);
    EXPECT_EQ (file.loadFileAsString(), bytesBefore);
    EXPECT_EQ (file.getLastModificationTime(), timeBefore);
}

INSTANTIATE_TEST_SUITE_P (Table, StoredPercent,
                          ::testing::Values (StoredPercentCase { nullptr, 100 }, StoredPercentCase { "125", 100 },
                                             StoredPercentCase { "0", 100 }, StoredPercentCase { "abc", 100 },
                                             StoredPercentCase { "", 100 }, StoredPercentCase { "75", 75 },
                                             StoredPercentCase { "100", 100 }, StoredPercentCase { "150", 150 },
                                             StoredPercentCase { "200", 200 }),
                          [] (const ::testing::TestParamInfo<StoredPercentCase>& testInfo)
                          { return testInfo.param.stored == nullptr ? std::string ("noFile") : korva::test::caseName ("stored", testInfo.param.stored); });

TEST (ScaleSettings, UnreadableFileOpensAtOneHundred)
{
    ScopedFreshHome home;
    const auto file = scaleSettingsFileIn (home.home());
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"percent\" val=\"150\""));

    ScaleRig rig;
    EXPECT_EQ (rig.surface().getStoredPercent(), 100);
}

//==============================================================================
TEST (ScaleSteps, PixelSizesOfTheFourSteps)
{
    ScopedFreshHome home;
    ScaleRig rig;

    const std::pair<int, juce::Rectangle<int>> table[] = {
        { 75, { 384, 396 } }, { 100, { 512, 528 } }, { 150, { 768, 792 } }, { 200, { 1024, 1056 } }
    };

    for (auto& [step, size] : table)
    {
        EXPECT_EQ (rig.surface().getStepSize (step), size) << step;

        rig.surface().applyScalePercent (step, false);
        EXPECT_EQ (rig.editor->getLocalBounds(), size) << step;

        // The content keeps its design size; the transform shows it at the step.
        auto* content = rig.surface().getContent();
        EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (512, 528)) << step;
        EXPECT_EQ (content->getBoundsInParent(), size) << step;
    }
}

TEST (ScaleSteps, ResizeButtonSitsInTheDesignsBottomRightCorner)
{
    ScopedFreshHome home;
    ScaleRig rig;
    rig.surface().applyScalePercent (150, false);

    auto& button = rig.surface().getResizeButton();
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (476, 494, 28, 28));
    EXPECT_EQ (button.getBoundsInParent(), juce::Rectangle<int> (714, 741, 42, 42));
    EXPECT_EQ (button.getName(), "Interface size");
    EXPECT_EQ (button.getTooltip(), "Interface size");
    EXPECT_FALSE (button.getWantsKeyboardFocus());
}

struct RequestCase
{
    int request;
    std::vector<int> fitting;
    int chosen;
};

class ScaleRequest : public ::testing::TestWithParam<RequestCase>
{
};

TEST_P (ScaleRequest, TakesTheLargestFittingStepUpToTheRequest)
{
    ScopedFreshHome home;
    ScaleRig rig;
    const auto fitting = GetParam().fitting;
    rig.surface().displayFitOverride = [fitting] (int step)
    { return std::find (fitting.begin(), fitting.end(), step) != fitting.end(); };

    rig.surface().applyScalePercent (GetParam().request, true);

    const int chosen = GetParam().chosen;
    EXPECT_EQ (rig.surface().getPendingStep(), chosen);
    EXPECT_EQ (rig.editor->getLocalBounds(), rig.surface().getStepSize (chosen));
}

INSTANTIATE_TEST_SUITE_P (
    Table, ScaleRequest,
    ::testing::Values (RequestCase { 200, { 75, 100, 150, 200 }, 200 }, RequestCase { 200, { 75, 100, 150 }, 150 },
                       RequestCase { 200, { 75 }, 75 }, RequestCase { 200, {}, 75 },
                       // A step that does not fit is skipped and the next larger one still tried.
                       RequestCase { 200, { 75, 100, 200 }, 200 }, RequestCase { 150, { 75, 150 }, 150 },
                       RequestCase { 150, { 75, 100, 150, 200 }, 150 }, RequestCase { 100, { 75 }, 75 },
                       RequestCase { 75, { 75, 100, 150, 200 }, 75 },
                       // Not a step: 100 or 75, never larger.
                       RequestCase { 120, { 75, 100, 150, 200 }, 100 }, RequestCase { 300, { 75, 100, 150, 200 }, 100 },
                       RequestCase { 120, { 75, 150, 200 }, 75 }, RequestCase { 300, { 150, 200 }, 75 },
                       RequestCase { 0, { 75, 100 }, 100 }, RequestCase { -150, { 75, 100, 150 }, 100 }),
    [] (const ::testing::TestParamInfo<RequestCase>& testInfo)
    { return korva::test::caseName ("request", testInfo.param.request, "fits", testInfo.param.fitting); });

TEST (ScaleSteps, SurfaceNotOnScreenFitsEveryStep)
{
    ScopedFreshHome home;
    ScaleRig rig;
    for (const int step : zovRescale::Surface::steps)
        EXPECT_TRUE (rig.surface().scaleFitsDisplay (step)) << step;
    EXPECT_EQ (rig.surface().detectCurrentStep(), 0);
}

//==============================================================================
TEST (ScaleWrapper, PassesHostRequestsToTheRealEditor)
{
    ScopedFreshHome home;
    ScaleRig rig;
    auto* content = dynamic_cast<StandInContent*> (rig.editor->getContentEditor());
    ASSERT_NE (content, nullptr);

    rig.editor->setControlHighlight ({ 3, true, juce::Colours::red });
    ASSERT_TRUE (content->highlighted.has_value());
    EXPECT_EQ (content->highlighted->parameterIndex, 3);
    EXPECT_TRUE (content->highlighted->isHighlighted);

    EXPECT_EQ (rig.editor->getControlParameterIndex (*content), 7);

    EXPECT_FALSE (rig.editor->supportsHostMIDIControllerPresence (true));
    EXPECT_EQ (content->midiPresenceAsked, std::optional<bool> (true));
}

struct FakeHostContext : juce::AudioProcessorEditorHostContext
{
    std::unique_ptr<juce::HostProvidedContextMenu> getContextMenuForParameter (const juce::AudioProcessorParameter*) const override
    {
        return nullptr;
    }
};

TEST (ScaleWrapper, RealEditorSeesTheHostsContext)
{
    ScopedFreshHome home;
    ScaleRig rig;
    auto* content = rig.editor->getContentEditor();
    EXPECT_EQ (content->getHostContext(), nullptr);

    FakeHostContext context;
    rig.editor->setHostContext (&context);
    rig.editor->timerCallback();
    EXPECT_EQ (content->getHostContext(), &context);

    rig.editor->setHostContext (nullptr);
    rig.editor->timerCallback();
    EXPECT_EQ (content->getHostContext(), nullptr);
}

TEST (ScaleWrapper, IsNotResizableByTheHost)
{
    ScopedFreshHome home;
    ScaleRig rig;
    EXPECT_FALSE (rig.editor->isResizable());
}

TEST (ScaleWrapper, ContentThatChangesItsSizeIsRescaled)
{
    ScopedFreshHome home;
    ASSERT_TRUE (writeStoredScalePercent ("150"));
    ScaleRig rig;
    ASSERT_EQ (rig.editor->getWidth(), 768);

    rig.surface().getContent()->setSize (400, 300);
    EXPECT_EQ (rig.surface().getPendingStep(), 150);
    EXPECT_EQ (rig.editor->getLocalBounds(), juce::Rectangle<int> (600, 450));
    EXPECT_EQ (rig.surface().getContent()->getBoundsInParent(), juce::Rectangle<int> (600, 450));
}

} // namespace
} // namespace korva::test::rescale
