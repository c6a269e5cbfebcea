// The size menu: its rows and layout, its fades, and how it opens and closes. Cases that
// open the menu need the surface on screen (an X display); they skip without one.

#include "RescaleTestSupport.h"
#include "support/CaseNames.h"

#include "support/PrivateDisplay.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace korva::test::rescale
{
namespace
{
using Surface = zovRescale::Surface;

// True only if the component takes clicks for itself and also lets its children take them; either
// flag alone is not enough.
bool takesClicks (const juce::Component& c)
{
    bool self = false, children = false;
    c.getInterceptsMouseClicks (self, children);
    return self && children;
}

/** The wrapper shown in a stand-in holder, at 100 per cent and confirmed. */
class ShownScale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "needs an X display";

        rig = std::make_unique<ScaleRig>();
        // The clock is replaced before the holder appears, so the checks below run on the test's
        // time.
        rig->useTestClock();
        rig->holder = std::make_unique<StandInHolder> (*rig->editor);
        rig->holder->show();
        // A step is confirmed on the second matching check, so two ticks are needed. Without them
        // the request for 100 would still be pending, and showMenu() opens nothing while one is.
        rig->tick();
        rig->tick();
        ASSERT_EQ (surface().getCurrentStep(), 100);
        ASSERT_EQ (surface().getPendingStep(), 0);
    }

    // Runs after a skipped SetUp() too, when rig is still null and reset() does nothing.
    void TearDown() override { rig.reset(); }

    Surface& surface() { return rig->surface(); }

    // Returns null when the surface refuses to open the menu, so callers that use the box check it
    // first.
    Surface::MenuBox* openMenu()
    {
        surface().showMenu();
        return surface().getMenuBox();
    }

    // A fade lasts 250 ms: the first tick reaches the half-way point, the second the end. This
    // works for either direction, but only with the test clock in place.
    void finishFade()
    {
        rig->tick (125.0);
        rig->tick (125.0);
    }

    // Modality ends through a posted message, so messages have to be pumped here. A box that is
    // already gone counts as not modal; a false result means the wait timed out.
    bool waitUntilNotModal()
    {
        return pumpMessagesUntil ([this]
                                  { return surface().getMenuBox() == nullptr || ! surface().getMenuBox()->isCurrentlyModal(); });
    }

    // Gives an empty list when there is no menu, so a comparison with the expected names fails
    // instead of dereferencing null.
    juce::StringArray rowNames()
    {
        juce::StringArray names;
        if (auto* menu = surface().getMenu())
            for (auto& row : menu->rows)
                names.add (row->getName());
        return names;
    }

    // Declared before rig, so it is built before the rig and outlives it.
    ScopedFreshHome home;
    std::unique_ptr<ScaleRig> rig;
};

struct MenuCase
{
    // The steps reported as fitting the display; empty means that none does.
    std::vector<int> fitting;
    juce::StringArray rows;
};

class SizeMenuRows : public ShownScale,
                     public ::testing::WithParamInterface<MenuCase>
{
};

TEST_P (SizeMenuRows, ListsTheFittingStepsInOrder)
{
    const auto fitting = GetParam().fitting;
    // The list is captured by value because the surface keeps this function until TearDown(),
    // after the test's locals are gone.
    surface().displayFitOverride = [fitting] (int step)
    { return std::find (fitting.begin(), fitting.end(), step) != fitting.end(); };

    auto* box = openMenu();
    ASSERT_NE (box, nullptr);

    const auto& expected = GetParam().rows;
    const int n = expected.size();
    EXPECT_EQ (rowNames(), expected);

    auto* menu = surface().getMenu();
    // Each row is 32 high, with 4 units of padding above the first and below the last: four rows
    // give 136.
    EXPECT_EQ (menu->getBounds(), juce::Rectangle<int> (0, 0, 80, 32 * n + 8));

    // 4 units left of the button, its bottom 8 units above the design's bottom, in the
    // content's own (unscaled) coordinates.
    EXPECT_EQ (box->getParentComponent(), surface().getContent());
    // The 84 is the menu's width of 80 plus the gap of 4. With three rows the height is 104, so
    // the box sits at x = 392, y = 416 and ends at 520, 8 above the bottom at 528.
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (476 - 84, 528 - (32 * n + 8) - 8, 80, 32 * n + 8));

    for (int i = 0; i < n; ++i)
    {
        auto& row = *menu->rows[(size_t) i];
        EXPECT_EQ (row.getBounds(), juce::Rectangle<int> (0, 4 + 32 * i, 80, 32)) << i;
        EXPECT_EQ (row.isFirst, i == 0) << i;
        EXPECT_EQ (row.isLast, i == n - 1) << i;
        // SetUp() confirmed step 100, so that row alone is selected; where 100 is not listed, no
        // row is.
        EXPECT_EQ (row.selected, row.step == 100) << i;
    }
}

// The third case leaves a gap in the steps, which must not be filled. In the last nothing fits,
// and the smallest step is still offered so that the menu is never empty.
INSTANTIATE_TEST_SUITE_P (Table, SizeMenuRows,
                          ::testing::Values (MenuCase { { 75, 100, 150, 200 }, { "75%", "100%", "150%", "200%" } },
                                             MenuCase { { 75, 100, 150 }, { "75%", "100%", "150%" } },
                                             MenuCase { { 100, 200 }, { "100%", "200%" } },
                                             MenuCase { {}, { "75%" } }),
                          [] (const ::testing::TestParamInfo<MenuCase>& testInfo)
                          { return korva::test::caseName ("fits", testInfo.param.fitting); });

TEST_F (ShownScale, OnTheTestScreenTheMenuOffersUpTo150)
{
    // 1280 x 1024 leaves 1248 x 952: 768 x 792 fits, 1024 x 1056 does not.
    EXPECT_TRUE (surface().scaleFitsDisplay (150));
    EXPECT_FALSE (surface().scaleFitsDisplay (200));

    ASSERT_NE (openMenu(), nullptr);
    EXPECT_EQ (rowNames(), juce::StringArray ({ "75%", "100%", "150%" }));
    EXPECT_EQ (surface().getMenuBox()->getHeight(), 104);
}

TEST_F (ShownScale, MenuFadesInThenOutOnEscape)
{
    auto* box = openMenu();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (surface().getMenuState(), Surface::Opening);
    EXPECT_TRUE (box->isCurrentlyModal());
    EXPECT_TRUE (surface().getResizeButton().menuOpen);
    EXPECT_FLOAT_EQ (box->getAlpha(), 0.0f);
    // The surface's timer runs at 16 ms while a fade is in progress and drops back to 200 ms once
    // it has ended.
    EXPECT_EQ (surface().getTimerInterval(), 16);

    rig->tick (125.0);
    EXPECT_NEAR (box->getAlpha(), 0.5f, 0.01f);
    rig->tick (125.0);
    EXPECT_EQ (surface().getMenuState(), Surface::Open);
    EXPECT_FLOAT_EQ (box->getAlpha(), 1.0f);
    EXPECT_EQ (surface().getTimerInterval(), 200);

    // Other keys are not the box's.
    EXPECT_FALSE (box->keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (box->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (surface().getMenuState(), Surface::Open);

    EXPECT_TRUE (box->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (surface().getMenuState(), Surface::Closing);
    EXPECT_FALSE (surface().getResizeButton().menuOpen);
    EXPECT_FALSE (takesClicks (*box)) << "a closing menu takes no clicks";

    // The modal state ends through a posted message; the box fades out and goes.
    ASSERT_TRUE (waitUntilNotModal());
    // The wait pumped real messages, but the test clock stood still, so the fade-out is still at
    // its start and 125 of its 250 ms bring the alpha to 0.5.
    rig->tick (125.0);
    EXPECT_NEAR (box->getAlpha(), 0.5f, 0.01f);
    rig->tick (125.0);
    EXPECT_EQ (surface().getMenuState(), Surface::Closed);
    EXPECT_EQ (surface().getMenuBox(), nullptr);
    EXPECT_EQ (surface().getMenu(), nullptr);
    // This count covers the whole process, so a modal state left behind here would also block the
    // menu in later tests.
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

TEST_F (ShownScale, ClickElsewhereClosesTheMenu)
{
    // The click goes through the X server's pointer, shared by every program on it.
    KORVA_RUN_ON_PRIVATE_DISPLAY();
    ASSERT_NE (openMenu(), nullptr);
    finishFade();

    // The content's centre is at (256, 264), well clear of the box, whose left edge is at x = 392.
    clickThroughWindow (*surface().getContent());
    EXPECT_EQ (surface().getMenuState(), Surface::Closing);
}

TEST_F (ShownScale, ClickThatDismissesTheMenuOverTheButtonDoesNotReopenIt)
{
    // The click goes through the X server's pointer, shared by every program on it.
    KORVA_RUN_ON_PRIVATE_DISPLAY();
    auto& button = surface().getResizeButton();
    clickThroughWindow (button);
    ASSERT_EQ (surface().getMenuState(), Surface::Opening) << "a click on the button opens the menu";
    finishFade();
    ASSERT_EQ (surface().getMenuState(), Surface::Open);

    auto* peer = button.getPeer();
    const auto centre = button.getScreenBounds().getCentre();
    juce::Desktop::setMousePosition (centre);
    const auto at = peer->globalToLocal (centre.toFloat());
    const auto source = juce::MouseInputSource::InputSourceType::mouse;
    const juce::ModifierKeys pressed (juce::ModifierKeys::leftButtonModifier);
    // Raised before each later event, so the press, the move and the release carry increasing
    // times.
    auto time = juce::Time::currentTimeMillis();

    // The press goes to the modal box (it closes the menu), not to the button.
    peer->handleMouseEvent (source, at, pressed, 0.0f, 0.0f, time);
    EXPECT_EQ (surface().getMenuState(), Surface::Closing);

    // The modal state has ended by the time the pointer moves and the button is released.
    ASSERT_TRUE (waitUntilNotModal());
    // The same press continues: the pointer moves one pixel with the button held, then lets go.
    // With the box no longer modal, these events can reach the button beneath.
    peer->handleMouseEvent (source, at.translated (1.0f, 0.0f), pressed, 0.0f, 0.0f, ++time);
    peer->handleMouseEvent (source, at.translated (1.0f, 0.0f), {}, 0.0f, 0.0f, ++time);
    korva::test::flushPostedCalls(); // what the release posted has run

    // A reopened menu would be in the Opening state here.
    EXPECT_EQ (surface().getMenuState(), Surface::Closing);
    finishFade();
    EXPECT_EQ (surface().getMenuState(), Surface::Closed);
    EXPECT_EQ (surface().getMenuBox(), nullptr);
}

TEST_F (ShownScale, ClickOnTheButtonDuringTheFadeOutReopensTheSameMenu)
{
    // The box and its first row are remembered by address, to show later that the menu was reused
    // and not rebuilt.
    auto* box = openMenu();
    finishFade();
    auto* firstRow = surface().getMenu()->rows.front().get();

    surface().closeMenu();
    // Half-way through the fade-out the box still exists, which is what lets showMenu() turn it
    // round.
    rig->tick (125.0);
    surface().showMenu();

    EXPECT_EQ (surface().getMenuState(), Surface::Opening);
    EXPECT_EQ (surface().getMenuBox(), box);
    EXPECT_EQ (surface().getMenu()->rows.front().get(), firstRow);
    EXPECT_TRUE (takesClicks (*box));

    // The posted end of the modal state finds the menu opening again and leaves it.
    korva::test::flushPostedCalls();
    EXPECT_TRUE (box->isCurrentlyModal());
    finishFade();
    EXPECT_EQ (surface().getMenuState(), Surface::Open);
}

TEST_F (ShownScale, AnotherModalComponentBlocksTheButton)
{
    juce::Component dialog;
    // Entered without taking keyboard focus; being modal is enough to block the menu.
    dialog.enterModalState (false);

    surface().showMenu();
    EXPECT_EQ (surface().getMenuBox(), nullptr);
    EXPECT_EQ (surface().getMenuState(), Surface::Closed);

    dialog.exitModalState (0);
    // No messages are pumped after the dialog ends: the earlier refusal leaves nothing that delays
    // the next attempt.
    surface().showMenu();
    EXPECT_NE (surface().getMenuBox(), nullptr);
}

TEST_F (ShownScale, MenuClosesWhenItsBoxIsNoLongerModalButNotUnderAnotherModal)
{
    auto* box = openMenu();
    ASSERT_NE (box, nullptr);
    finishFade();
    ASSERT_EQ (surface().getMenuState(), Surface::Open);

    // Another modal component on top leaves the box modal beneath it: the menu stays.
    {
        // Scoped so that the other component is gone before the box's own modal state is checked
        // again.
        juce::Component other;
        other.enterModalState (false);
        rig->tick();
        EXPECT_EQ (surface().getMenuState(), Surface::Open);
        other.exitModalState (0);
    }
    EXPECT_TRUE (box->isCurrentlyModal());

    // The box losing its own modal state closes the menu.
    box->exitModalState (0);
    // One timer tick is enough for the surface to notice the loss and start the fade-out.
    rig->tick();
    EXPECT_EQ (surface().getMenuState(), Surface::Closing);
}

TEST_F (ShownScale, MenuClosesAtOnceWhenTheSurfaceIsHidden)
{
    ASSERT_NE (openMenu(), nullptr);
    rig->holder->setVisible (false);
    // Only 16 ms pass, far less than a fade, so reaching Closed shows that the menu went without
    // fading out.
    rig->tick (16.0);
    EXPECT_EQ (surface().getMenuState(), Surface::Closed);
    EXPECT_EQ (surface().getMenuBox(), nullptr);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    EXPECT_EQ (surface().getTimerInterval(), 200);
}

TEST_F (ShownScale, ContentChangingItsSizeClosesTheMenuAtOnceAndKeepsTheStep)
{
    ASSERT_NE (openMenu(), nullptr);
    surface().getContent()->setSize (400, 300);

    // Checked without a tick or a pumped message in between, so the menu has to close during the
    // setSize() call itself.
    EXPECT_EQ (surface().getMenuState(), Surface::Closed);
    EXPECT_EQ (surface().getMenuBox(), nullptr);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    // The step stays 100, but the window has a new size, so it is requested again and needs two
    // more matching checks. At 100 per cent the editor takes the content's 400 x 300 directly.
    EXPECT_EQ (surface().getPendingStep(), 100);
    EXPECT_EQ (rig->editor->getLocalBounds(), juce::Rectangle<int> (400, 300));

    rig->tick();
    rig->tick();
    EXPECT_EQ (surface().getCurrentStep(), 100);
}

TEST_F (ShownScale, RowHoverFadesInAndOut)
{
    juce::uint32 now = 1000;
    // Replaces the rig's millisecond clock, so row fades follow now while the surface's own fade
    // stays on the rig's time.
    surface().millisecondClock.source = [&now]
    { return now; };
    ASSERT_NE (openMenu(), nullptr);
    auto& row = *surface().getMenu()->rows[1];

    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    // Built by hand, so the case does not depend on where the real pointer is.
    const juce::MouseEvent event (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &row, &row, juce::Time(), {},
                                  juce::Time(), 1, false);

    row.mouseEnter (event);
    now += 125;
    // The row updates its hover from pumped messages, not from rig->tick(). The clock is held at
    // 125 of 250 ms, so the amount is 0.5 however long the pumping takes.
    ASSERT_TRUE (pumpMessagesUntil ([&row]
                                    { return row.hoverAmount > 0.0f; }));
    EXPECT_NEAR (row.hoverAmount, 0.5f, 1.0e-4f);

    // Goes well past the end of the fade, so the next update must reach the full amount.
    now += 1000;
    ASSERT_TRUE (pumpMessagesUntil ([&row]
                                    { return row.hoverAmount >= 1.0f; }));

    row.mouseExit (event);
    now += 250;
    ASSERT_TRUE (pumpMessagesUntil ([&row]
                                    { return row.hoverAmount <= 0.0f; }));
}

TEST_F (ShownScale, ClosingTheEditorWithTheMenuOpenLeavesNothingBehind)
{
    ASSERT_NE (openMenu(), nullptr);
    surface().closeMenu();
    // Destroyed before any message is pumped, so what closeMenu() posted is still waiting when the
    // surface goes. TearDown() then finds rig empty.
    rig.reset();

    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    pumpMessagesFor (50); // the posted end of the modal state finds the surface gone
}

//==============================================================================
TEST (SizeMenu, NoMenuWhileARequestIsPending)
{
    ScopedFreshHome home;
    // With no holder and no ticks the opening request cannot be confirmed, so it is still pending;
    // the case needs no display.
    ScaleRig rig;
    ASSERT_NE (rig.surface().getPendingStep(), 0);

    rig.surface().showMenu();
    EXPECT_EQ (rig.surface().getMenuBox(), nullptr);
}

// Renders the component into an image, without a window, and reads one pixel in its own
// coordinates. An alpha of 0 means that nothing was drawn there.
juce::Colour pixelOf (juce::Component& c, int x, int y)
{
    return c.createComponentSnapshot (c.getLocalBounds()).getPixelAt (x, y);
}

TEST (SizeMenu, CurrentStepsRowHasTheAccentBar)
{
    zovrin::ui::MillisecondClock clock;
    const juce::Font font (18.0f);

    Surface::Row current (150, font, clock), other (100, font, clock);
    current.selected = true;
    for (auto* row : { &current, &other })
        row->setBounds (0, 0, 80, 32);

    const juce::Colour accent (0xFFD366AC);
    EXPECT_EQ (pixelOf (current, 10, 16), accent);
    EXPECT_EQ (pixelOf (current, 11, 16), accent);
    EXPECT_NE (pixelOf (other, 10, 16), accent);
    // A row that is neither selected nor hovered leaves its background clear, so the panel behind
    // it shows through.
    EXPECT_EQ (pixelOf (other, 10, 16).getAlpha(), 0);

    // A hovered first row is filled, with only its top corners rounded.
    Surface::Row first (75, font, clock);
    first.isFirst = true;
    first.hoverAmount = 1.0f;
    first.setBounds (0, 0, 80, 32);
    EXPECT_EQ (pixelOf (first, 72, 16), juce::Colour (0xFF4C4C4C));
    // The bottom-left pixel is fully filled, so that corner is square; the top-left one below may
    // keep only a faint antialiased edge, under a quarter of full alpha.
    EXPECT_EQ (pixelOf (first, 0, 31), juce::Colour (0xFF4C4C4C));
    EXPECT_LT (pixelOf (first, 0, 0).getAlpha(), 0x40);
}

TEST (ResizeButton, HoverFadesOverQuarterOfASecondFromWhereItIs)
{
    double now = 5000.0;
    zovrin::ui::HiResClock clock;
    clock.source = [&now]
    { return now; };

    Surface::ResizeButton button (clock);
    button.setBounds (0, 0, 28, 28);
    EXPECT_FLOAT_EQ (button.getHoverAmount(), 0.0f);

    // An open menu drives the same fade as hovering, so no mouse event is needed.
    button.menuOpen = true;
    // This call starts the fade at the current time; the next one, 125 ms later, measures from it.
    // Without it the fade would only begin at the second call.
    button.updateHoverFade();
    now += 125.0;
    button.updateHoverFade();
    EXPECT_NEAR (button.getHoverAmount(), 0.5f, 1.0e-4f);

    // Retargeted half-way: the fade back starts from 0.5.
    button.menuOpen = false;
    button.updateHoverFade();
    now += 125.0;
    button.updateHoverFade();
    // The fade back takes the full 250 ms even over the shorter distance: half of it turns 0.5
    // into 0.25. At a constant speed it would already be 0.
    EXPECT_NEAR (button.getHoverAmount(), 0.25f, 1.0e-4f);
    now += 1000.0;
    button.updateHoverFade();
    EXPECT_FLOAT_EQ (button.getHoverAmount(), 0.0f);
}

TEST (ResizeButton, IconIsTwoCornerBracketsInA24Box)
{
    zovrin::ui::HiResClock clock;
    Surface::ResizeButton button (clock);
    // The brackets span 4 to 20 on both axes, a margin of 4 on each side of the 24-unit box.
    EXPECT_EQ (button.getIcon().getBounds(), juce::Rectangle<float> (4.0f, 4.0f, 16.0f, 16.0f));

    // Drawn in white at 72 % when not hovered, nothing else.
    button.setBounds (0, 0, 28, 28);
    const auto image = button.createComponentSnapshot (button.getLocalBounds());
    int drawn = 0;
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 28; ++x)
            if (const auto c = image.getPixelAt (x, y); c.getAlpha() > 0)
            {
                ++drawn;
                // 72 % of 255 is 183.6, rounded to 0xB8. It is an upper limit because antialiased
                // edge pixels are fainter.
                EXPECT_LE (c.getAlpha(), 0xB8);
                EXPECT_GE (c.getRed(), 0xF0) << "white";
            }
    // The checks in the loop pass trivially on a blank image, so this makes sure that something
    // was drawn.
    EXPECT_GT (drawn, 40);
    EXPECT_EQ (image.getPixelAt (14, 14).getAlpha(), 0) << "the centre stays clear";
}

TEST (SizeMenu, MenuIsARoundedDarkPanel)
{
    Surface::Menu menu;
    menu.setBounds (0, 0, 80, 136);
    // The menu has no rows here, so the centre pixel shows the panel's own colour.
    EXPECT_EQ (pixelOf (menu, 40, 68), juce::Colour (0xFF383838));
    EXPECT_EQ (pixelOf (menu, 0, 0).getAlpha(), 0);
}

} // namespace
} // namespace korva::test::rescale
