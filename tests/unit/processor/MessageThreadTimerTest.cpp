// A timer that a host thread may stop or destroy while the message thread is inside its
// callback. The cases hold the callback open on the message thread and act from another
// thread meanwhile: the message thread cannot run the test's own steps while it is held,
// so the callback starts the other thread itself.

#include <gtest/gtest.h>

#include "rt/MessageThreadTimer.h"
#include "support/TestHelpers.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using korva::test::pumpMessagesUntil;
using korva::test::waitOnThisThread;
using zovrin::rt::MessageThreadTimer;

namespace
{

/** How long a held callback gives the other thread to finish what it must not finish
    meanwhile. Where it would, it does so within a millisecond or two. */
constexpr int holdMs = 150;

/** Runs `act` on a thread of its own from inside the first callback and keeps that
    callback running until `act` has returned or holdMs have passed. */
struct HeldCallback
{
    std::function<void()> act;
    std::thread actor;
    std::atomic<bool> acted { false };
    std::atomic<int> runs { 0 };
    bool actCompletedWhileHeld = false;

    void run()
    {
        ++runs;
        if (actor.joinable())
            return;

        actor = std::thread ([this]
                             {
            act();
            acted = true; });
        actCompletedWhileHeld = waitOnThisThread ([this]
                                                  { return acted.load(); },
                                                  holdMs);
    }

    /** Runs the message loop until the act has run, then joins its thread. */
    bool finish()
    {
        const bool started = pumpMessagesUntil ([this]
                                                { return actor.joinable(); },
                                                5000);
        if (actor.joinable())
            actor.join();
        return started && acted.load();
    }
};
} // namespace

TEST (MessageThreadTimer, StoppedOrDestroyedOnAnotherThreadItWaitsForTheRunningCallback)
{
    struct Case
    {
        const char* how;
        bool destroy;
    };
    const Case cases[] { { "stopped", false }, { "destroyed", true } };

    for (const auto& c : cases)
    {
        // The flags live outside the timer: a callback run after the timer is gone shows.
        auto held = std::make_shared<HeldCallback>();
        auto timer = std::make_unique<MessageThreadTimer> ([held]
                                                           { held->run(); });
        held->act = [&]
        {
            if (c.destroy)
                timer.reset();
            else
                timer->stop();
        };
        timer->startTimer (16);

        ASSERT_TRUE (held->finish()) << c.how;
        EXPECT_FALSE (held->actCompletedWhileHeld) << c.how << " while its callback was running";

        korva::test::pumpTimerTicks (3);
        EXPECT_EQ (held->runs.load(), 1) << c.how;
        if (timer != nullptr)
        {
            EXPECT_FALSE (timer->isTimerRunning()) << c.how;
        }
    }
}

TEST (MessageThreadTimer, StoppedFromInsideItsCallbackItFinishesThatCallbackAndRunsNoMore)
{
    int runs = 0;
    bool finished = false;
    MessageThreadTimer* self = nullptr;
    MessageThreadTimer timer ([&]
                              {
        ++runs;
        self->stop();
        finished = true; });
    self = &timer;
    timer.startTimer (16);

    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return finished; }));
    korva::test::pumpTimerTicks (3);
    EXPECT_EQ (runs, 1);

    // Started anew, it runs again.
    finished = false;
    timer.startTimer (16);
    EXPECT_TRUE (pumpMessagesUntil ([&]
                                    { return finished; }));
}

TEST (MessageThreadTimer, GoingOnAnotherThreadNeedsNothingOfTheMessageThread)
{
    // The message thread sits in a call of someone else's, waiting for the thread that
    // destroys the timer, as a host's interface thread may wait for its engine thread. A
    // destruction that waited for the message thread itself would never end.
    std::atomic<int> runs { 0 };
    auto timer = std::make_unique<MessageThreadTimer> ([&runs]
                                                       { ++runs; });
    timer->startTimer (1);
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return runs.load() > 0; }));

    HeldCallback held;
    held.act = [&]
    { timer.reset(); };
    juce::MessageManager::callAsync ([&held]
                                     { held.run(); });

    ASSERT_TRUE (held.finish());
    EXPECT_TRUE (held.actCompletedWhileHeld);
}
