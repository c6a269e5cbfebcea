/*
 * Checks that the animator moves, fades and makes its delayed calls by a clock set by hand, so
 * that each result depends on the chosen time alone. Each test builds a Rig, starts an animation
 * or a delayed call, and then uses stepTo() to set the clock and tick the animator once. The curve
 * cases compare positions with a separately computed distance; the others cover cancelling,
 * finishing early and the loss of a component. The fade-out test needs a display and skips itself
 * without one.
 */
#include "ui/toolkit/ClockedAnimator.h"

#include "support/CaseNames.h"
#include "unit/toolkit/SyntheticInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using zovrin::ui::ClockedAnimator;

/** A parent with one child to animate, and the animator on a clock set by hand. */
struct Rig
{
    korva::test::ManualClock time;
    zovrin::ui::MillisecondClock clock;
    // Built from the clock, which must therefore be declared before it.
    ClockedAnimator animator { clock };
    juce::Component parent, child;

    Rig()
    {
        time.drive (clock);
        parent.setSize (400, 300);
        parent.addAndMakeVisible (child);
        child.setBounds (0, 0, 100, 50);
    }

    void stepTo (juce::uint32 msAfterStart)
    {
        // The time is absolute, counted from 100000 and not from the previous step.
        time.now = 100000 + msAfterStart;
        animator.tick();
    }
};

/** The framework's animator's distance for a time (both in 0..1), as its curve defines it:
    a speed that goes from startSpeed to midSpeed at half time and on to endSpeed. */
double frameworkDistance (double time, double startSpd, double endSpd)
{
    // Scales the three speeds so that the whole distance is 1. Speeds 0 and 2 give a factor of 4 /
    // 4 = 1, so the speed runs 0, 1, 2: the first half covers 0.25 and the second 0.5 * 1.5 =
    // 0.75.
    const double inv = 4.0 / (startSpd + endSpd + 2.0);
    const double start = startSpd * inv, mid = inv, end = endSpd * inv;
    return time < 0.5 ? time * (start + time * (mid - start))
                      : 0.5 * (start + 0.5 * (mid - start)) + (time - 0.5) * (mid + (time - 0.5) * (end - mid));
}

struct CurveCase
{
    double startSpeed, endSpeed;
};

class ClockedAnimatorCurve : public ::testing::TestWithParam<CurveCase>
{
};

TEST_P (ClockedAnimatorCurve, MovesAlongTheFrameworksCurveByTheClock)
{
    const auto& c = GetParam();
    Rig rig;
    rig.animator.animateComponent (&rig.child, { 200, 0, 100, 50 }, 1.0f, 100, false, c.startSpeed, c.endSpeed);

    for (juce::uint32 ms : { 10u, 25u, 50u, 75u, 90u })
    {
        rig.stepTo (ms);
        const double expected = 200.0 * frameworkDistance (ms / 100.0, c.startSpeed, c.endSpeed);
        // Component positions are whole pixels, so the exact curve can only be met to within one.
        EXPECT_NEAR (rig.child.getX(), expected, 1.0) << ms << " ms";
        EXPECT_TRUE (rig.animator.isAnimating (&rig.child));
    }

    // At the full duration the target must be reached exactly, without the tolerance used on the
    // way.
    rig.stepTo (100);
    EXPECT_EQ (rig.child.getBounds(), juce::Rectangle<int> (200, 0, 100, 50));
    EXPECT_FALSE (rig.animator.isAnimating());
}

INSTANTIATE_TEST_SUITE_P (Toolkit, ClockedAnimatorCurve,
                          ::testing::Values (CurveCase { 1.0, 1.0 }, CurveCase { 0.0, 0.0 }, CurveCase { 0.0, 2.0 },
                                             CurveCase { 2.0, 0.5 }),
                          [] (const ::testing::TestParamInfo<CurveCase>& testInfo)
                          {
                              // Test names may not contain a decimal point, so the speeds are
                              // multiplied by 10: 0.5 becomes 5.
                              return korva::test::caseName ("start", (int) (testInfo.param.startSpeed * 10), "end",
                                                            (int) (testInfo.param.endSpeed * 10));
                          });

TEST (ClockedAnimator, StandsStillWhileTheClockDoes)
{
    Rig rig;
    rig.child.setAlpha (0.0f);
    rig.animator.animateComponent (&rig.child, rig.child.getBounds(), 1.0f, 200, false, 1.0, 1.0);

    // Repeated ticks at the same time must add nothing; progress comes from the clock, not from
    // the number of ticks.
    for (int i = 0; i < 5; ++i)
        rig.stepTo (0);
    EXPECT_FLOAT_EQ (rig.child.getAlpha(), 0.0f);
    EXPECT_TRUE (rig.animator.isAnimating());

    rig.stepTo (100);
    EXPECT_NEAR (rig.child.getAlpha(), 0.5f, 0.01f);
}

TEST (ClockedAnimator, AFadeOutHidesAtOnceAndLeavesTheComponentAtItsFinalAlpha)
{
    Rig rig;
    juce::Component window;
    window.setSize (400, 300);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    window.addAndMakeVisible (rig.parent);
    if (! rig.child.isShowing())
        GTEST_SKIP() << "needs a display for a component to show";

    // The child is hidden at once and a proxy in the same parent fades in its place. The child's
    // own alpha stays at 1 until the end.
    rig.animator.fadeOut (&rig.child, 200);
    EXPECT_FALSE (rig.child.isVisible());
    EXPECT_EQ (rig.parent.getNumChildComponents(), 2); // the proxy
    EXPECT_FLOAT_EQ (rig.child.getAlpha(), 1.0f);

    rig.stepTo (199);
    EXPECT_TRUE (rig.animator.isAnimating());
    rig.stepTo (200);
    EXPECT_FALSE (rig.animator.isAnimating());
    EXPECT_EQ (rig.parent.getNumChildComponents(), 1);
    EXPECT_FLOAT_EQ (rig.child.getAlpha(), 0.0f);
    EXPECT_FALSE (rig.child.isVisible());
    window.removeFromDesktop();
}

TEST (ClockedAnimator, ACancelMovesToTheEndOnlyWhenAsked)
{
    for (const bool toEnd : { false, true })
    {
        Rig rig;
        rig.child.setAlpha (0.0f);
        rig.animator.fadeIn (&rig.child, 250);
        rig.stepTo (50);
        rig.animator.cancelAnimation (&rig.child, toEnd);
        EXPECT_FALSE (rig.animator.isAnimating());
        // The fade is linear, so 50 of 250 ms leaves an alpha of 0.2 where it was cancelled.
        EXPECT_NEAR (rig.child.getAlpha(), toEnd ? 1.0f : 0.2f, 0.01f) << toEnd;
    }
}

TEST (ClockedAnimator, DelayedCallsRunOnTheFirstTickWhenDueInTheOrderAsked)
{
    Rig rig;
    std::vector<int> ran;
    // Asked for first but due last, which tells the order of due times from the order of the
    // requests.
    rig.animator.callAfterDelay (16, [&]
                                 { ran.push_back (16); });
    rig.animator.callAfterDelay (1, [&]
                                 { ran.push_back (1); });
    rig.animator.callAfterDelay (1, [&]
                                 { ran.push_back (2); });

    rig.stepTo (0);
    EXPECT_TRUE (ran.empty());
    // Both 1-ms calls are overdue and run in the order they were asked for; the 16-ms call still
    // waits, one millisecond short.
    rig.stepTo (15);
    EXPECT_EQ (ran, (std::vector<int> { 1, 2 }));
    rig.stepTo (16);
    EXPECT_EQ (ran, (std::vector<int> { 1, 2, 16 }));
    EXPECT_EQ (rig.animator.pendingCalls(), 0);
}

TEST (ClockedAnimator, FinishingAllEndsEveryAnimationAndRunsEveryWaitingCall)
{
    Rig rig;
    rig.child.setAlpha (0.0f);
    rig.animator.fadeIn (&rig.child, 250);
    int ran = 0;
    rig.animator.callAfterDelay (250, [&]
                                 { ++ran; });

    // The clock has not moved, so neither the fade nor the call is due; both must be completed
    // regardless.
    rig.animator.finishAll();
    EXPECT_FALSE (rig.animator.isAnimating());
    EXPECT_FLOAT_EQ (rig.child.getAlpha(), 1.0f);
    EXPECT_EQ (ran, 1);
    EXPECT_EQ (rig.animator.pendingCalls(), 0);
}

TEST (ClockedAnimator, AComponentThatGoesEndsItsAnimation)
{
    Rig rig;
    auto gone = std::make_unique<juce::Component>();
    rig.parent.addAndMakeVisible (*gone);
    gone->setAlpha (0.0f);
    rig.animator.fadeIn (gone.get(), 100);
    // The component is deleted in the middle of its fade, so the next tick has to drop the
    // animation without touching it.
    gone.reset();
    rig.stepTo (10);
    EXPECT_FALSE (rig.animator.isAnimating());
}
} // namespace
