#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/Clock.h"

#include <functional>
#include <memory>
#include <vector>

namespace zovrin::ui
{

/*  Moves and fades components, and runs delayed calls, on a clock its owner gives it,
    advancing only when its owner ticks it (the editor does so from its frame timer).

    It follows juce::ComponentAnimator step for step (the same speed curve, the same
    proxy for a fade out, the same end states, including a proxied component left at its
    final alpha), so what shows on screen is what the framework's animator draws; only
    the time comes from the clock, so that a test can set the clock and tick instead of
    sleeping. The framework's animator measures its own time and cannot be stepped.
*/
class ClockedAnimator
{
public:
    /** The clock must outlive the animator. */
    explicit ClockedAnimator (const MillisecondClock& clockToUse);
    ~ClockedAnimator();

    /** As juce::ComponentAnimator::animateComponent, starting now on the clock. */
    void animateComponent (juce::Component* component, juce::Rectangle<int> finalBounds, float finalAlpha,
                           int millisecondsToSpendMoving, bool useProxyComponent, double startSpeed, double endSpeed);

    /** As juce::ComponentAnimator::fadeOut: a proxy fades while the component hides at once. */
    void fadeOut (juce::Component* component, int millisecondsToTake);

    /** As juce::ComponentAnimator::fadeIn. */
    void fadeIn (juce::Component* component, int millisecondsToTake);

    void cancelAnimation (juce::Component* component, bool moveComponentToItsFinalPosition);
    void cancelAllAnimations (bool moveComponentsToTheirFinalPositions);

    bool isAnimating (juce::Component* component) const noexcept;
    bool isAnimating() const noexcept;

    /** Runs the call on the first tick at least delayMs after now on the clock. Calls
        still waiting when the animator goes are dropped. */
    void callAfterDelay (int delayMs, std::function<void()> call);

    /** The number of calls still waiting. */
    int pendingCalls() const noexcept { return (int) calls.size(); }

    /** Advances every animation to now on the clock and runs the calls that are due. */
    void tick();

    /** Moves every animation to its end and runs every waiting call now, for an owner
        that stops ticking (a hidden editor) and must not leave a step half done. */
    void finishAll();

private:
    class Task;
    struct DelayedCall
    {
        juce::uint32 dueMs;
        std::function<void()> call;
    };

    Task* findTaskFor (juce::Component*) const noexcept;

    const MillisecondClock& clock;
    std::vector<std::unique_ptr<Task>> tasks;
    std::vector<DelayedCall> calls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClockedAnimator)
};

} // namespace zovrin::ui
