/*
 * Moves and fades components along a timeline read from a clock, and runs delayed calls on the
 * same timeline. animateComponent gives a component one Task, or retargets the Task it already
 * has; nothing moves until tick, which advances the tasks first and then runs the calls that are
 * due. A Task may animate a ProxyComponent, a picture standing in for the real component, which
 * stays hidden meanwhile. Setting bounds or visibility can call back into the animator and remove
 * tasks, so the code looks tasks up again or checks a weak reference after such steps.
 */
#include "ui/toolkit/ClockedAnimator.h"

#include <algorithm>

namespace zovrin::ui
{

namespace
{
/** Stands where a fading component was, drawing its picture as it looked when the fade
    began, so the component itself can be hidden (and stop taking clicks) at once. */
struct ProxyComponent : public juce::Component
{
    explicit ProxyComponent (juce::Component& c)
    {
        setWantsKeyboardFocus (false);
        setBounds (c.getBounds());
        setTransform (c.getTransform());
        setAlpha (c.getAlpha());
        setInterceptsMouseClicks (false, false);

        // The proxy joins the same parent, or becomes a desktop window of the same style, before
        // the snapshot is taken: getScreenBounds below needs its place on screen to find the
        // display.
        if (auto* parent = c.getParentComponent())
            parent->addAndMakeVisible (this);
        else if (c.isOnDesktop() && c.getPeer() != nullptr)
            addToDesktop (c.getPeer()->getStyleFlags() | juce::ComponentPeer::windowIgnoresKeyPresses);

        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());
        // Takes the picture at physical resolution so that it stays sharp: a display scale of 2
        // and a component scale of 1.5 give 3 image pixels per unit.
        const auto scale = (float) (display != nullptr ? display->scale : 1.0)
                           * juce::Component::getApproximateScaleFactorForComponent (&c);

        image = c.createComponentSnapshot (c.getLocalBounds(), false, scale);

        setVisible (true);
        // Gives the picture the component's place in the stacking order, so siblings in front of
        // the component stay in front of the picture.
        toBehind (&c);
    }

    void paint (juce::Graphics& g) override
    {
        // Maps the image back to the proxy's present size: 300 pixels on a width of 100 are drawn
        // at one third. If the animation resizes the proxy, the picture stretches with it. The
        // lower limit of 1 avoids dividing by zero for an empty image.
        g.setOpacity (1.0f);
        g.drawImageTransformed (image,
                                juce::AffineTransform::scale ((float) getWidth() / (float) juce::jmax (1, image.getWidth()),
                                                              (float) getHeight() / (float) juce::jmax (1, image.getHeight())),
                                false);
    }

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        // Keeps the picture out of the accessibility tree, as it is not a real control.
        return createIgnoredAccessibilityHandler (*this);
    }

    juce::Image image;
};
} // namespace

//==============================================================================
class ClockedAnimator::Task
{
public:
    explicit Task (juce::Component* c) : component (c) {}

    // The proxy lives no longer than its task, so erasing a task, for whatever reason, also takes
    // the picture off the screen.
    ~Task() { deleteProxy(); }

    // Sets a new target, with the start values read from the component itself and not from a proxy
    // that may be moving. A duration below 1 ms counts as 1, which keeps the division in advanceTo
    // valid.
    void reset (juce::Rectangle<int> finalBounds, float finalAlpha, int msToSpend, bool useProxy, double startSpd,
                double endSpd, juce::uint32 nowMs)
    {
        startMs = nowMs;
        msTotal = juce::jmax (1, msToSpend);
        lastProgress = 0;
        destination = finalBounds;
        destAlpha = finalAlpha;

        isMoving = finalBounds != component->getBounds();
        isChangingAlpha = ! juce::approximatelyEqual (finalAlpha, component->getAlpha());

        left = component->getX();
        top = component->getY();
        right = component->getRight();
        bottom = component->getBottom();
        alpha = component->getAlpha();

        // Scales the speeds so that the curve in timeToDistance covers exactly 1. Speeds 1 and 1
        // give a factor of 1 and a linear course; 0 and 0 give 4 / 2 = 2, so the middle runs at 2
        // and both ends at 0.
        const double invTotalDistance = 4.0 / (startSpd + endSpd + 2.0);
        startSpeed = juce::jmax (0.0, startSpd * invTotalDistance);
        midSpeed = invTotalDistance;
        endSpeed = juce::jmax (0.0, endSpd * invTotalDistance);

        deleteProxy();

        if (useProxy)
            proxy = new ProxyComponent (*component);

        // The snapshot must come before this hides the component. Without a proxy the same line
        // shows a component that was hidden.
        component->setVisible (! useProxy);
    }

    /** False once the animation has reached its end (or its component has gone). */
    bool advanceTo (juce::uint32 nowMs)
    {
        // With a proxy only the picture is moved and faded; the component gets its final values at
        // the end.
        if (auto* c = proxy != nullptr ? proxy.getComponent() : component.get())
        {
            // The signed cast turns a clock slightly before the start into a small negative number
            // instead of about four billion, and also copes with the counter wrapping.
            const auto elapsed = (double) (juce::int32) (nowMs - startMs);
            double newProgress = elapsed / (double) msTotal;

            if (newProgress >= 0 && newProgress < 1.0)
            {
                // A clock set back moves nothing until it passes this point again.
                if (newProgress < lastProgressTime)
                    return true;

                lastProgressTime = newProgress;
                const juce::WeakReference<Task> weakRef (this);
                newProgress = timeToDistance (newProgress);
                // The share of the remaining way, not of the whole. Going linearly from 0 to 100,
                // progress 0.25 moves to 25; at 0.5 the share is 0.25 / 0.75, a third of the
                // remaining 75, which gives 50.
                const double delta = (newProgress - lastProgress) / (1.0 - lastProgress);
                lastProgress = newProgress;

                if (delta < 1.0)
                {
                    bool stillBusy = false;

                    if (isMoving)
                    {
                        left += (destination.getX() - left) * delta;
                        top += (destination.getY() - top) * delta;
                        right += (destination.getRight() - right) * delta;
                        bottom += (destination.getBottom() - bottom) * delta;

                        // The size is rounded from the exact difference, not from two rounded
                        // edges, so a component that only moves does not flicker by a pixel in
                        // width or height.
                        const juce::Rectangle<int> newBounds (juce::roundToInt (left), juce::roundToInt (top),
                                                              juce::roundToInt (right - left),
                                                              juce::roundToInt (bottom - top));

                        // A pure move ends as soon as its rounded bounds match the destination,
                        // which can be before its time is up.
                        if (newBounds != destination)
                        {
                            c->setBounds (newBounds);
                            stillBusy = true;
                        }
                    }

                    // A callback of setBounds may have cancelled the animation.
                    if (weakRef.wasObjectDeleted())
                        return false;

                    // A change of alpha keeps the task busy for the full duration. With neither
                    // alpha nor bounds to change, a new task ends on its first tick.
                    if (isChangingAlpha)
                    {
                        alpha += (destAlpha - alpha) * delta;
                        c->setAlpha ((float) alpha);
                        stillBusy = true;
                    }

                    if (stillBusy)
                        return true;
                }
            }
            else if (newProgress < 0)
            {
                return true; // the clock has not reached the start (it was set back)
            }
        }

        moveToFinalDestination();
        return false;
    }

    void moveToFinalDestination()
    {
        // Does nothing for a deleted component. Only a proxied component has its visibility set
        // here: it is shown again if the final alpha is above 0, and stays hidden after a fade to
        // 0. The weak reference is checked first because setBounds may have led to this task being
        // deleted.
        if (component != nullptr)
        {
            const juce::WeakReference<Task> weakRef (this);
            component->setAlpha ((float) destAlpha);
            component->setBounds (destination);

            if (! weakRef.wasObjectDeleted() && proxy != nullptr)
                component->setVisible (destAlpha > 0);
        }
    }

    juce::WeakReference<juce::Component> component;

private:
    void deleteProxy()
    {
        // The pointer is cleared before the delete, so code reached from the proxy's destruction
        // finds no proxy here. If the proxy has already been deleted elsewhere, the safe pointer
        // is null and nothing happens.
        if (auto* p = proxy.getComponent())
        {
            proxy = nullptr;
            delete p;
        }
    }

    double timeToDistance (double time) const noexcept
    {
        // Integrates a speed that changes linearly from start to middle in the first half and from
        // middle to end in the second. With speeds 0, 2 and 0, a time of 0.25 gives 0.25 * 0.5 =
        // 0.125, 0.5 gives 0.5 and 1 gives 1.
        return (time < 0.5) ? time * (startSpeed + time * (midSpeed - startSpeed))
                            : 0.5 * (startSpeed + 0.5 * (midSpeed - startSpeed))
                                  + (time - 0.5) * (midSpeed + (time - 0.5) * (endSpeed - midSpeed));
    }

    // Owned by the task despite the non-owning type; deleteProxy frees it.
    juce::Component::SafePointer<juce::Component> proxy;
    juce::Rectangle<int> destination;
    double destAlpha = 1.0;
    juce::uint32 startMs = 0;
    int msTotal = 1;
    double startSpeed = 0, midSpeed = 0, endSpeed = 0, lastProgress = 0, lastProgressTime = 0;
    // Kept as fractions between ticks, so that rounding to whole pixels does not add up.
    double left = 0, top = 0, right = 0, bottom = 0, alpha = 1.0;
    bool isMoving = false, isChangingAlpha = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Task)
    JUCE_DECLARE_NON_COPYABLE (Task)
};

//==============================================================================
ClockedAnimator::ClockedAnimator (const MillisecondClock& clockToUse) : clock (clockToUse) {}

// Defined here because destroying the tasks needs the complete Task type. Running animations are
// dropped without going to their end.
ClockedAnimator::~ClockedAnimator() = default;

ClockedAnimator::Task* ClockedAnimator::findTaskFor (juce::Component* component) const noexcept
{
    for (const auto& task : tasks)
        if (task->component.get() == component)
            return task.get();

    return nullptr;
}

void ClockedAnimator::animateComponent (juce::Component* component, juce::Rectangle<int> finalBounds, float finalAlpha,
                                        int millisecondsToSpendMoving, bool useProxyComponent, double startSpeed,
                                        double endSpeed)
{
    jassert (startSpeed >= 0 && endSpeed >= 0);

    if (component == nullptr)
        return;

    auto* task = findTaskFor (component);

    if (task == nullptr)
    {
        tasks.push_back (std::make_unique<Task> (component));
        task = tasks.back().get();
    }

    task->reset (finalBounds, finalAlpha, millisecondsToSpendMoving, useProxyComponent, startSpeed, endSpeed, clock());
}

void ClockedAnimator::fadeOut (juce::Component* component, int millisecondsToTake)
{
    if (component == nullptr)
        return;

    // With a proxy, the component is hidden at once while its picture fades. A component that is
    // not showing, or a duration of 0 or less, skips the animation and is just hidden below.
    if (component->isShowing() && millisecondsToTake > 0)
        animateComponent (component, component->getBounds(), 0.0f, millisecondsToTake, true, 1.0, 1.0);

    component->setVisible (false);
}

void ClockedAnimator::fadeIn (juce::Component* component, int millisecondsToTake)
{
    if (component == nullptr || (component->isVisible() && juce::approximatelyEqual (component->getAlpha(), 1.0f)))
        return;

    // Alpha goes to 0 before the component is shown, so it cannot flash up opaque. If a fade-out
    // is still running, the reset of its task removes the picture.
    component->setAlpha (0.0f);
    component->setVisible (true);
    animateComponent (component, component->getBounds(), 1.0f, millisecondsToTake, false, 1.0, 1.0);
}

void ClockedAnimator::cancelAnimation (juce::Component* component, bool moveComponentToItsFinalPosition)
{
    for (auto it = tasks.begin(); it != tasks.end(); ++it)
    {
        if ((*it)->component.get() == component)
        {
            // Taken out of the list before its final step, whose callbacks may themselves add or
            // cancel animations. The proxy goes when this local task is destroyed; without the
            // final step, a proxied component stays hidden.
            auto task = std::move (*it);
            tasks.erase (it);

            if (moveComponentToItsFinalPosition)
                task->moveToFinalDestination();
            return;
        }
    }
}

void ClockedAnimator::cancelAllAnimations (bool moveComponentsToTheirFinalPositions)
{
    // The list is emptied first, so callbacks from the final steps see no running animation and
    // may start new ones.
    auto cancelled = std::move (tasks);
    tasks.clear();

    if (moveComponentsToTheirFinalPositions)
        for (auto& task : cancelled)
            task->moveToFinalDestination();
}

bool ClockedAnimator::isAnimating (juce::Component* component) const noexcept
{
    return findTaskFor (component) != nullptr;
}

bool ClockedAnimator::isAnimating() const noexcept { return ! tasks.empty(); }

void ClockedAnimator::callAfterDelay (int delayMs, std::function<void()> call)
{
    // A negative delay counts as 0, and even then the call waits for a tick instead of running
    // here.
    calls.push_back ({ clock() + (juce::uint32) juce::jmax (0, delayMs), std::move (call) });
}

void ClockedAnimator::finishAll()
{
    cancelAllAnimations (true);

    // Runs the waiting calls at once, whatever their due time, and after the animations have
    // reached their ends. Calls that these add go into the emptied list and keep waiting.
    auto waiting = std::move (calls);
    calls.clear();

    for (auto& waitingCall : waiting)
        if (waitingCall.call)
            waitingCall.call();
}

void ClockedAnimator::tick()
{
    // Read once, so all tasks and calls of this tick share the same moment.
    const auto now = clock();

    // A task may cancel others (or itself) from a component's callback: each is looked
    // up again before it runs.
    std::vector<Task*> running;
    // Tasks added by a callback are not in this copy and first move on the next tick.
    for (auto& task : tasks)
        running.push_back (task.get());

    for (auto* task : running)
    {
        const auto it = std::find_if (tasks.begin(), tasks.end(), [task] (const auto& t)
                                      { return t.get() == task; });

        if (it != tasks.end() && ! task->advanceTo (now))
        {
            // The search is repeated because callbacks inside advanceTo may have changed the list
            // and made the earlier iterator invalid, or removed this very task.
            const auto again = std::find_if (tasks.begin(), tasks.end(), [task] (const auto& t)
                                             { return t.get() == task; });
            if (again != tasks.end())
                tasks.erase (again);
        }
    }

    // Due calls run in the order they were asked for; a call may ask for more.
    std::vector<std::function<void()>> due;
    for (auto it = calls.begin(); it != calls.end();)
    {
        // The signed difference works across a counter wrap for delays below 2^31 ms, about 24
        // days. For a call due at 1000, a clock at 990 gives -10 and it waits; at 1016 it runs.
        if ((juce::int32) (now - it->dueMs) >= 0)
        {
            // Due calls leave the list before the first one runs, so a call may add others without
            // disturbing this loop. Those wait for a later tick, even with a delay of 0.
            due.push_back (std::move (it->call));
            it = calls.erase (it);
        }
        else
        {
            ++it;
        }
    }

    for (auto& call : due)
        if (call)
            call();
}

} // namespace zovrin::ui
