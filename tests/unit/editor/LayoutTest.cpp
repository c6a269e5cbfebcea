/*
 * Pins down where the editor's parts sit, how they stack and how the background picture is
 * painted. The geometry comes from a table: each row becomes a test of its own that opens a new
 * editor, finds the part by component id and compares its parent and bounds. The stacking tests
 * compare child indices, where a higher index lies further in front, before and after the order is
 * disturbed. The painting tests call the editor's paint() on a transparent image and read single
 * pixels back, so child components play no part in them.
 */
#include "EditorTestSupport.h"

#include <BinaryData.h>

using namespace korva::editortest;
using Editor = KorvaAudioProcessorEditor;

namespace
{

// One part's expected place. The bounds are relative to the parent, so the same numbers under
// another parent mean another place on screen.
struct LayoutRow
{
    const char* name;
    const char* componentId;
    const char* parentId; // nullptr: the editor itself
    juce::Rectangle<int> bounds;
};

// A typed name for the null parent, so that the table rows read as words.
constexpr const char* editorItself = nullptr;

// The numbers depend on each other, so moving one part often means moving its neighbours. The
// preset bar joins without gaps (134 + 34 = 168, 168 + 176 = 344). Each meter shares its fader's
// centre line: 64 + 4 = 28 + 40 = 68 on the input side. Polarity and phase delay, 60 wide with a
// gap of 8, fill the 128 of the buttons above and below them. The bypass overlay ends at 64 + 464
// = 528, the editor's height. The extra and tuning panels use the same rectangle.
const LayoutRow layoutRows[] = {
    { "previousPreset", "previousPresetButton", editorItself, { 134, 15, 34, 34 } },
    { "presetDisplay", "presetDisplay", editorItself, { 168, 15, 176, 34 } },
    { "nextPreset", "nextPresetButton", editorItself, { 344, 15, 34, 34 } },
    { "slotA", "slotAButton", editorItself, { 386, 15, 34, 34 } },
    { "slotB", "slotBButton", editorItself, { 420, 15, 34, 34 } },
    { "extraControls", "extraControlsButton", editorItself, { 462, 15, 34, 34 } },
    { "drive", "driveKnob", editorItself, { 160, 112, 80, 80 } },
    { "level", "levelKnob", editorItself, { 272, 112, 80, 80 } },
    { "tone", "toneKnob", editorItself, { 160, 224, 80, 80 } },
    { "bite", "biteKnob", editorItself, { 272, 224, 80, 80 } },
    { "led", "ledDisplay", editorItself, { 224, 192, 64, 48 } },
    { "mode", "modeSwitch", editorItself, { 232, 337, 48, 48 } },
    { "bypass", "bypassSwitch", editorItself, { 240, 416, 48, 48 } },
    { "inputMeter", "inputMeter", editorItself, { 64, 176, 8, 176 } },
    { "outputMeter", "outputMeter", editorItself, { 440, 176, 8, 176 } },
    { "inputFader", "inputSlider", editorItself, { 28, 146, 80, 298 } },
    { "outputFader", "outputSlider", editorItself, { 404, 146, 80, 298 } },
    { "hitbox", "panelToggleHitbox", editorItself, { 16, 0, 128, 64 } },
    { "infoPanel", "infoPanel", editorItself, { 8, 72, 240, 288 } },
    { "manual", "manualButton", "infoPanel", { 56, 152, 128, 32 } },
    { "website", "websiteButton", "infoPanel", { 56, 192, 128, 32 } },
    { "shortcuts", "shortcutsButton", "infoPanel", { 56, 232, 128, 32 } },
    { "extraPanel", "extraControlsPanel", editorItself, { 256, 72, 240, 344 } },
    { "tuningPanel", "tuningPanel", editorItself, { 256, 72, 240, 344 } },
    { "channelMode", "channelModeButton", "extraControlsPanel", { 56, 24, 128, 32 } },
    { "limiter", "limiterModeButton", "extraControlsPanel", { 56, 64, 128, 32 } },
    { "polarity", "polarityButton", "extraControlsPanel", { 56, 104, 60, 32 } },
    { "phaseDelay", "phaseDelayControl", "extraControlsPanel", { 124, 104, 60, 32 } },
    { "filters", "filterPlacementButton", "extraControlsPanel", { 56, 144, 128, 32 } },
    { "hpf", "hpfKnob", "extraControlsPanel", { 16, 200, 64, 64 } },
    { "mix", "mixKnob", "extraControlsPanel", { 88, 200, 64, 64 } },
    { "lpf", "lpfKnob", "extraControlsPanel", { 160, 200, 64, 64 } },
    { "hpfPopup", "hpfValuePopup", "extraControlsPanel", { 16, 272, 64, 16 } },
    { "mixPopup", "mixValuePopup", "extraControlsPanel", { 88, 272, 64, 16 } },
    { "lpfPopup", "lpfValuePopup", "extraControlsPanel", { 160, 272, 64, 16 } },
    { "biteSat", "biteSatKnob", "tuningPanel", { 16, 112, 64, 64 } },
    { "driveSat", "driveSatKnob", "tuningPanel", { 160, 112, 64, 64 } },
    { "biteSatLabel", "biteSatLabel", "tuningPanel", { 16, 184, 64, 16 } },
    { "driveSatLabel", "driveSatLabel", "tuningPanel", { 160, 184, 64, 16 } },
    { "version", "versionLabel", "extraControlsPanel", { 16, 304, 208, 16 } },
    { "bypassOverlay", "bypassOverlay", editorItself, { 0, 64, 512, 464 } },
};

// Adds a row to the editor fixture, so each row runs with its own processor, editor and HOME.
class LayoutTest : public EditorFixture, public ::testing::WithParamInterface<LayoutRow>
{
};

TEST_P (LayoutTest, ControlSitsAtItsRectangleInItsParent)
{
    const auto& row = GetParam();
    auto& e = openEditor();
    // part() searches the fixture's open editor, so openEditor() has to come first.
    auto& control = part<juce::Component> (row.componentId);
    juce::Component* parent = row.parentId != nullptr ? &part<juce::Component> (row.parentId) : &e;

    // Checked along with the bounds because they only mean something within the right parent.
    EXPECT_EQ (control.getParentComponent(), parent);
    EXPECT_EQ (control.getBounds(), row.bounds);
}

// The row's name becomes part of the test's name, so it has to be unique in the table and made of
// letters, digits or underscores only.
INSTANTIATE_TEST_SUITE_P (Editor, LayoutTest, ::testing::ValuesIn (layoutRows),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });

// The overlay starts below the 64 px header and takes the remaining height: 600 - 64 = 536. At a
// height of 40 that would be -24, and the expected height is 0. The last size checks that the
// overlay grows back after being squeezed to nothing. The knob and the preset display stand for
// the parts that must not move at any of these heights.
TEST_F (EditorFixture, BypassOverlayFollowsTheEditorsHeightAlone)
{
    auto& e = openEditor();

    for (auto [height, overlayHeight] : { std::pair { 600, 536 }, std::pair { 40, 0 }, std::pair { 528, 464 } })
    {
        e.setSize (512, height);
        EXPECT_EQ (part<juce::Component> ("bypassOverlay").getBounds(), juce::Rectangle<int> (0, 64, 512, overlayHeight)) << height;
        EXPECT_EQ (part<juce::Component> ("driveKnob").getBounds(), juce::Rectangle<int> (160, 112, 80, 80));
        EXPECT_EQ (part<juce::Component> ("presetDisplay").getBounds(), juce::Rectangle<int> (168, 15, 176, 34));
    }
}

TEST_F (EditorFixture, MetersLieUnderTheirFaders)
{
    auto& e = openEditor();
    // The child index is a position among the editor's direct children, which the layout table
    // requires these four to be.
    const auto index = [&e] (const char* id)
    { return e.getIndexOfChildComponent (&requireById<juce::Component> (e, id)); };
    EXPECT_LT (index ("inputMeter"), index ("inputSlider"));
    EXPECT_LT (index ("outputMeter"), index ("outputSlider"));
}

//==============================================================================
// Z-order: the pedal, the dimming, the panels, the header, the flash and highlight.

const char* const expectedFrontOrder[] = { "bypassOverlay", "infoPanel", "extraControlsPanel",
                                           "tuningPanel", "previousPresetButton", "nextPresetButton",
                                           "presetDisplay", "slotAButton", "slotBButton",
                                           "extraControlsButton", "presetFlashOverlay", "highlightOverlay" };

// Comparing neighbours is enough to fix the whole order, since twelve ids in eleven rising pairs
// leave no other arrangement. Other children may lie in between. On a failure, the printed number
// is the position in the list of the id that should have been further in front.
void expectStackedInOrder (Editor& e)
{
    const auto index = [&e] (const char* id)
    { return e.getIndexOfChildComponent (&requireById<juce::Component> (e, id)); };

    for (size_t i = 1; i < std::size (expectedFrontOrder); ++i)
        EXPECT_LT (index (expectedFrontOrder[i - 1]), index (expectedFrontOrder[i])) << i;

    // Every control of the pedal lies behind the dimming layer.
    for (const char* pedal : { "driveKnob", "inputSlider", "bypassSwitch", "ledDisplay", "panelToggleHitbox" })
        EXPECT_LT (index (pedal), index ("bypassOverlay")) << pedal;
}

TEST_F (EditorFixture, RestackingKeepsTheFixedFrontToBackOrder)
{
    auto& e = openEditor();
    expectStackedInOrder (e);

    // Whatever was brought forward in between, a restack puts everything back.
    part<juce::Component> ("driveKnob").toFront (false);
    // An open panel must keep its place in the order too.
    part<juce::Component> ("infoPanel").setVisible (true);
    // The part that belongs frontmost goes to the very back, while the knob above went from behind
    // the dimming to the front, so the order is broken from both ends.
    part<juce::Component> ("highlightOverlay").toBack();
    e.restackOverlays();
    expectStackedInOrder (e);

    e.setSize (512, 528);
    // setSize() calls resized() only when the size really changes, so the direct call makes sure
    // that the layout code runs even if the editor already had this size.
    e.resized();
    expectStackedInOrder (e);
}

TEST_F (EditorFixture, OpenDialogHostGoesOnTopOfEverythingAndHidesTheDimming)
{
    auto& e = openEditor();
    openDialogHosts (1);
    auto& dim = part<juce::Component> ("bypassOverlay");
    // Shown after the dialog has opened, so that the restack below has to be what hides it again.
    dim.setVisible (true);

    e.restackOverlays();

    auto* top = e.dialogs().top();
    ASSERT_NE (top, nullptr);
    // The last child index is the frontmost one, ahead even of the highlight overlay.
    EXPECT_EQ (e.getIndexOfChildComponent (top), e.getNumChildComponents() - 1);
    EXPECT_EQ (top->getBounds(), e.getLocalBounds());
    EXPECT_FALSE (dim.isVisible());
}

//==============================================================================
// Painting.

TEST_F (EditorFixture, BackgroundCoversTheEditorExactly)
{
    auto& e = openEditor();
    // The picture the editor paints, as it loads it.
    const auto background = juce::ImageCache::getFromMemory (BinaryData::PEDALS_BG_png, BinaryData::PEDALS_BG_pngSize);
    // The picture has to be exactly twice the editor's 512 x 528 in both directions, or the
    // doubled coordinates used below would point at the wrong pixels.
    ASSERT_EQ (background.getWidth(), 1024);
    ASSERT_EQ (background.getHeight(), 1056);

    // Cleared to transparent, so an alpha of 255 further down can only come from painting.
    juce::Image painted (juce::Image::ARGB, 512, 528, true);
    {
        juce::Graphics g (painted);
        e.paint (g);
    }

    // At scale 0.5 each painted pixel is the average of a 2 x 2 block of the picture.
    for (auto [x, y] : { std::pair { 10, 10 }, std::pair { 256, 300 }, std::pair { 500, 520 } })
    {
        const auto expected = background.getPixelAt (2 * x, 2 * y);
        const auto actual = painted.getPixelAt (x, y);
        // The tolerance is there because an average of four pixels is compared with just the top
        // left one of them: (256, 300) is checked against (512, 600).
        EXPECT_NEAR (actual.getRed(), expected.getRed(), 24) << x << "," << y;
        EXPECT_EQ (actual.getAlpha(), 255);
    }
}

TEST_F (EditorFixture, WithoutAPictureNothingIsPainted)
{
    auto& e = openEditor();
    // A null image takes away the picture that the editor loaded for itself.
    e.setBackgroundImage ({});

    juce::Image painted (juce::Image::ARGB, 512, 528, true);
    {
        juce::Graphics g (painted);
        e.paint (g);
    }

    // Two opposite corners and the centre must still be fully transparent, so no plain fill may
    // stand in for the picture.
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
    e.setBackgroundImage (picture);

    juce::Image painted (juce::Image::ARGB, 512, 528, true);
    {
        juce::Graphics g (painted);
        e.paint (g);
    }

    // Scaled, the picture is 1056 wide, so (1056 - 512) / 2 = 272 px are cut off on each side.
    // Column 10 then shows picture column (10 + 272) / 10.56, about 26.7, in the red half, and
    // column 500 shows about 73.1, in the blue half.
    EXPECT_EQ (painted.getPixelAt (10, 264).getRed(), 255);
    EXPECT_EQ (painted.getPixelAt (500, 264).getBlue(), 255);
    // The top row tells covering from fitting inside: fitted at 5.12, the picture would be only
    // 256 high and leave 136 empty rows above it.
    EXPECT_EQ (painted.getPixelAt (500, 0).getAlpha(), 255);
}

} // namespace
