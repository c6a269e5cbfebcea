#include "EditorParts.h"
#include "EditorTestSupport.h"

#include "state/PresetManager.h"
#include "ui/rescale/RescaleEditor.h"
#include "unit/toolkit/SyntheticInput.h"

using korva::state::SlotId;

/*  The editor as the host gets it from createEditor (the scale wrapper with its size
    button), opened at each of the four stored interface scales in eight states, and the
    editor itself at 100 and 200 % with its dialogs and its preset browser open, compared with the committed
    pictures in tests/unit/editor/screenshots/. Test runs only read those
    pictures; `bash scripts/record-editor-screenshots.sh` writes them anew (after a
    deliberate change to the look; review them before committing). A failing comparison
    leaves the actual picture and a difference picture in the build tree, under
    tests/editor-screenshots/ beside the test executable. */

using namespace korva::editortest;
using namespace korva::editorparts;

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

    /** The size menu is a modal box of the surface, shown only once the host has shown the
        requested size: it needs a window. */
    bool needsDisplay() const { return juce::String (state) == "sizemenu"; }
};

std::vector<Shot> allShots()
{
    std::vector<Shot> shots;
    for (auto* state : { "defaults", "bypassed", "mode", "info", "extra", "tuning", "slotmenu", "sizemenu" })
        for (int percent : { 75, 100, 150, 200 })
            shots.push_back ({ state, percent });
    return shots;
}

/** The editor with something open over it: dialogs raised by the preset flows, the
    preset browser. */
std::vector<Shot> overlayShots()
{
    std::vector<Shot> shots;
    for (auto* state : { "notice", "delete", "name", "stacked", "browser", "browser_collapsed", "browser_warning" })
        for (int percent : { 100, 200 })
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

/** The host's window for the shots that need one: it holds the wrapper at its size. */
struct HostWindow : juce::Component
{
    explicit HostWindow (juce::Component& e) : editor (e)
    {
        addAndMakeVisible (editor);
        setSize (editor.getWidth(), editor.getHeight());
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
    }

    ~HostWindow() override { removeChildComponent (&editor); }

    juce::Component& editor;
};

/** Opens the size menu once the host shows the stored step, with its fades at their end. */
void openSizeMenu (zovRescale::Surface& surface, int percent)
{
    surface.displayFitOverride = [] (int)
    { return true; }; // every step, whatever the screen
    korva::test::pumpMessagesUntil ([&]
                                    { return surface.getPendingStep() == 0 && surface.getCurrentStep() == percent; },
                                    3000);
    surface.showMenu();

    const auto later = juce::Time::getMillisecondCounterHiRes() + 10000.0;
    surface.clock.source = [later]
    { return later; };
    surface.timerCallback();
    korva::test::pumpMessagesFor (60); // the button's hover reaches its end
}

/** A click as the user makes it: the press, drawn pressed on the next frame, the release,
    and the pointer moving on, so the button rests in its normal look. */
void clickThenMoveAway (juce::Button& button, juce::MouseEvent (*press) (juce::Component&) = korva::test::leftButton)
{
    juce::Component& target = button; // the mouse handlers as the framework calls them
    target.mouseDown (press (button));
    button.createComponentSnapshot (button.getLocalBounds()); // the frame that shows the press
    target.mouseUp (press (button));
    target.mouseExit (korva::test::noButton (button));
    EXPECT_EQ (button.getState(), juce::Button::buttonNormal) << button.getName();
}

/** Opens the editor as the host does, at the shot's stored scale, puts it into the shot's
    state with every animation at its end, and renders what the host shows. */
juce::Image renderShot (const Shot& shot)
{
    ScopedFreshHome home;
    korva::test::writeStoredScalePercent (juce::String (shot.percent));

    KorvaAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> host (processor.createEditor());
    auto& wrapper = dynamic_cast<zovRescale::Editor&> (*host);
    auto& editor = dynamic_cast<KorvaAudioProcessorEditor&> (*wrapper.getContentEditor());
    auto& params = processor.getParameterTree();
    const juce::String state (shot.state);
    std::unique_ptr<HostWindow> window;

    // Every state is reached as a user reaches it: a click on the control, or the key
    // that sends its command. The pictures then show what the click leaves behind (the
    // "+" button's toggle colours, the switches' own state), not a state set from outside.
    if (state == "bypassed")
        clickThenMoveAway (bypassSwitch (editor));
    else if (state == "mode")
        clickThenMoveAway (modeSwitch (editor));

    korva::test::pumpMessagesUntil ([&]
                                    { return false; },
                                    20); // attachments follow the parameters
    editor.syncUiFromParameters();
    bypassOverlay (editor).tick (bypassOverlay (editor).phaseStartMs + 1000);

    if (state == "bypassed" || state == "mode")
    {
        EXPECT_GT (params.getParameter (state == "mode" ? "korvaMode" : "bypassOn")->getValue(), 0.5f);
    }

    if (state == "info")
    {
        clickThenMoveAway (panelToggleHitbox (editor));
        EXPECT_TRUE (infoPanel (editor).isVisible());
    }
    else if (state == "extra")
    {
        clickThenMoveAway (extraControlsButton (editor));
        EXPECT_TRUE (extraControlsPanel (editor).isVisible());
    }
    else if (state == "tuning")
    {
        EXPECT_TRUE (editor.handleKey (juce::KeyPress ('g', {}, 'g')));
    }
    else if (state == "slotmenu")
    {
        clickThenMoveAway (slotAButton (editor), korva::test::rightButton);
        auto* box = editor.slotMenu();
        juce::Desktop::getInstance().getAnimator().cancelAnimation (box, true);
        box->toFront (false); // as the editor's restacking does once the box is on screen
    }
    else if (state == "sizemenu")
    {
        juce::Desktop::setMousePosition ({ 1279, 1023 }); // off every control, whatever ran before
        window = std::make_unique<HostWindow> (wrapper);
        openSizeMenu (wrapper.getSurface(), shot.percent);
    }

    editor.finishPanelFades();
    auto image = wrapper.createComponentSnapshot (wrapper.getLocalBounds(), true, 1.0f);

    window.reset();
    processor.editorBeingDeleted (host.get());
    host.reset();
    korva::test::pumpMessagesFor (5);
    return image;
}

/** Opens what the shot shows over an editor whose active slot is on the user preset
    "Crunch", with every fade at its end. */
juce::Image renderOverlayShot (const Shot& shot)
{
    ScopedFreshHome home;
    KorvaAudioProcessor processor;
    auto& manager = *processor.getPresetManager();
    for (auto* name : { "Crunch", "Lead" })
        manager.savePresetFile (manager.userDir.getChildFile (juce::String (name) + ".zov"));
    processor.setSlotPresetName (SlotId::A, "User/Crunch");

    KorvaAudioProcessorEditor editor (processor);
    const juce::String state (shot.state);

    if (state == "notice")
    {
        editor.loadPresetByName ("User/Missing"); // the load fails: its notice
    }
    else if (state == "delete")
    {
        editor.confirmAndDeleteCurrent();
    }
    else if (state == "name")
    {
        editor.doSavePreset();
    }
    else if (state == "stacked")
    {
        editor.doSavePreset();
        editor.loadPresetByName ("User/Missing");
    }
    else
    {
        if (state == "browser_collapsed")
            editor.setPresetCategoryExpanded ("Factory", false);
        PresetManager::factoryPresetUpdateFailed = state == "browser_warning";
        editor.showPresetCalloutMenu();
    }

    korva::test::pumpMessagesUntil ([&]
                                    { return false; },
                                    30); // the browser is put in its place

    for (auto& host : editor.dialogs().hosts())
    {
        host->clock.source = [end = host->fadeStartMs + 10000.0]
        { return end; };
        host->timerCallback();
    }

    if (auto* box = editor.presetBrowser())
    {
        juce::Desktop::getInstance().getAnimator().cancelAnimation (box, false);
        box->setAlpha (1.0f);
    }

    auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, (float) shot.percent / 100.0f);
    PresetManager::factoryPresetUpdateFailed = false;
    return image;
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

void expectMatchesTheCommittedPicture (const Shot& shot, const std::function<juce::Image (const Shot&)>& render)
{
    const auto referenceFile = referenceFolder().getChildFile (shot.name() + ".png");
    ASSERT_TRUE (referenceFile.existsAsFile()) << referenceFile.getFullPathName()
                                               << " is missing: bash scripts/record-editor-screenshots.sh";

    const auto expected = juce::ImageFileFormat::loadFrom (referenceFile);
    const auto actual = render (shot);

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

TEST_P (ScreenshotTest, MatchesTheCommittedPicture)
{
    // The size menu's rows follow the pointer, which every program on an X server shares:
    // that shot is taken on a server of its own.
    if (GetParam().needsDisplay())
    {
        KORVA_RUN_ON_PRIVATE_DISPLAY();
    }
    expectMatchesTheCommittedPicture (GetParam(), renderShot);
}

INSTANTIATE_TEST_SUITE_P (Editor, ScreenshotTest, ::testing::ValuesIn (allShots()),
                          [] (const auto& testInfo)
                          { return testInfo.param.name().toStdString(); });

class OverlayScreenshotTest : public ::testing::TestWithParam<Shot>
{
};

TEST_P (OverlayScreenshotTest, MatchesTheCommittedPicture)
{
    expectMatchesTheCommittedPicture (GetParam(), renderOverlayShot);
}

INSTANTIATE_TEST_SUITE_P (Editor, OverlayScreenshotTest, ::testing::ValuesIn (overlayShots()),
                          [] (const auto& testInfo)
                          { return testInfo.param.name().toStdString(); });

TEST (ScreenshotStates, DifferWhereTheyShould)
{
    // The three states must look different, or the comparison would prove little.
    const auto defaults = renderShot ({ "defaults", 100 });
    const auto bypassed = renderShot ({ "bypassed", 100 });
    const auto mode = renderShot ({ "mode", 100 });

    EXPECT_GT (compare (bypassed, defaults).differingShare, 0.3);                     // the body is dimmed
    EXPECT_GT (compare (mode, defaults).differingShare, 2 * differingShareTolerance); // the lever
    EXPECT_LT (compare (mode, defaults).differingShare, 0.05);
}

TEST (ScreenshotStates, EachOverlayShowsSomethingOfItsOwn)
{
    const auto defaults = renderShot ({ "defaults", 100 });
    const auto name = renderOverlayShot ({ "name", 100 });
    const auto stacked = renderOverlayShot ({ "stacked", 100 });
    const auto browser = renderOverlayShot ({ "browser", 100 });
    const auto collapsed = renderOverlayShot ({ "browser_collapsed", 100 });
    const auto warning = renderOverlayShot ({ "browser_warning", 100 });

    EXPECT_GT (compare (name, defaults).differingShare, 0.3); // dimmed, a dialog in front
    EXPECT_GT (compare (stacked, name).differingShare, 0.05); // the notice over the name dialog
    EXPECT_GT (compare (browser, defaults).differingShare, 0.1);
    EXPECT_GT (compare (collapsed, browser).differingShare, 0.02);
    EXPECT_GT (compare (warning, browser).differingShare, 0.005);
}

TEST (ScreenshotStates, ThePlusButtonShowsTheStateItsClickLeaves)
{
    // Closed, the "+" reads dark; opened by its click, the "-" reads light. A picture of
    // the open panel with a dark "-" shows a state no click reaches. The glyph is too small
    // for the picture comparison to notice, so its brightness is checked here.
    juce::Rectangle<int> button;
    {
        ScopedFreshHome home;
        KorvaAudioProcessor processor;
        KorvaAudioProcessorEditor editor (processor);
        auto& plus = extraControlsButton (editor);
        button = editor.getLocalArea (&plus, plus.getLocalBounds()); // at 100 %, as the pictures below
    }

    const auto brightestInkIn = [&] (const juce::Image& image)
    {
        int brightest = 0;
        for (int y = button.getY(); y < button.getBottom(); ++y)
            for (int x = button.getX(); x < button.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                brightest = juce::jmax (brightest, (int) juce::jmin (c.getRed(), c.getGreen(), c.getBlue()));
            }
        return brightest;
    };

    EXPECT_LT (brightestInkIn (renderShot ({ "defaults", 100 })), 100);
    EXPECT_GT (brightestInkIn (renderShot ({ "extra", 100 })), 200);
}

// Writes the reference pictures; run only through scripts/record-editor-screenshots.sh.
TEST (ScreenshotRecording, DISABLED_RecordEditorScreenshots)
{
    for (const auto& shot : allShots())
    {
        if (! shot.needsDisplay() || hasDisplay())
        {
            ASSERT_TRUE (writePng (renderShot (shot), referenceFolder().getChildFile (shot.name() + ".png"))) << shot.name();
        }
    }

    for (const auto& shot : overlayShots())
        ASSERT_TRUE (writePng (renderOverlayShot (shot), referenceFolder().getChildFile (shot.name() + ".png")))
            << shot.name();
}

} // namespace
