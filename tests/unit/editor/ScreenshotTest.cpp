#include "EditorTestSupport.h"

/*  The whole editor rendered at the four interface scales in three states, compared with
    the committed pictures in tests/unit/editor/screenshots/. Test runs only read those
    pictures; `bash scripts/record-editor-screenshots.sh` writes them anew (after a
    deliberate change to the look; review them before committing). A failing comparison
    leaves the actual picture and a difference picture in the build tree, under
    tests/editor-screenshots/ beside the test executable. */

using namespace korva::editortest;

namespace
{

/** A pixel differs when any channel differs by more than this (rounding and resampling
    noise stay below it). */
constexpr int channelTolerance = 16;
/** The share of differing pixels a picture may have. */
constexpr double differingShareTolerance = 0.001;

struct Shot
{
    const char* state;
    int percent;

    juce::String name() const { return juce::String (state) + "_" + juce::String (percent); }
};

std::vector<Shot> allShots()
{
    std::vector<Shot> shots;
    for (auto* state : { "defaults", "bypassed", "mode" })
        for (int percent : { 75, 100, 150, 200 })
            shots.push_back ({ state, percent });
    return shots;
}

juce::File referenceFolder()
{
    return juce::File (KORVA_SOURCE_DIR).getChildFile ("tests/unit/editor/screenshots");
}

juce::File failureFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory()
        .getChildFile ("editor-screenshots");
}

/** Puts the editor into the shot's state with every animation at its end. */
juce::Image renderShot (const Shot& shot)
{
    ScopedHome home;
    KorvaAudioProcessor processor;
    KorvaAudioProcessorEditor editor (processor);
    auto& params = processor.getParameterTree();

    if (juce::String (shot.state) == "bypassed")
        params.getParameter ("bypassOn")->setValueNotifyingHost (1.0f);
    else if (juce::String (shot.state) == "mode")
        params.getParameter ("korvaMode")->setValueNotifyingHost (1.0f);

    korva::test::pumpMessagesUntil ([&] { return false; }, 20);   // attachments follow the parameters
    editor.syncUiFromParameters();
    editor.bypassOverlay.tick (editor.bypassOverlay.phaseStartMs + 1000);

    return editor.createComponentSnapshot (editor.getLocalBounds(), true, (float) shot.percent / 100.0f);
}

struct Comparison
{
    bool sameSize = false;
    double differingShare = 1.0;
    juce::Image difference;
};

Comparison compare (const juce::Image& actual, const juce::Image& expected)
{
    Comparison result;
    result.sameSize = actual.getBounds() == expected.getBounds();
    if (! result.sameSize)
        return result;

    result.difference = juce::Image (juce::Image::ARGB, actual.getWidth(), actual.getHeight(), true);
    int differing = 0;

    for (int y = 0; y < actual.getHeight(); ++y)
    {
        for (int x = 0; x < actual.getWidth(); ++x)
        {
            const auto a = actual.getPixelAt (x, y), e = expected.getPixelAt (x, y);
            const int delta = juce::jmax (std::abs (a.getRed() - e.getRed()), std::abs (a.getGreen() - e.getGreen()),
                                          std::abs (a.getBlue() - e.getBlue()), std::abs (a.getAlpha() - e.getAlpha()));
            if (delta > channelTolerance)
            {
                ++differing;
                result.difference.setPixelAt (x, y, juce::Colours::red);
            }
            else
            {
                result.difference.setPixelAt (x, y, e.withMultipliedAlpha (0.25f));
            }
        }
    }

    result.differingShare = (double) differing / (double) (actual.getWidth() * actual.getHeight());
    return result;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

class ScreenshotTest : public ::testing::TestWithParam<Shot>
{
};

TEST_P (ScreenshotTest, MatchesTheCommittedPicture)
{
    const auto& shot = GetParam();
    const auto referenceFile = referenceFolder().getChildFile (shot.name() + ".png");
    ASSERT_TRUE (referenceFile.existsAsFile()) << referenceFile.getFullPathName()
                                               << " is missing: bash scripts/record-editor-screenshots.sh";

    const auto expected = juce::ImageFileFormat::loadFrom (referenceFile);
    const auto actual = renderShot (shot);

    EXPECT_EQ (actual.getWidth(), juce::roundToInt (512 * shot.percent / 100.0));
    EXPECT_EQ (actual.getHeight(), juce::roundToInt (528 * shot.percent / 100.0));

    const auto result = compare (actual, expected);
    const bool matches = result.sameSize && result.differingShare <= differingShareTolerance;

    if (! matches)
    {
        const auto folder = failureFolder();
        writePng (actual, folder.getChildFile (shot.name() + "_actual.png"));
        if (result.difference.isValid())
            writePng (result.difference, folder.getChildFile (shot.name() + "_difference.png"));
    }

    EXPECT_TRUE (result.sameSize) << actual.getBounds().toString() << " vs " << expected.getBounds().toString();
    EXPECT_LE (result.differingShare, differingShareTolerance)
        << "see " << failureFolder().getFullPathName() << " for the actual and difference pictures";
}

INSTANTIATE_TEST_SUITE_P (Editor, ScreenshotTest, ::testing::ValuesIn (allShots()),
                          [] (const auto& testInfo) { return testInfo.param.name().toStdString(); });

TEST (ScreenshotStates, DifferWhereTheyShould)
{
    // The three states must look different, or the comparison would prove little.
    const auto defaults = renderShot ({ "defaults", 100 });
    const auto bypassed = renderShot ({ "bypassed", 100 });
    const auto mode = renderShot ({ "mode", 100 });

    EXPECT_GT (compare (bypassed, defaults).differingShare, 0.3);   // the body is dimmed
    EXPECT_GT (compare (mode, defaults).differingShare, 2 * differingShareTolerance);   // the lever
    EXPECT_LT (compare (mode, defaults).differingShare, 0.05);
}

// Writes the reference pictures; run only through scripts/record-editor-screenshots.sh.
TEST (ScreenshotRecording, DISABLED_RecordEditorScreenshots)
{
    for (const auto& shot : allShots())
        ASSERT_TRUE (writePng (renderShot (shot), referenceFolder().getChildFile (shot.name() + ".png"))) << shot.name();
}

} // namespace
