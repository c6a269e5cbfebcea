// A host destroys the processor on a thread of its own while the plug-in's message
// thread runs, as hosts do when a user removes the plug-in or closes a session. The cases
// make the overlap certain: the message thread is held inside the processor's callback
// (its change message, sent from the poller's tick) while another thread destroys it.

#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "support/TestHelpers.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using korva::test::pumpMessagesUntil;
using korva::test::waitOnThisThread;

namespace
{

/** A processor whose start-up work for the message thread is done. */
std::unique_ptr<KorvaAudioProcessor> settledProcessor()
{
    auto processor = std::make_unique<KorvaAudioProcessor>();
    EXPECT_TRUE (pumpMessagesUntil ([&]
                                    { return ! processor->isMessageThreadWorkPending(); }));
    return processor;
}

/** An editor's stand-in: on the first change message it has a host thread destroy the
    processor, and keeps the message thread in the callback until that is done or
    holdMs have passed. */
struct DestroyingListener : juce::ChangeListener
{
    static constexpr int holdMs = 150;

    explicit DestroyingListener (std::unique_ptr<KorvaAudioProcessor>& p) : processor (p) {}

    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        if (host.joinable())
            return;

        host = std::thread ([this]
                            {
            processor.reset();
            destroyed = true; });

        // Where the destruction does not wait for this callback, it ends within a
        // millisecond or two; this callback then returns into a freed processor (which
        // the address sanitizer stage reports).
        destroyedWhileInside = waitOnThisThread ([this]
                                                 { return destroyed.load(); },
                                                 holdMs);
    }

    std::unique_ptr<KorvaAudioProcessor>& processor;
    std::thread host;
    std::atomic<bool> destroyed { false };
    bool destroyedWhileInside = false;
};
} // namespace

TEST (ProcessorLifetime, AHostThreadDestroyingItWaitsForTheCallbackTheMessageThreadIsIn)
{
    // What the poller's tick does when the state changed: recompute the edited flags from
    // the parameters, then tell the editor. A host thread destroying the processor then
    // must wait until the tick is out of it.
    auto processor = settledProcessor();
    DestroyingListener listener (processor);
    processor->addChangeListener (&listener);

    korva::test::setPlainValue (processor->getParameterTree(), "korvaDrive", 7.0f);
    processor->notifyStateChanged();

    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return listener.host.joinable(); }));
    listener.host.join();

    EXPECT_TRUE (listener.destroyed.load());
    EXPECT_FALSE (listener.destroyedWhileInside);
}

TEST (ProcessorLifetime, DestroyingItOnAHostThreadNeedsNothingOfTheMessageThread)
{
    // The message thread is busy in someone else's call, waiting for the host thread to
    // finish (a host's interface thread may wait so for its engine thread), with work of
    // the processor's own due: a destruction that waited for the message thread would
    // never end.
    auto processor = settledProcessor();
    processor->notifyStateChanged();

    std::thread host;
    std::atomic<bool> destroyed { false };
    bool destroyedMeanwhile = false;

    juce::MessageManager::callAsync ([&]
                                     {
        host = std::thread ([&]
                            {
            processor.reset();
            destroyed = true; });
        destroyedMeanwhile = waitOnThisThread ([&]
                                               { return destroyed.load(); },
                                               5000); });

    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return host.joinable(); }));
    host.join();
    EXPECT_TRUE (destroyedMeanwhile);
}

TEST (ProcessorLifetime, CreatedAndDestroyedOnHostThreadsWhileTheMessageThreadRuns)
{
    // The path a host takes many times a session: each instance made and destroyed on a
    // thread of the host's, at random moments against the 16 ms ticks, while this thread
    // runs the message loop. Any callback reaching a destroyed instance shows in the
    // address sanitizer stage.
    constexpr int cycles = 40;
    std::atomic<int> done { 0 };

    std::thread host ([&]
                      {
        juce::Random random (12345);
        for (int i = 0; i < cycles; ++i)
        {
            auto processor = std::make_unique<KorvaAudioProcessor>();
            processor->prepareToPlay (48000.0, 256);
            std::this_thread::sleep_for (std::chrono::milliseconds (random.nextInt (40)));
            processor.reset();
            ++done;
        } });

    EXPECT_TRUE (pumpMessagesUntil ([&]
                                    { return done.load() == cycles; },
                                    60000));
    host.join();
}
