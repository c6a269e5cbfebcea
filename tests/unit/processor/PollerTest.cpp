#include <gtest/gtest.h>

#include "rt/MessageThreadPoller.h"
#include "support/TestHelpers.h"

#include <atomic>
#include <memory>
#include <thread>

using korva::test::pumpMessagesFor;
using korva::test::pumpMessagesUntil;
using zovrin::rt::MessageThreadPoller;

TEST (MessageThreadPoller, CoalescesTriggersWithinOnePeriod)
{
    int runs = 0;
    MessageThreadPoller poller ([&]
                                { ++runs; });
    poller.startTimer (16);

    for (int i = 0; i < 100; ++i)
        poller.trigger();

    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return runs > 0; }));
    korva::test::pumpTimerTicks (3); // three more of its periods
    EXPECT_EQ (runs, 1);
}

TEST (MessageThreadPoller, TriggersFromOtherThreadsReachTheMessageThread)
{
    std::atomic<int> runs { 0 };
    std::atomic<bool> onMessageThread { true };
    MessageThreadPoller poller ([&]
                                {
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        ++runs; });
    poller.startTimer (16);

    std::thread other ([&]
                       { poller.trigger(); });
    other.join();

    EXPECT_TRUE (pumpMessagesUntil ([&]
                                    { return runs.load() == 1; }));
    EXPECT_TRUE (onMessageThread.load());
}

TEST (MessageThreadPoller, TriggerFromInsideTheCallbackRunsOnTheNextTick)
{
    int runs = 0;
    juce::uint32 firstRun = 0, secondRun = 0;
    MessageThreadPoller* self = nullptr;
    MessageThreadPoller poller ([&]
                                {
        ++runs;
        if (runs == 1)
        {
            firstRun = juce::Time::getMillisecondCounter();
            self->trigger();
        }
        else
        {
            secondRun = juce::Time::getMillisecondCounter();
        } });
    self = &poller;
    poller.startTimer (16);
    poller.trigger();

    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return runs >= 2; }));
    korva::test::pumpTimerTicks (3); // three more of its periods
    EXPECT_EQ (runs, 2);
    // A tick later, not at once; the first callback may itself have run late in its tick.
    EXPECT_GE (secondRun - firstRun, 5u);
}

TEST (MessageThreadPoller, NothingRunsAfterStop)
{
    int runs = 0;
    MessageThreadPoller poller ([&]
                                { ++runs; });
    poller.startTimer (16);
    poller.trigger();
    poller.stop();
    korva::test::pumpTimerTicks (3); // three of its periods
    EXPECT_EQ (runs, 0);
    EXPECT_FALSE (poller.isPending());
}

TEST (MessageThreadPoller, NothingRunsAfterDestructionEvenWithATickDue)
{
    // The callback reports through a flag that outlives the poller, so a tick delivered to
    // a destroyed poller would show here (and under AddressSanitizer as a use after free).
    auto runs = std::make_shared<std::atomic<int>> (0);
    auto poller = std::make_unique<MessageThreadPoller> ([runs]
                                                         { ++*runs; });
    poller->startTimer (16);

    // Control: a due tick does run while the poller lives.
    poller->trigger();
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return runs->load() == 1; }));

    // Raise the flag and keep the message thread busy past the period, so that the timer
    // thread has already posted the next tick when the poller goes. Sleeping here is the
    // point of the case, not a wait for a result.
    poller->trigger();
    juce::Thread::sleep (60);
    poller.reset();

    korva::test::pumpTimerTicks (3); // three of its periods, after what was posted
    EXPECT_EQ (runs->load(), 1);
}

TEST (MessageThreadPoller, TriggerBeforeStartRunsOnTheFirstTick)
{
    int runs = 0;
    MessageThreadPoller poller ([&]
                                { ++runs; });
    poller.trigger();
    korva::test::pumpTimerTicks (3); // three periods of the timer it does not run yet
    EXPECT_EQ (runs, 0);

    poller.startTimer (16);
    EXPECT_TRUE (pumpMessagesUntil ([&]
                                    { return runs == 1; }));
}
