// Host state calls on their own thread against slot operations on the message thread,
// with the audio thread running: every saved state must hold slot A's snapshot in
// "STATE_A" and slot B's in "STATE_B", never swapped or duplicated.

#include "StateTestSupport.h"

#include <thread>

using namespace korva::statetest;

namespace
{

const ParamValues slotAValues { { "korvaDrive", 2.0f }, { "korvaTone", 3.0f }, { "korvaLevel", -3.0f } };
const ParamValues slotBValues { { "korvaDrive", 8.0f }, { "korvaTone", 7.0f }, { "korvaLevel", 6.0f } };

bool holds (const juce::XmlElement& snapshot, const ParamValues& values)
{
    for (const auto& [id, plain] : values)
        if (std::abs (paramValueIn (snapshot, id) - (double) plain) > 1.0e-4)
            return false;
    return true;
}

/** 'A' or 'B' for the known snapshot a slot of a saved state holds, '?' otherwise. */
char classify (const juce::XmlElement& state, const char* childTag)
{
    const auto snapshot = slotSnapshotOf (state, childTag);
    if (snapshot == nullptr)
        return '?';
    if (holds (*snapshot, slotAValues))
        return 'A';
    if (holds (*snapshot, slotBValues))
        return 'B';
    return '?';
}

/** What a copy of the slot carries besides its snapshot. */
korva::state::SlotMetadata metadataOf (KorvaAudioProcessor& processor, korva::state::SlotId slot)
{
    const auto baseline = processor.getSlotBaseline (slot);
    return { processor.getSlotPresetName (slot), processor.isSlotEdited (slot), processor.slotHasBaseline (slot), { baseline.begin(), baseline.end() } };
}

} // namespace

TEST (SlotConcurrency, StateCallsAndSlotOperationsNeverMixUpTheSlots)
{
    constexpr int slotOperations = 3000;

    KorvaAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    restoreState (processor, toBinary (stateDocument (snapshotOf (slotAValues), snapshotOf (slotBValues))));
    ASSERT_TRUE (settle (processor));

    std::atomic<bool> stop { false };
    std::atomic<int> saves { 0 }, badSaves { 0 }, audioBlocks { 0 };
    juce::String firstBad;
    std::mutex firstBadLock;

    std::thread host ([&]
                      {
        while (! stop.load())
        {
            const auto saved = saveState (processor);
            const auto xml = fromBinary (saved);
            const auto a = xml != nullptr ? classify (*xml, "STATE_A") : '?';
            const auto b = xml != nullptr ? classify (*xml, "STATE_B") : '?';

            if (a != 'A' || b != 'B')
            {
                if (badSaves.fetch_add (1) == 0)
                {
                    const std::lock_guard<std::mutex> lock (firstBadLock);
                    firstBad << "STATE_A holds " << a << ", STATE_B holds " << b;
                }
            }

            restoreState (processor, saved);
            saves.fetch_add (1);
        } });

    std::thread audio ([&]
                       {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        while (! stop.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, 0.1f * std::sin (0.01f * (float) i));

            processor.processBlock (buffer, midi);
            audioBlocks.fetch_add (1);
        } });

    juce::MemoryBlock blob;

    for (int i = 0; i < slotOperations; ++i)
    {
        if (i % 2 == 0)
            processor.switchToSlotB();
        else
            processor.switchToSlotA();

        // Copies that keep every slot's content: a slot onto itself, and each slot's
        // own state pasted back into it.
        const auto slot = (i / 2) % 2 == 0 ? korva::state::SlotId::A : korva::state::SlotId::B;
        EXPECT_TRUE (processor.copySlot (slot, slot));

        if (processor.getSlotBlob (slot, blob))
        {
            EXPECT_TRUE (processor.pasteIntoSlot (slot, blob, metadataOf (processor, slot)));
        }

        if (i % 50 == 0)
            korva::test::pumpMessagesFor (1);
    }

    // Let the host thread finish a few more rounds against the settled slots.
    const auto savesSoFar = saves.load();
    korva::test::pumpMessagesUntil ([&]
                                    { return saves.load() > savesSoFar + 3; },
                                    5000);

    stop.store (true);
    host.join();
    audio.join();

    EXPECT_EQ (badSaves.load(), 0) << firstBad;
    EXPECT_GT (saves.load(), 10);
    EXPECT_GT (audioBlocks.load(), 0);

    // Both load counters are back to zero: no overlapping load ended another's.
    EXPECT_EQ (processor.getSlots().getLoadingCounter().load(), 0);
    EXPECT_EQ (processor.getSlots().getDirtyTrackingMuteCounter().load(), 0);
}
