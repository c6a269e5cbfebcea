#include "rt/MessageThreadPoller.h"

namespace zovrin::rt
{

MessageThreadPoller::MessageThreadPoller (std::function<void()> callbackToRun)
    : callback (std::move (callbackToRun)),
      timer ([this]
             { tick(); })
{
    jassert (callback != nullptr);
}

MessageThreadPoller::~MessageThreadPoller() { stop(); }

void MessageThreadPoller::stop()
{
    timer.stop();
    pending.store (false, std::memory_order_relaxed);
}

void MessageThreadPoller::tick()
{
    // Exchange before running, so a trigger raised by the callback itself is kept
    // for the next tick.
    if (pending.exchange (false, std::memory_order_relaxed) && callback != nullptr)
        callback();
}

} // namespace zovrin::rt
