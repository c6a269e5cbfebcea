#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "support/TestHelpers.h"
#include "support/TimerStamps.h"

using korva::state::SlotId;

using korva::test::pumpMessagesFor;
using korva::test::pumpMessagesUntil;

namespace
{
using Set = juce::AudioChannelSet;

juce::AudioProcessor::BusesLayout makeLayout (std::initializer_list<Set> inputs, std::initializer_list<Set> outputs)
{
    juce::AudioProcessor::BusesLayout layout;
    for (auto& s : inputs)
        layout.inputBuses.add (s);
    for (auto& s : outputs)
        layout.outputBuses.add (s);
    return layout;
}

struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};
} // namespace

TEST (KorvaProcessor, BusLayouts)
{
    KorvaAudioProcessor processor;

    struct Case
    {
        const char* what;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    };
    const Case cases[] {
        { "mono in, mono out", makeLayout ({ Set::mono() }, { Set::mono() }), true },
        { "stereo in, stereo out", makeLayout ({ Set::stereo() }, { Set::stereo() }), true },
        { "mono in, stereo out", makeLayout ({ Set::mono() }, { Set::stereo() }), false },
        { "stereo in, mono out", makeLayout ({ Set::stereo() }, { Set::mono() }), false },
        { "three channels", makeLayout ({ Set::createLCR() }, { Set::createLCR() }), false },
        { "quad", makeLayout ({ Set::quadraphonic() }, { Set::quadraphonic() }), false },
        { "no input bus", makeLayout ({}, { Set::stereo() }), false },
        { "no output bus", makeLayout ({ Set::stereo() }, {}), false },
        { "disabled input", makeLayout ({ Set::disabled() }, { Set::stereo() }), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (c.layout), c.accepted) << c.what;
}

TEST (KorvaProcessor, FixedAnswersToTheHost)
{
    KorvaAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "KORVA");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);

    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
}

TEST (KorvaProcessor, ConstructionState)
{
    KorvaAudioProcessor processor;

    EXPECT_TRUE (processor.isSlotAActive());
    EXPECT_EQ (processor.getPreparedBlockSize(), 0);
    EXPECT_EQ ((int) processor.getParameterTree().state.getProperty ("filterOffSentinelsVersion"), 1);
    EXPECT_EQ (processor.getParameterTree().state.getType().toString(), "KORVAParamsV1");
    EXPECT_EQ (processor.getSlotPresetName (SlotId::A), "Factory/Default");
    EXPECT_EQ (processor.getSlotPresetName (SlotId::B), "Factory/Default");
    EXPECT_FLOAT_EQ (processor.getBiteDriveFactor(), 2.5f);
    EXPECT_FLOAT_EQ (processor.getDriveCurveTop(), 7.5f);
    EXPECT_EQ (processor.getUiShortcutsFlags(), 1);

    const char* tracked[] { "inputGain", "outputGain", "korvaDrive", "korvaLevel", "korvaTone", "korvaBite",
                            "korvaMode", "limiterButton", "filterButton", "hpfHz", "lpfHz", "wetPolarity",
                            "msDelayForPhase", "globalMix", "channelMode" };
    for (int i = 0; i < KorvaAudioProcessor::numTrackedParameters; ++i)
    {
        EXPECT_EQ (processor.getTrackedParameterIds()[(size_t) i], tracked[i]);
        EXPECT_EQ (processor.getSlots().getTrackedParameter ((size_t) i), processor.getParameterTree().getParameter (tracked[i]));
    }

    // Each parameter's raw value reaches the block at its position in the table: every
    // raw value gets a value of its own, and each must come back where its row is.
    ASSERT_EQ (korva::params::table.size(), processor.getParameters().size());
    float marker = 1000.0f;
    for (const auto& row : korva::params::table)
        processor.getParameterTree().getRawParameterValue (row.id)->store (marker += 1.0f);

    const auto block = processor.readBlockParameters();
    marker = 1000.0f;
    for (const auto& row : korva::params::table)
        EXPECT_EQ (block.plain[korva::params::indexOf (row.param)], marker += 1.0f) << row.id;

    EXPECT_NE (processor.getPresetManager(), nullptr);
}

TEST (KorvaProcessor, ReleaseResourcesDropsAWaitingChangeMessage)
{
    KorvaAudioProcessor processor;
    processor.prepareToPlay (44100.0, 256);
    pumpMessagesFor (60);

    ChangeCounter counter;
    processor.addChangeListener (&counter);

    processor.notifyStateChanged();
    processor.releaseResources();
    korva::test::pumpTimerTicks (4); // four periods of its 16 ms poller

    EXPECT_EQ (counter.count, 0);
    EXPECT_EQ (processor.getPreparedBlockSize(), 0);
    processor.removeChangeListener (&counter);
}

TEST (KorvaProcessor, BlocksAreSilentUntilPrepared)
{
    KorvaAudioProcessor processor;
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;

    auto fillAndProcess = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 128; ++i)
                buffer.setSample (ch, i, 0.5f);
        processor.processBlock (buffer, midi);
        return buffer.getMagnitude (0, 128);
    };

    EXPECT_EQ (fillAndProcess(), 0.0f);
    processor.prepareToPlay (48000.0, 128);
    processor.releaseResources();
    EXPECT_EQ (fillAndProcess(), 0.0f);
}

TEST (KorvaProcessor, DestroyingWithARaisedFlagRunsNoCallbackLater)
{
    ChangeCounter counter;
    {
        KorvaAudioProcessor processor;
        processor.addChangeListener (&counter);

        // Control: the same raised flag does reach the listener while the processor lives.
        processor.notifyStateChanged();
        ASSERT_TRUE (pumpMessagesUntil ([&]
                                        { return counter.count == 1; }));

        // Raise it again and keep the message thread busy past the poller's period, so
        // its tick is already posted when the processor goes, with the listener still
        // attached. Sleeping is the point of the case, not a wait for a result.
        processor.notifyStateChanged();
        juce::Thread::sleep (60);
    }
    korva::test::pumpTimerTicks (3); // three periods of its 16 ms poller, after what was posted
    EXPECT_EQ (counter.count, 1);
}

TEST (KorvaProcessor, RestartedInsideAnotherTimersCallbackItTicksInThatTimersWakeUps)
{
    korva::test::TickStampingProcessor processor;

    // A 16 ms timer of someone else's, started out of step with the processor's; its
    // first callback restarts the processor's timers.
    struct Pacer : juce::Timer
    {
        std::function<void()> onFirst;
        std::vector<double> stamps;
        void timerCallback() override
        {
            stamps.push_back (korva::test::nowMs());
            if (stamps.size() == 1)
                onFirst();
        }
    } pacer;

    double restartedAt = 0.0;
    pacer.onFirst = [&]
    {
        restartedAt = korva::test::nowMs();
        processor.restartTimers();
    };

    juce::Thread::sleep (7);
    pacer.startTimer (16);
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return pacer.stamps.size() >= 12; },
                                    5000, 1));
    pacer.stopTimer();

    std::vector<double> ticksAfter;
    for (auto tick : processor.ticks)
        if (tick > restartedAt)
            ticksAfter.push_back (tick);

    // Out of step, none would share one. On a loaded machine the thread can be preempted
    // between two callbacks of one wake-up, so a few ticks may land outside the margin.
    ASSERT_GE (ticksAfter.size(), 8u);
    EXPECT_GE (4 * korva::test::countSharedWakeUps (ticksAfter, pacer.stamps), 3 * (int) ticksAfter.size());
    EXPECT_EQ (processor.getProcessorTimer().getTimerInterval(), 16);
}
