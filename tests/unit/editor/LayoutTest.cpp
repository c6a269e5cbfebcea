#include "EditorTestSupport.h"

using namespace korva::editortest;
using Editor = KorvaAudioProcessorEditor;

namespace
{

struct LayoutRow
{
    const char* name;
    juce::Component& (*control) (Editor&);
    juce::Component& (*parent) (Editor&);
    juce::Rectangle<int> bounds;
};

#define CONTROL(m) [] (Editor& e) -> juce::Component& { return e.m; }
juce::Component& editorItself (Editor& e)
{
    return e;
}

const LayoutRow layoutRows[] = {
    { "previousPreset", CONTROL (previousPresetButton), editorItself, { 134, 15, 34, 34 } },
    { "presetDisplay", CONTROL (presetDisplay), editorItself, { 168, 15, 176, 34 } },
    { "nextPreset", CONTROL (nextPresetButton), editorItself, { 344, 15, 34, 34 } },
    { "slotA", CONTROL (slotAButton), editorItself, { 386, 15, 34, 34 } },
    { "slotB", CONTROL (slotBButton), editorItself, { 420, 15, 34, 34 } },
    { "extraControls", CONTROL (extraControlsButton), editorItself, { 462, 15, 34, 34 } },
    { "drive", CONTROL (driveKnob), editorItself, { 160, 112, 80, 80 } },
    { "level", CONTROL (levelKnob), editorItself, { 272, 112, 80, 80 } },
    { "tone", CONTROL (toneKnob), editorItself, { 160, 224, 80, 80 } },
    { "bite", CONTROL (biteKnob), editorItself, { 272, 224, 80, 80 } },
    { "led", CONTROL (ledDisplay), editorItself, { 224, 192, 64, 48 } },
    { "mode", CONTROL (modeSwitch), editorItself, { 232, 337, 48, 48 } },
    { "bypass", CONTROL (bypassSwitch), editorItself, { 240, 416, 48, 48 } },
    { "inputMeter", CONTROL (inputMeter), editorItself, { 64, 176, 8, 176 } },
    { "outputMeter", CONTROL (outputMeter), editorItself, { 440, 176, 8, 176 } },
    { "inputFader", CONTROL (inputSlider), editorItself, { 28, 146, 80, 298 } },
    { "outputFader", CONTROL (outputSlider), editorItself, { 404, 146, 80, 298 } },
    { "hitbox", CONTROL (panelToggleHitbox), editorItself, { 16, 0, 128, 64 } },
    { "infoPanel", CONTROL (infoPanel), editorItself, { 8, 72, 240, 288 } },
    { "manual", CONTROL (manualButton), CONTROL (infoPanel), { 56, 152, 128, 32 } },
    { "website", CONTROL (websiteButton), CONTROL (infoPanel), { 56, 192, 128, 32 } },
    { "shortcuts", CONTROL (shortcutsButton), CONTROL (infoPanel), { 56, 232, 128, 32 } },
    { "extraPanel", CONTROL (extraControlsPanel), editorItself, { 256, 72, 240, 344 } },
    { "tuningPanel", CONTROL (tuningPanel), editorItself, { 256, 72, 240, 344 } },
    { "channelMode", CONTROL (channelModeButton), CONTROL (extraControlsPanel), { 56, 24, 128, 32 } },
    { "limiter", CONTROL (limiterModeButton), CONTROL (extraControlsPanel), { 56, 64, 128, 32 } },
    { "polarity", CONTROL (polarityButton), CONTROL (extraControlsPanel), { 56, 104, 60, 32 } },
    { "phaseDelay", CONTROL (phaseDelayControl), CONTROL (extraControlsPanel), { 124, 104, 60, 32 } },
    { "filters", CONTROL (filterPlacementButton), CONTROL (extraControlsPanel), { 56, 144, 128, 32 } },
    { "hpf", CONTROL (hpfKnob), CONTROL (extraControlsPanel), { 16, 200, 64, 64 } },
    { "mix", CONTROL (mixKnob), CONTROL (extraControlsPanel), { 88, 200, 64, 64 } },
    { "lpf", CONTROL (lpfKnob), CONTROL (extraControlsPanel), { 160, 200, 64, 64 } },
    { "hpfPopup", CONTROL (hpfValuePopup), CONTROL (extraControlsPanel), { 16, 272, 64, 16 } },
    { "mixPopup", CONTROL (mixValuePopup), CONTROL (extraControlsPanel), { 88, 272, 64, 16 } },
    { "lpfPopup", CONTROL (lpfValuePopup), CONTROL (extraControlsPanel), { 160, 272, 64, 16 } },
    { "biteSat", CONTROL (biteSatKnob), CONTROL (tuningPanel), { 16, 112, 64, 64 } },
    { "driveSat", CONTROL (driveSatKnob), CONTROL (tuningPanel), { 160, 112, 64, 64 } },
    { "biteSatLabel", CONTROL (biteSatLabel), CONTROL (tuningPanel), { 16, 184, 64, 16 } },
    { "driveSatLabel", CONTROL (driveSatLabel), CONTROL (tuningPanel), { 160, 184, 64, 16 } },
    { "version", CONTROL (versionLabel), CONTROL (extraControlsPanel), { 16, 304, 208, 16 } },
    { "bypassOverlay", CONTROL (bypassOverlay), editorItself, { 0, 64, 512, 464 } },
};

class LayoutTest : public EditorFixture, public ::testing::WithParamInterface<LayoutRow>
{
};

TEST_P (LayoutTest, ControlSitsAtItsRectangleInItsParent)
{
    const auto& row = GetParam();
    auto& e = openEditor();
    auto& control = row.control (e);

    EXPECT_EQ (control.getParentComponent(), &row.parent (e));
    EXPECT_EQ (control.getBounds(), row.bounds);
}

INSTANTIATE_TEST_SUITE_P (Editor, LayoutTest, ::testing::ValuesIn (layoutRows),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });

TEST_F (EditorFixture, BypassOverlayFollowsTheEditorsHeightAlone)
{
    auto& e = openEditor();

    for (auto [height, overlayHeight] : { std::pair { 600, 536 }, std::pair { 40, 0 }, std::pair { 528, 464 } })
    {
        e.setSize (512, height);
        EXPECT_EQ (e.bypassOverlay.getBounds(), juce::Rectangle<int> (0, 64, 512, overlayHeight)) << height;
        EXPECT_EQ (e.driveKnob.getBounds(), juce::Rectangle<int> (160, 112, 80, 80));
        EXPECT_EQ (e.presetDisplay.getBounds(), juce::Rectangle<int> (168, 15, 176, 34));
    }
}

TEST_F (EditorFixture, MetersLieUnderTheirFaders)
{
    auto& e = openEditor();
    EXPECT_LT (e.getIndexOfChildComponent (&e.inputMeter), e.getIndexOfChildComponent (&e.inputSlider));
    EXPECT_LT (e.getIndexOfChildComponent (&e.outputMeter), e.getIndexOfChildComponent (&e.outputSlider));
}

//==============================================================================
// Z-order: the pedal, the dimming, the panels, the header, the flash and highlight.

std::vector<juce::Component*> expectedFrontOrder (Editor& e)
{
    return { &e.bypassOverlay, &e.infoPanel, &e.extraControlsPanel, &e.tuningPanel, &e.previousPresetButton,
             &e.nextPresetButton, &e.presetDisplay, &e.slotAButton, &e.slotBButton, &e.extraControlsButton,
             &e.presetFlashOverlay, &e.highlightOverlay };
}

void expectStackedInOrder (Editor& e)
{
    const auto order = expectedFrontOrder (e);
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LT (e.getIndexOfChildComponent (order[i - 1]), e.getIndexOfChildComponent (order[i])) << i;

    // Every control of the pedal lies behind the dimming layer.
    for (juce::Component* pedal : std::initializer_list<juce::Component*> { &e.driveKnob, &e.inputSlider, &e.bypassSwitch,
                                                                            &e.ledDisplay, &e.panelToggleHitbox })
        EXPECT_LT (e.getIndexOfChildComponent (pedal), e.getIndexOfChildComponent (&e.bypassOverlay));
}

TEST_F (EditorFixture, RestackingKeepsTheFixedFrontToBackOrder)
{
    auto& e = openEditor();
    expectStackedInOrder (e);

    // Whatever was brought forward in between, a restack puts everything back.
    e.driveKnob.toFront (false);
    e.infoPanel.setVisible (true);
    e.highlightOverlay.toBack();
    e.restackOverlays();
    expectStackedInOrder (e);

    e.setSize (512, 528);
    e.resized();
    expectStackedInOrder (e);
}

TEST_F (EditorFixture, OpenDialogHostGoesOnTopOfEverythingAndHidesTheDimming)
{
    auto& e = openEditor();
    openDialogHosts (1);
    e.bypassOverlay.setVisible (true);

    e.restackOverlays();

    auto* top = e.topDialogHost.get();
    EXPECT_EQ (e.getIndexOfChildComponent (top), e.getNumChildComponents() - 1);
    EXPECT_EQ (top->getBounds(), e.getLocalBounds());
    EXPECT_FALSE (e.bypassOverlay.isVisible());
}

//==============================================================================
// Painting.

TEST_F (EditorFixture, BackgroundCoversTheEditorExactly)
{
    auto& e = openEditor();
    ASSERT_EQ (e.backgroundImage.getWidth(), 1024);
    ASSERT_EQ (e.backgroundImage.getHeight(), 1056);

    juce::Image painted (juce::Image::ARGB, 512, 528, true);
    {
        juce::Graphics g (painted);
        e.paint (g);
    }

    // At scale 0.5 each painted pixel is the average of a 2 x 2 block of the picture.
    for (auto [x, y] : { std::pair { 10, 10 }, std::pair { 256, 300 }, std::pair { 500, 520 } })
    {
        const auto expected = e.backgroundImage.getPixelAt (2 * x, 2 * y);
        const auto actual = painted.getPixelAt (x, y);
        EXPECT_NEAR (actual.getRed(), expected.getRed(), 24) << x << "," << y;
        EXPECT_EQ (actual.getAlpha(), 255);
    }
}

TEST_F (EditorFixture, WithoutAPictureNothingIsPainted)
{
    auto& e = openEditor();
    e.backgroundImage = {};

    juce::Image painted (juce::Image::ARGB, 512, 528, true);
    {
        juce::Graphics g (painted);
        e.paint (g);
    }

    for (auto [x, y] : { std::pair { 0, 0 }, std::pair { 256, 264 }, std::pair { 511, 527 } })
        EXPECT_EQ (painted.getPixelAt (x, y).getARGB(), 0u);
}

TEST_F (EditorFixture, APictureOfOtherProportionsIsCroppedCentred)
{
    auto& e = openEditor();
    // A 100 x 50 picture, left half red, right half blue: covering 512 x 528 scales it by
    // 10.56, so only the middle of the picture shows, red left of centre, blue right.
    juce::Image picture (juce::Image::ARGB, 100, 50, true);
    {
        juce::Graphics g (picture);
        g.fillAll (juce::Colours::red);
        g.setColour (juce::Colours::blue);
        g.fillRect (50, 0, 50, 50);
    }
    e.backgroundImage = picture;

    juce::Image painted (juce::Image::ARGB, 512, 528, true);
    {
        juce::Graphics g (painted);
        e.paint (g);
    }

    EXPECT_EQ (painted.getPixelAt (10, 264).getRed(), 255);
    EXPECT_EQ (painted.getPixelAt (500, 264).getBlue(), 255);
    EXPECT_EQ (painted.getPixelAt (500, 0).getAlpha(), 255);
}

} // namespace
