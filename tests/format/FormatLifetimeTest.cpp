// Instances of the built VST3 and LV2 destroyed on a host thread, again and again, while
// the plug-in's own message thread runs its timers: a host does this when a user adds and
// removes the effect or closes a session, and JUCE's LV2 host does it at each prepare.
// Each instance is made through this process's message thread (as a host's interface
// thread adds an effect), played or not, and destroyed on the host thread. The plug-in
// runs a message thread of its own in this host, so the destruction lands at random
// moments against the plug-in's 16 ms ticks, and any callback that outlives its instance
// crashes the run sooner or later.
//
// KORVA_LIFETIME_CYCLES sets the number of cycles per format (a longer soak by hand).

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "FormatHost.h"
#include "support/TestHelpers.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

using korva::formattest::FormatKind;
using korva::formattest::PluginLoader;

namespace
{

int cyclesPerFormat()
{
    if (const char* text = std::getenv ("KORVA_LIFETIME_CYCLES"))
        return juce::jmax (1, juce::String (text).getIntValue());

    return 2000;
}

class FormatLifetime : public ::testing::TestWithParam<FormatKind>
{
};

TEST_P (FormatLifetime, InstancesMadeAndDestroyedOnAHostThreadAtRandomMomentsNeverCrashTheHost)
{
    PluginLoader loader (GetParam());

    // Another instance stays open throughout, as on another track: the plug-in's message
    // thread and its timers then run through every cycle.
    juce::String error;
    auto neighbour = loader.create (error);
    ASSERT_NE (neighbour, nullptr) << error;

    const int cycles = cyclesPerFormat();
    std::atomic<int> done { 0 };
    std::atomic<bool> failed { false };
    juce::String failure;

    std::thread host ([&]
                      {
        juce::Random random (0x4b6f7276 + (int) GetParam());
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        for (int i = 0; i < cycles && ! failed.load(); ++i)
        {
            juce::String message;
            auto instance = loader.create (message);

            if (instance == nullptr)
            {
                failure = message;
                failed = true;
                break;
            }

            // Every fourth one is played a little first; the rest go as they came.
            if (i % 4 == 0)
            {
                instance->prepareToPlay (48000.0, 256);
                buffer.clear();
                instance->processBlock (buffer, midi);
            }

            // Mostly within the first two ticks after creation, where the start-up work
            // of the plug-in's message thread runs; now and then later.
            const int lifetimeMs = random.nextInt (8) == 0 ? random.nextInt (60) : random.nextInt (24);
            std::this_thread::sleep_for (std::chrono::milliseconds (lifetimeMs));

            if (i % 4 == 0)
                instance->releaseResources();

            PluginLoader::destroyOnThisThread (std::move (instance));
            ++done;
        } });

    // This process's own message loop runs meanwhile, as a host's interface thread does.
    const bool finished = korva::test::pumpMessagesUntil ([&]
                                                          { return failed.load() || done.load() == cycles; },
                                                          15 * 60 * 1000, 5);
    host.join();

    EXPECT_TRUE (finished) << done.load() << " of " << cycles << " cycles in the time";
    EXPECT_FALSE (failed.load()) << failure;
    EXPECT_EQ (done.load(), cycles);
    RecordProperty ("cycles", done.load());
}

INSTANTIATE_TEST_SUITE_P (Formats, FormatLifetime, ::testing::Values (FormatKind::vst3, FormatKind::lv2),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param == FormatKind::vst3 ? "VST3" : "LV2"); });

} // namespace
