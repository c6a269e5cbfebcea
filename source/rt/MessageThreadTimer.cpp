#include "rt/MessageThreadTimer.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace zovrin::rt
{
namespace
{
/** No message manager means no message thread that could be running a callback. */
bool mayRunCallbacksElsewhere()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && ! mm->isThisTheMessageThread();
}
} // namespace

/** The framework's timer with the gate its callback passes through. */
class MessageThreadTimer::Core : public juce::Timer
{
public:
    explicit Core (std::function<void()> callbackToRun) : callback (std::move (callbackToRun)) {}

    ~Core() override { stopTimer(); }

    void open() noexcept { gate.fetch_and (~closedBit); }

    void close()
    {
        gate.fetch_or (closedBit);

        // Callbacks run only on the message thread: there, none can be running now unless
        // this is called from inside it, which must not wait for itself.
        if (! mayRunCallbacksElsewhere())
            return;

        std::unique_lock<std::mutex> lock (mutex);
        allLeft.wait (lock, [this]
                      { return (gate.load() & insideMask) == 0; });
    }

    void timerCallback() override
    {
        if (! enter())
            return;

        const Leaving leaving (*this);
        callback();
    }

private:
    /** The gate's word: the closed flag, and how many callbacks are inside. */
    static constexpr unsigned closedBit = 1u << 31;
    static constexpr unsigned insideMask = closedBit - 1;

    struct Leaving
    {
        explicit Leaving (Core& c) : core (c) {}
        ~Leaving() { core.leave(); }
        Core& core;
    };

    bool enter() noexcept
    {
        if ((gate.fetch_add (1) & closedBit) == 0)
            return true;

        leave();
        return false;
    }

    void leave()
    {
        // The last one out of a closed gate wakes the thread waiting in close().
        if (gate.fetch_sub (1) == (closedBit | 1u))
        {
            const std::lock_guard<std::mutex> lock (mutex);
            allLeft.notify_all();
        }
    }

    const std::function<void()> callback;
    std::atomic<unsigned> gate { 0 };
    std::mutex mutex;
    std::condition_variable allLeft;
};

void MessageThreadTimer::DeleteOnMessageThread::operator() (Core* stopped) const
{
    if (! mayRunCallbacksElsewhere())
    {
        delete stopped;
        return;
    }

    // The message thread may have picked the timer just before it was stopped and be about
    // to call it: the timer goes only once the message thread is past that. The message
    // owns it, so it goes also when the queue is dropped undelivered, or at once when the
    // message cannot be posted (then no message loop runs either).
    struct Release : juce::CallbackMessage
    {
        explicit Release (Core* c) : timer (c) {}
        void messageCallback() override {}
        std::unique_ptr<Core> timer;
    };

    (new Release (stopped))->post();
}

MessageThreadTimer::MessageThreadTimer (std::function<void()> callbackToRun)
    : core (new Core (std::move (callbackToRun)))
{
}

MessageThreadTimer::~MessageThreadTimer() { stop(); }

void MessageThreadTimer::startTimer (int intervalMs)
{
    core->open();
    core->startTimer (intervalMs);
}

void MessageThreadTimer::stop()
{
    // Off the list first, so that no new callback is picked, then wait out one that was.
    core->stopTimer();
    core->close();
}

bool MessageThreadTimer::isTimerRunning() const noexcept { return core->isTimerRunning(); }

int MessageThreadTimer::getTimerInterval() const noexcept { return core->getTimerInterval(); }

} // namespace zovrin::rt
