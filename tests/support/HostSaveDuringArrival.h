#pragma once

#include "state/Slots.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace korva::test
{

/** A host saving the state on a thread of its own while a slot's state arrives (a paste,
    a reset, a copy, a preset): the save starts inside the arrival, where its sound is
    written and its id and baseline are not yet (Slots::setArrivalProbe). Like a host's
    getStateInformation the save waits for the slot lock; the arrival goes on once the
    save has either finished or found the lock held, so it is decided every time which of
    the two happened, without timing luck. A save that got in stores the slot half
    arrived: the new sound under the old id and baseline. */
class HostSaveDuringArrival
{
public:
    HostSaveDuringArrival (korva::state::Slots& slotsToProbe, std::function<void()> saveToRun)
        : slots (slotsToProbe), save (std::move (saveToRun))
    {
        slots.setArrivalProbe ([this]
                               { startSave(); });
    }

    ~HostSaveDuringArrival()
    {
        finish();
        slots.setArrivalProbe (nullptr);
    }

    /** Waits for the save to end; true when one ran. */
    bool finish()
    {
        if (! host.joinable())
            return false;

        host.join();
        return true;
    }

    /** How many arrivals started a save (one at most is started). */
    int arrivals() const noexcept { return arrivalsSeen; }

    /** Whether the save ran while the arrival was half done. */
    bool savedInTheMiddle() const noexcept { return gotIn.load(); }

    /** Whether the arrival went on only after the save had found the lock held or ended. */
    bool sawTheSaveStart() const noexcept { return saveStarted; }

private:
    void startSave()
    {
        if (arrivalsSeen++ > 0)
            return;

        host = std::thread ([this]
                            {
            {
                const juce::ScopedTryLock attempt (slots.getOperationLock());

                if (attempt.isLocked())
                {
                    gotIn = true;
                    save();
                    done = true;
                    return;
                }
            }

            waiting = true;
            save();
            done = true; });

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

        while (! waiting.load() && ! done.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();

        saveStarted = waiting.load() || done.load();
    }

    korva::state::Slots& slots;
    std::function<void()> save;
    std::thread host;
    int arrivalsSeen = 0;
    bool saveStarted = false;
    std::atomic<bool> waiting { false }, done { false }, gotIn { false };
};

} // namespace korva::test
