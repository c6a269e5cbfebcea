// The rotary knob (drag rates, value text, dismissing a text-entry label), the small-knob
// caption and the negative-zero rule of the value texts.

#include "ControlsTestSupport.h"
#include "support/TestHelpers.h"

#include "ui/toolkit/Knobs.h"
#include "ui/toolkit/Typefaces.h"
#include "ui/toolkit/ValueText.h"

using namespace korva::test;

//==============================================================================
TEST (StripNegativeZero, OnlyANumberThatReadsAsZeroLosesItsMinus)
{
    // The minus goes only when a digit follows it directly and the digits of that number are all
    // zero. "-0.05 dB" keeps it because of the 5; "-.0" and "-dB 0" keep it because no digit comes
    // straight after the sign. A point and a comma both serve as the decimal separator.
    const std::pair<const char*, const char*> cases[] = {
        { "-0", "0" },
        { "-0.0", "0.0" },
        { "-0,00", "0,00" },
        { "-0.0 dB", "0.0 dB" },
        { "-0.00ms", "0.00ms" },
        { "-00", "00" },
        { "-0.5", "-0.5" },
        { "-0.05 dB", "-0.05 dB" },
        { "-.0", "-.0" },
        { "-", "-" },
        { "-0.0 dB 5", "0.0 dB 5" }, // nothing after the number is examined
        { "-1", "-1" },
        { "-10", "-10" },
        { "0.0", "0.0" },
        { "OFF", "OFF" },
        { "", "" },
        { "-dB 0", "-dB 0" },
    };

    // The quotes in the message keep the empty input visible when a case fails.
    for (auto [input, expected] : cases)
        EXPECT_EQ (stripNegativeZero (input), juce::String (expected)) << "'" << input << "'";
}

//==============================================================================
namespace
{
/** Draws no knob, so that only the value text shows in a rendering. */
struct TextOnlyLook : public juce::LookAndFeel_V4
{
    void drawRotarySlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&) override {}
};

// A knob ready to render or drag. At 80 by 80 its centre is (40, 40), which the tests use both as
// the press position and as the expected centre of the text.
struct Knob
{
    // Declared before the slider that uses it: members are destroyed in reverse order, so the look
    // outlives the knob.
    TextOnlyLook look;
    InteractiveSlider knob;

    Knob()
    {
        knob.setLookAndFeel (&look);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setSize (80, 80);
        knob.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
        // Values snap to steps of 0.01 here. Tests that check exact drag results call setRange
        // again without an interval.
        knob.setRange (-1.0, 1.0, 0.01);
        knob.setValue (0.0);
    }

    // JUCE expects that no component still refers to a LookAndFeel when it is deleted, so the link
    // is cut first.
    ~Knob() { knob.setLookAndFeel (nullptr); }
};

// Colour is ignored and the faintest antialiased edge counts as much as a solid pixel. This works
// only on renderings where nothing but the text is painted.
bool isInk (juce::Colour c)
{
    return c.getAlpha() > 0;
}

// Smallest rectangle around all ink pixels, or an empty rectangle if the image has none.
juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    juce::Rectangle<int> bounds;
    bool any = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (isInk (image.getPixelAt (x, y)))
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                // The first ink pixel starts the box, so the default rectangle at the origin never
                // stretches the result.
                bounds = any ? bounds.getUnion (pixel) : pixel;
                any = true;
            }
    return bounds;
}

// Width of the text as laid out on one line. It comes from the glyph boxes and not from painted
// pixels, so callers compare it with inkBounds within a tolerance of 2 px.
float inkWidthOf (const juce::String& text, const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // Start 0 with count -1 takes in all glyphs; false leaves whitespace glyphs out of the box.
    return glyphs.getBoundingBox (0, -1, false).getWidth();
}
} // namespace

TEST (InteractiveKnob, HasNoTextBox)
{
    // Made without the Knob fixture, so the result shows the slider's own default. A plain
    // juce::Slider starts with a text box on its left.
    InteractiveSlider knob;
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
}

TEST (InteractiveKnob, ValueTextIsHiddenUnlessForced)
{
    // The fixture's look paints nothing for the knob itself, so a count of zero means that no text
    // was drawn.
    Knob k;
    k.knob.setValue (0.5);
    EXPECT_EQ (countPixels (render (k.knob), isInk), 0);

    k.knob.valueTextForced = true;
    EXPECT_GT (countPixels (render (k.knob), isInk), 0);

    // Hidden wins over forced.
    k.knob.valueTextHidden = true;
    EXPECT_EQ (countPixels (render (k.knob), isInk), 0);
}

TEST (InteractiveKnob, ValueTextIsCentredInTheKnobTypesFace)
{
    struct Case
    {
        const char* knobType;
        juce::Font font;
    };
    // The "knob_type" property picks the face: "white" and "black" use Montserrat, "od" and an
    // empty type use Jost. The height is 18 in each case because valueTextHeight keeps its
    // default.
    const Case cases[] = {
        { "od", makeJostFont (18.0f) },
        { "", makeJostFont (18.0f) },
        { "white", makeMontserratFont (18.0f) },
        { "black", makeMontserratFont (18.0f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.knobType);
        Knob k;
        k.knob.getProperties().set ("knob_type", c.knobType);
        k.knob.valueTextForced = true;
        // A fixed text makes the expected width independent of the knob's value and of number
        // formatting.
        k.knob.textFromValueFunction = [] (double)
        { return juce::String ("2.50x"); };

        const auto ink = inkBounds (render (k.knob)).toFloat();
        EXPECT_NEAR (ink.getCentreX(), 40.0f, 1.0f);
        EXPECT_NEAR (ink.getCentreY(), 40.0f, 1.0f);

        // The embedded face's width, not the fallback face's.
        EXPECT_NEAR (ink.getWidth(), inkWidthOf ("2.50x", c.font), 2.0f);
        // The default face has to differ by more than the tolerance used above, or that check
        // could not tell the two faces apart.
        EXPECT_GT (std::abs (ink.getWidth() - inkWidthOf ("2.50x", juce::Font (18.0f))), 2.0f);
    }
}

TEST (InteractiveKnob, ValueTextHeightAndColourAlphaApply)
{
    Knob k;
    k.knob.valueTextForced = true;
    k.knob.valueTextHeight = 14.0f;
    k.knob.getProperties().set ("knob_type", "white");
    k.knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0x80FFFFFF));
    k.knob.textFromValueFunction = [] (double)
    { return juce::String ("7.50x"); };

    const auto image = render (k.knob);
    EXPECT_NEAR ((float) inkBounds (image).getWidth(), inkWidthOf ("7.50x", makeMontserratFont (14.0f)), 2.0f);

    // Glyph edges are only partly covered, so the highest alpha in the image stands for a fully
    // covered pixel, which should carry the alpha of the text colour.
    int maxAlpha = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
            maxAlpha = juce::jmax (maxAlpha, (int) image.getPixelAt (x, y).getAlpha());
    // Above 0x80 the colour's alpha would have been ignored; applied twice it would give about
    // 0x40. The lower bound leaves four steps for rounding and coverage.
    EXPECT_LE (maxAlpha, 0x80);
    EXPECT_GE (maxAlpha, 0x7C);
}

TEST (InteractiveKnob, ValueTextNeverShowsANegativeZero)
{
    Knob k;
    k.knob.valueTextForced = true;
    k.knob.getProperties().set ("knob_type", "white");
    // The text function itself returns the minus, so the sign has to be removed from its result
    // before painting, not from the value.
    k.knob.textFromValueFunction = [] (double)
    { return juce::String ("-0.00"); };
    const auto shown = inkBounds (render (k.knob));

    // A minus left in place would add its own width to that of "0.00".
    EXPECT_NEAR ((float) shown.getWidth(), inkWidthOf ("0.00", makeMontserratFont (18.0f)), 2.0f);
}

TEST (InteractiveKnob, DragRateFollowsShiftOnEveryEvent)
{
    // Expected value = range length * pixels / pixels for the full range. Over a range of 2.0, 50
    // px give 2 * 50 / 500 = 0.2, and with Shift 2 * 50 / 4000 = 0.025.
    const std::pair<juce::ModifierKeys, double> cases[] = {
        { leftButton, 2.0 * 50.0 / 500.0 },
        { shiftLeft, 2.0 * 50.0 / 4000.0 },
    };

    for (auto [mods, expected] : cases)
    {
        Knob k;
        // Drops the fixture's 0.01 interval, which could not represent the Shift result of 0.025.
        k.knob.setRange (-1.0, 1.0);
        k.knob.setValue (0.0);
        k.knob.mouseDown (mouseEventAt (k.knob, { 40.0f, 40.0f }, mods, 1, { 40.0f, 40.0f }));
        k.knob.mouseDrag (mouseEventAt (k.knob, { 40.0f, -10.0f }, mods, 1, { 40.0f, 40.0f }));
        EXPECT_NEAR (k.knob.getValue(), expected, 1e-9);
    }
}

TEST (InteractiveKnob, ShiftMidDragMovesOnFromWhereTheValueIs)
{
    // A 0..1 knob at 0.5: 100 px reach 0.7; 10 px more with Shift add 10/4000, not a
    // re-scaling of the whole drag; Shift released, 20 px add 20/500. For each drag style,
    // moving along the direction that raises the value.
    struct Case
    {
        const char* name;
        juce::Slider::SliderStyle style;
        juce::Point<float> unit; // one pixel of travel
    };
    const Case cases[] = {
        { "horizontal-vertical, up", juce::Slider::RotaryHorizontalVerticalDrag, { 0.0f, -1.0f } },
        { "horizontal-vertical, right", juce::Slider::RotaryHorizontalVerticalDrag, { 1.0f, 0.0f } },
        { "vertical", juce::Slider::RotaryVerticalDrag, { 0.0f, -1.0f } },
        { "horizontal", juce::Slider::RotaryHorizontalDrag, { 1.0f, 0.0f } },
    };
    // Each step holds the modifiers, the pixels moved since the previous step and the value
    // expected afterwards. The last one goes backwards with Shift: 0.745 - 40 / 4000 = 0.735.
    const std::tuple<juce::ModifierKeys, float, double> steps[] = {
        { leftButton, 100.0f, 0.7 },
        { shiftLeft, 10.0f, 0.7025 },
        { shiftLeft, 10.0f, 0.705 },
        { leftButton, 20.0f, 0.745 },
        { shiftLeft, -40.0f, 0.735 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Knob k;
        k.knob.setSliderStyle (c.style);
        k.knob.setRange (0.0, 1.0);
        k.knob.setValue (0.5);
        // The modifiers change three times during the drag. Adjusting to a new rate must not end
        // the gesture and begin another, so both counters have to finish at 1.
        int dragsStarted = 0, dragsEnded = 0;
        k.knob.onDragStart = [&]
        { ++dragsStarted; };
        k.knob.onDragEnd = [&]
        { ++dragsEnded; };

        const juce::Point<float> press { 40.0f, 40.0f };
        auto position = press;
        k.knob.mouseDown (mouseEventAt (k.knob, position, leftButton, 1, press));

        for (auto [mods, pixels, expected] : steps)
        {
            // The position accumulates from step to step, while the press point passed with each
            // event stays where the drag began.
            position += c.unit * pixels;
            k.knob.mouseDrag (mouseEventAt (k.knob, position, mods, 1, press));
            EXPECT_NEAR (k.knob.getValue(), expected, 1e-6) << pixels << " px";
        }

        k.knob.mouseUp (mouseEventAt (k.knob, position, juce::ModifierKeys(), 1, press));
        EXPECT_EQ (dragsStarted, 1); // one gesture for the host
        EXPECT_EQ (dragsEnded, 1);
    }
}

TEST (InteractiveKnob, VelocityDragsAndResetsAreTheFrameworksOwn)
{
    // Velocity mode ignores the drag rate: with Shift toggled mid-drag the knob moves
    // exactly as a plain slider does. Alt-click and double-click still reset.
    Knob k;
    juce::Slider plain;
    // Both sliders get identical settings, so a difference between them can only come from
    // InteractiveSlider. The cast gives the braced list a single element type.
    for (juce::Slider* s : { (juce::Slider*) &k.knob, &plain })
    {
        s->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        s->setSize (80, 80);
        s->setRange (0.0, 1.0);
        s->setValue (0.5);
        s->setVelocityBasedMode (true);
        s->setDoubleClickReturnValue (true, 0.25, juce::ModifierKeys::altModifier);
    }

    const juce::Point<float> press { 40.0f, 40.0f };
    const std::pair<juce::ModifierKeys, float> steps[] = {
        { leftButton, -6.0f },
        { shiftLeft, -3.0f },
        { leftButton, -9.0f },
        { shiftLeft, 4.0f },
    };
    k.knob.mouseDown (mouseEventAt (k.knob, press, leftButton, 1, press));
    plain.mouseDown (mouseEventAt (plain, press, leftButton, 1, press));
    auto position = press;
    for (auto [mods, dy] : steps)
    {
        position.y += dy;
        k.knob.mouseDrag (mouseEventAt (k.knob, position, mods, 1, press));
        plain.mouseDrag (mouseEventAt (plain, position, mods, 1, press));
        EXPECT_DOUBLE_EQ (k.knob.getValue(), plain.getValue());
    }
    // Two knobs that never moved would also agree, so this makes sure the drag had an effect.
    EXPECT_GT (k.knob.getValue(), 0.5);
    k.knob.mouseUp (mouseEventAt (k.knob, position, juce::ModifierKeys(), 1, press));
    plain.mouseUp (mouseEventAt (plain, position, juce::ModifierKeys(), 1, press));

    k.knob.mouseDoubleClick (mouseEventAt (k.knob, press, leftButton, 2, press));
    EXPECT_DOUBLE_EQ (k.knob.getValue(), 0.25);

    // With velocity mode off the drag rate applies again, so the drag below would add 50 / 4000 =
    // 0.0125 if the alt-click had started one.
    k.knob.setVelocityBasedMode (false);
    k.knob.setValue (0.5);
    k.knob.mouseDown (mouseEventAt (k.knob, press, altLeft, 1, press));
    EXPECT_DOUBLE_EQ (k.knob.getValue(), 0.25);
    k.knob.mouseDrag (mouseEventAt (k.knob, press + juce::Point<float> (0.0f, -50.0f), shiftLeft, 1, press));
    EXPECT_DOUBLE_EQ (k.knob.getValue(), 0.25); // an alt-click does not drag
}

TEST (InteractiveKnob, DisabledKnobIgnoresDragsAndDoubleClicks)
{
    juce::Component parent;
    Knob k;
    parent.addAndMakeVisible (k.knob);
    k.knob.setDoubleClickReturnValue (true, 0.75);
    parent.setEnabled (false); // disabled through a parent

    k.knob.mouseDown (mouseEventAt (k.knob, { 40.0f, 40.0f }, leftButton, 1, { 40.0f, 40.0f }));
    // On an enabled knob these 100 px would add 2 * 100 / 500 = 0.4.
    k.knob.mouseDrag (mouseEventAt (k.knob, { 40.0f, -60.0f }, leftButton, 1, { 40.0f, 40.0f }));
    k.knob.mouseDoubleClick (mouseEventAt (k.knob, { 40.0f, 40.0f }, leftButton, 2));
    EXPECT_DOUBLE_EQ (k.knob.getValue(), 0.0);

    // The same double-click works once the parent is enabled, which shows that the disabled state
    // was what blocked it before.
    parent.setEnabled (true);
    k.knob.mouseDoubleClick (mouseEventAt (k.knob, { 40.0f, 40.0f }, leftButton, 2));
    EXPECT_DOUBLE_EQ (k.knob.getValue(), 0.75);
}

TEST (InteractiveKnob, DismissingAnAttachedLabelRetiresItOnTheNextUpdate)
{
    Knob k;
    k.knob.textEntryLabel = std::make_unique<juce::Label>();
    // dismissOverlay() empties textEntryLabel while the label lives on, so the test needs its own
    // pointer. It is valid only until the pending update has run.
    auto* label = k.knob.textEntryLabel.get();
    k.knob.addAndMakeVisible (label);
    label->setEditable (true, true, false);
    bool textChangeCalled = false;
    label->onTextChange = [&]
    { textChangeCalled = true; };
    k.knob.valueTextHidden = true;

    k.knob.dismissOverlay();

    EXPECT_TRUE (k.knob.textEntryLabel == nullptr);
    EXPECT_FALSE (k.knob.valueTextHidden);
    EXPECT_FLOAT_EQ (k.knob.valueTextVisibility, 1.0f);
    EXPECT_TRUE (k.knob.isDismissalPending());
    // The waiting label can no longer be opened for editing or report a text change, so it cannot
    // alter anything before it is deleted.
    EXPECT_FALSE (label->isEditableOnSingleClick());
    EXPECT_FALSE (label->isEditableOnDoubleClick());
    EXPECT_TRUE (label->onTextChange == nullptr);
    EXPECT_EQ (k.knob.getNumChildComponents(), 1); // still there until the async update

    // Dismissed again while pending: only the text comes back.
    k.knob.valueTextHidden = true;
    k.knob.dismissOverlay();
    EXPECT_FALSE (k.knob.valueTextHidden);

    // The label is deleted while messages are pumped here; the raw pointer must not be used after
    // this.
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return ! k.knob.isDismissalPending(); }));
    EXPECT_EQ (k.knob.getNumChildComponents(), 0);
    EXPECT_FALSE (textChangeCalled);
}

TEST (InteractiveKnob, DismissWithoutLabelOnlyUnhidesTheText)
{
    Knob k;
    // The visibility jumps to 1 only if the text was hidden beforehand, as the second half shows.
    k.knob.dismissOverlay();
    EXPECT_FLOAT_EQ (k.knob.valueTextVisibility, 0.0f); // nothing was hidden: nothing changes

    k.knob.valueTextHidden = true;
    k.knob.dismissOverlay();
    EXPECT_FALSE (k.knob.valueTextHidden);
    EXPECT_FLOAT_EQ (k.knob.valueTextVisibility, 1.0f);
    // With no label to delete there is nothing to defer.
    EXPECT_FALSE (k.knob.isDismissalPending());
}

TEST (InteractiveKnob, DestroyedWithALabelWaitingForDeletion)
{
    auto knob = std::make_unique<InteractiveSlider>();
    knob->textEntryLabel = std::make_unique<juce::Label>();
    knob->addAndMakeVisible (knob->textEntryLabel.get());
    knob->dismissOverlay();
    // The first label is now waiting for deletion and a second one is attached, so the destructor
    // meets both kinds at once.
    knob->textEntryLabel = std::make_unique<juce::Label>();
    knob->addAndMakeVisible (knob->textEntryLabel.get());

    knob.reset(); // both labels go with it; the pending update is cancelled

    // Anything posted before this marker has been delivered once the marker runs.
    bool markerRan = false;
    juce::MessageManager::callAsync ([&]
                                     { markerRan = true; });
    EXPECT_TRUE (pumpMessagesUntil ([&]
                                    { return markerRan; }));
}

//==============================================================================
TEST (SmallKnobCaption, ValueTextFromTheParameterText)
{
    // The text is trimmed first. "off" in any case becomes "OFF", but only as the whole text, so
    // "Offset" is treated like a number. Text that already contains "hz" in any case is kept; the
    // rest gets "hz" appended.
    const std::pair<const char*, const char*> cases[] = {
        { "Off", "OFF" },
        { " off ", "OFF" },
        { "OFF", "OFF" },
        { "120", "120hz" },
        { "120 Hz", "120 Hz" },
        { "2.5kHz", "2.5kHz" },
        { "120 HZ", "120 HZ" },
        { " 80 ", "80hz" },
        { "Offset", "Offsethz" },
    };

    for (auto [parameterText, expected] : cases)
    {
        SmallKnobTextOverlay caption;
        juce::Slider knob;
        knob.textFromValueFunction = [text = juce::String (parameterText)] (double)
        { return text; };
        caption.attachedKnob = &knob;
        EXPECT_EQ (caption.getValueText(), juce::String (expected)) << "'" << parameterText << "'";
    }
}

TEST (SmallKnobCaption, ValueTextWithoutParameterTextOrKnob)
{
    SmallKnobTextOverlay caption;
    EXPECT_EQ (caption.getValueText(), juce::String());

    juce::Slider knob;
    knob.setRange (0.0, 20000.0);
    // Without a text function the value is rounded, not cut off: 119.6 reads as 120.
    knob.setValue (119.6);
    caption.attachedKnob = &knob;
    EXPECT_EQ (caption.getValueText(), "120hz");

    knob.setRange (0.0, 100.0);
    knob.setValue (33.4);
    caption.percentMode = true;
    EXPECT_EQ (caption.getValueText(), "33%");

    // Percent mode wins over the parameter's own text.
    knob.textFromValueFunction = [] (double)
    { return juce::String ("Off"); };
    EXPECT_EQ (caption.getValueText(), "33%");
}

TEST (SmallKnobCaption, HoldsForOneAndAHalfSecondsThenFadesToTheName)
{
    SmallKnobTextOverlay caption;
    caption.overlayState = SmallKnobTextOverlay::holding;
    caption.holdStartTime = 5000;
    caption.overlayMix = 1.0f;

    struct Step
    {
        juce::uint32 at;
        int state;
        float mix;
    };
    // The hold lasts 1500 ms from 5000 and the fade 250 ms from 6500. At 6700 the mix is 1 - 200 /
    // 250 = 0.2. The tick at 6500 changes the state but leaves the mix at 1.
    const Step timeline[] = {
        { 5000, SmallKnobTextOverlay::holding, 1.0f },
        { 6499, SmallKnobTextOverlay::holding, 1.0f },
        { 6500, SmallKnobTextOverlay::fadingBack, 1.0f },
        { 6625, SmallKnobTextOverlay::fadingBack, 0.5f },
        { 6700, SmallKnobTextOverlay::fadingBack, 0.2f },
        { 6750, SmallKnobTextOverlay::idle, 0.0f },
        { 9000, SmallKnobTextOverlay::idle, 0.0f },
    };

    for (const auto& step : timeline)
    {
        SCOPED_TRACE (step.at);
        // The time is passed in, so no real waiting is needed. All steps act on the same caption
        // and must stay in ascending order.
        caption.tick (step.at);
        EXPECT_EQ (caption.overlayState, step.state);
        EXPECT_NEAR (caption.overlayMix, step.mix, 1e-5f);
    }
}

TEST (SmallKnobCaption, TouchedCaptionDoesNotMove)
{
    SmallKnobTextOverlay caption;
    caption.overlayState = SmallKnobTextOverlay::touched;
    caption.overlayMix = 1.0f;
    // Far beyond the hold and fade times, yet the touched state does not run out by itself.
    caption.tick (100000);
    EXPECT_EQ (caption.overlayState, SmallKnobTextOverlay::touched);
    EXPECT_FLOAT_EQ (caption.overlayMix, 1.0f);
}

namespace
{
// Reference image for the caption: white text centred on a transparent background, to be compared
// pixel by pixel.
juce::Image centredText (const juce::String& text, const juce::Font& font, float opacity, int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    // Has to follow setColour, which would replace the opacity along with the colour.
    g.setOpacity (opacity);
    g.drawText (text, 0, 0, w, h, juce::Justification::centred, false);
    return image;
}
} // namespace

TEST (SmallKnobCaption, PaintsNameOrValueInTheEmbeddedFace)
{
    SmallKnobTextOverlay caption;
    caption.setSize (90, 24);
    caption.knobName = "HPF";
    juce::Slider knob;
    knob.textFromValueFunction = [] (double)
    { return juce::String ("120"); };
    caption.attachedKnob = &knob;

    const auto font = makeMontserratFont (16.0f);

    // The mix is still at its default, which shows the name alone. A difference of zero pins face,
    // size, position and opacity together.
    EXPECT_EQ (countDifferentPixels (render (caption), centredText ("HPF", font, 1.0f, 90, 24)), 0);
    EXPECT_GT (countDifferentPixels (render (caption), centredText ("HPF", juce::Font (16.0f), 1.0f, 90, 24)), 0);

    // At full mix only the value is left, and "120" gets its unit from getValueText().
    caption.overlayMix = 1.0f;
    EXPECT_EQ (countDifferentPixels (render (caption), centredText ("120hz", font, 1.0f, 90, 24)), 0);

    // The override text, kept from the end of a touch, wins over the live value.
    caption.overrideText = "OFF";
    EXPECT_EQ (countDifferentPixels (render (caption), centredText ("OFF", font, 1.0f, 90, 24)), 0);

    // Nearly faded: the name only.
    caption.overlayMix = 0.0005f;
    // The name is drawn at 1 - 0.0005 = 0.9995, and at so small a mix the value is left out
    // altogether.
    EXPECT_EQ (countDifferentPixels (render (caption), centredText ("HPF", font, 0.9995f, 90, 24)), 0);
}

TEST (SmallKnobCaption, NeverTakesTheMouse)
{
    SmallKnobTextOverlay caption;
    // Both start as true, so the checks pass only if the call really writes false.
    bool self = true, children = true;
    caption.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_FALSE (caption.isOpaque());
}
