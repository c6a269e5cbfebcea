/*
 * Takes the message-manager lock for an editor's teardown, provided a message manager exists and
 * this thread lacks its protection.
 */
#include "ui/toolkit/TeardownLock.h"

namespace zovrin::ui
{

void TeardownLock::holdMessageThreadForTeardown()
{
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        mm != nullptr && ! mm->isThisTheMessageThread() && ! mm->currentThreadHasLockedMessageManager())
        messageLock = std::make_unique<juce::MessageManagerLock>();
}

} // namespace zovrin::ui
