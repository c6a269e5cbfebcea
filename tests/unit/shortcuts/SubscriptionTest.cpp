#include "ShortcutsTestSupport.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

/*  Open editors follow each other's SHORTCUTS toggle through the process-wide list. The
    editors here are stand-ins: a switch and a list entry each. The order in which the list
    is walked is not fixed (JUCE 7 walks it backwards), so nothing here depends on it. */

using namespace korva::test;
using namespace korva::test::shortcuts;
using juce::AudioProcessor;

namespace
{
constexpr auto vst3 = AudioProcessor::wrapperType_VST3;

int listSize()
{
    auto* list = zovUiShortcuts::subscriptionListIfReady();
    return list != nullptr ? list->size() : 0;
}

class SubscriptionTest : public ::testing::Test
{
protected:
    const ScopedFreshHome home; // the toggles write the preference file
    const int sizeBefore = listSize();
};
} // namespace

TEST_F (SubscriptionTest, OneEntryPerEditorAndNoneInTheStandalone)
{
    {
        StandInEditor first (vst3), second (AudioProcessor::wrapperType_LV2);
        EXPECT_TRUE (first.joined);
        EXPECT_TRUE (second.joined);
        EXPECT_EQ (listSize(), sizeBefore + 2);
        EXPECT_EQ (first.subscription.enabledFlag, &first.shortcutSwitch);
        EXPECT_EQ (first.subscription.productName, "KORVA");
        EXPECT_EQ (first.subscription.wrapperType, (int) vst3);

        // Joining again adds no second entry.
        zovUiShortcuts::addShortcutSubscription (first.subscription, first.shortcutSwitch, "KORVA", vst3, [] {});
        EXPECT_EQ (listSize(), sizeBefore + 2);

        StandInEditor standalone (AudioProcessor::wrapperType_Standalone);
        EXPECT_FALSE (standalone.joined);
        EXPECT_EQ (standalone.subscription.enabledFlag, nullptr);
        EXPECT_EQ (listSize(), sizeBefore + 2);

        zovUiShortcuts::removeShortcutSubscription (&second.subscription);
        EXPECT_EQ (listSize(), sizeBefore + 1);
        zovUiShortcuts::removeShortcutSubscription (&second.subscription); // absent: ignored
        EXPECT_EQ (listSize(), sizeBefore + 1);
    }

    EXPECT_EQ (listSize(), sizeBefore);
}

TEST_F (SubscriptionTest, EditorsOfTheSameProductAndFormatFollowAToggle)
{
    StandInEditor toggling (vst3), sameFormat (vst3), sameFormatToo (vst3, "KORVA", 3);
    StandInEditor otherFormat (AudioProcessor::wrapperType_LV2), otherProduct (vst3, "OTHER");
    StandInEditor standalone (AudioProcessor::wrapperType_Standalone);

    zovUiShortcuts::setUiShortcutsEnabled (toggling.shortcutSwitch, vst3, "KORVA", false);

    // Both switches hold "off, set by the editor", so a restored host state leaves them.
    EXPECT_EQ (toggling.shortcutSwitch.load(), 2);
    EXPECT_EQ (sameFormat.shortcutSwitch.load(), 2);
    EXPECT_EQ (sameFormatToo.shortcutSwitch.load(), 2);
    EXPECT_EQ (toggling.changes.load(), 0);
    EXPECT_EQ (sameFormat.changes.load(), 1);
    EXPECT_EQ (sameFormatToo.changes.load(), 1);

    for (auto* untouched : { &otherFormat, &otherProduct, &standalone })
    {
        EXPECT_EQ (untouched->shortcutSwitch.load(), 1);
        EXPECT_EQ (untouched->changes.load(), 0);
    }

    zovUiShortcuts::setUiShortcutsEnabled (sameFormat.shortcutSwitch, vst3, "KORVA", true);
    EXPECT_EQ (toggling.shortcutSwitch.load(), 3);
    EXPECT_EQ (sameFormat.shortcutSwitch.load(), 3);
    EXPECT_EQ (toggling.changes.load(), 1);
    EXPECT_EQ (sameFormat.changes.load(), 1);
    EXPECT_EQ (sameFormatToo.changes.load(), 2);
}

TEST_F (SubscriptionTest, TheStandaloneTellsNoOne)
{
    StandInEditor standalone (AudioProcessor::wrapperType_Standalone), plugin (vst3);
    StandInEditor undefinedWrapper (AudioProcessor::wrapperType_Undefined);

    zovUiShortcuts::setUiShortcutsEnabled (standalone.shortcutSwitch, AudioProcessor::wrapperType_Standalone, "KORVA", false);

    EXPECT_EQ (standalone.shortcutSwitch.load(), 2);
    EXPECT_EQ (fileText (preferenceFile()), std::optional<juce::String> ("0\n"));
    EXPECT_EQ (plugin.shortcutSwitch.load(), 1);
    EXPECT_EQ (plugin.changes.load(), 0);
    EXPECT_EQ (undefinedWrapper.changes.load(), 0);
}

TEST_F (SubscriptionTest, EntriesMayLeaveDuringTheWalk)
{
    // An editor told about the change closes itself and another one; the walk neither
    // skips an entry that stays nor visits one that has gone.
    StandInEditor toggling (vst3), stays (vst3), staysToo (vst3);
    auto closing = std::make_unique<StandInEditor> (vst3);
    auto closedByOther = std::make_unique<StandInEditor> (vst3);

    std::atomic<int> closedByOtherChanges { 0 };
    closedByOther->subscription.onChanged = [&]
    { closedByOtherChanges.fetch_add (1); };

    closing->subscription.onChanged = [&]
    {
        closedByOther.reset();
        zovUiShortcuts::removeShortcutSubscription (&closing->subscription);
    };

    zovUiShortcuts::setUiShortcutsEnabled (toggling.shortcutSwitch, vst3, "KORVA", false);

    EXPECT_EQ (stays.changes.load(), 1);
    EXPECT_EQ (staysToo.changes.load(), 1);
    EXPECT_LE (closedByOtherChanges.load(), 1);
    EXPECT_EQ (closedByOther, nullptr);
    EXPECT_EQ (listSize(), sizeBefore + 3);
}

TEST_F (SubscriptionTest, AnEditorClosedOnAHostThreadDuringToggles)
{
    // Editors of other instances close on a host thread while the user keeps toggling in
    // the remaining one: the removal waits for the message thread's walk to end, so no
    // walk reads a freed entry (ThreadSanitizer and AddressSanitizer builds see it).
    constexpr int editorsToClose = 64;

    StandInEditor toggling (vst3);
    std::vector<std::unique_ptr<StandInEditor>> others;

    for (int i = 0; i < editorsToClose; ++i)
        others.push_back (std::make_unique<StandInEditor> (vst3));

    std::atomic<bool> started { false }, finished { false };

    std::thread hostThread ([&]
                            {
        started = true;

        while (! others.empty())
            others.pop_back();   // each entry leaves the list in its destructor

        finished = true; });

    // This thread is the message thread: it toggles and lets the host thread's lock
    // requests through in between.
    bool enabled = true;
    int toggles = 0;

    korva::test::pumpMessagesUntil ([&]
                                    {
        enabled = ! enabled;
        zovUiShortcuts::setUiShortcutsEnabled (toggling.shortcutSwitch, vst3, "KORVA", enabled);
        ++toggles;
        return finished.load(); },
                                    20000);

    hostThread.join();

    EXPECT_TRUE (started.load());
    EXPECT_TRUE (finished.load());
    EXPECT_GT (toggles, 0);
    EXPECT_EQ (listSize(), sizeBefore + 1);
}

TEST (SubscriptionListCreation, IsMadeOnceWhenEditorsOpenOnManyThreads)
{
    // The list must not exist yet: in a fresh process of its own.
    if (! isTestChild())
    {
        const ScopedFreshHome home;
        EXPECT_EQ (runCurrentTestInChild (home.home()), 0);
        return;
    }

    ASSERT_EQ (zovUiShortcuts::subscriptionListIfReady(), nullptr);

    // Removing and notifying do not make it.
    zovUiShortcuts::Subscription neverJoined;
    zovUiShortcuts::removeShortcutSubscription (&neverJoined);
    std::atomic<int> shortcutSwitch { 1 };
    zovUiShortcuts::setUiShortcutsEnabled (shortcutSwitch, vst3, "KORVA", false);
    EXPECT_EQ (shortcutSwitch.load(), 2);
    ASSERT_EQ (zovUiShortcuts::subscriptionListIfReady(), nullptr);

    // Editors opening at once on several threads all get the one list.
    std::atomic<bool> go { false };
    std::vector<std::thread> threads;
    std::vector<zovUiShortcuts::SubscriptionList*> seen (8, nullptr);

    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&go, &seen, i]
                              {
            while (! go.load())
                std::this_thread::yield();
            seen[i] = &zovUiShortcuts::subscriptionList(); });

    go = true;

    for (auto& t : threads)
        t.join();

    ASSERT_NE (zovUiShortcuts::subscriptionListIfReady(), nullptr);
    for (auto* list : seen)
        EXPECT_EQ (list, zovUiShortcuts::subscriptionListIfReady());
}
