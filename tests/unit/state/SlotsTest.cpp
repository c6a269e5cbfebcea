// The A/B slots: switching, copying, stored snapshots, baselines and the edited flags
// at display precision.

#include "StateTestSupport.h"
#include "state/PresetManager.h"
#include "support/HostSaveDuringArrival.h"
#include "support/ParameterTreeHost.h"

#include <thread>

using korva::state::SlotId;

using namespace korva::statetest;
namespace state = korva::state;

namespace
{

// Reads what the slot has stored, not the live parameters. For the active slot the two can differ,
// because a knob may have moved since the last store; getSlotBlob is the call that reads the live
// state there.
juce::MemoryBlock storedBlob (KorvaAudioProcessor& p, SlotId slot)
{
    return p.getSlots().getStoredSnapshot (slot);
}

// Takes a plain value such as 120 Hz and gives its 0 to 1 position. The id must name an existing
// parameter, as the pointer is used without a check.
float normalisedOf (KorvaAudioProcessor& p, const juce::String& id, float plain)
{
    return p.getParameterTree().getParameter (id)->convertTo0to1 (plain);
}

using SlotFixture = ProcessorFixture;

} // namespace

TEST (DisplayPrecision, QuantiseForDisplay)
{
    // Halves go to the even neighbour in the whole-number rows: 120.5 gives 120 but 121.5 gives
    // 122, and 98.5 gives 98 but 99.5 gives 100. The cut filters use -1 for off. For hpfHz 9.4 is
    // already off while 9.5 still shows 10. For lpfHz 20000.5 is off, although rounding to even
    // alone would give 20000.
    const struct
    {
        const char* id;
        double x;
        double expected;
    } cases[] {
        { "korvaDrive", 5.004, 5.0 },
        { "korvaDrive", 5.006, 5.01 },
        { "inputGain", -3.456, -3.46 },
        { "hpfHz", 9.4, -1.0 },
        { "hpfHz", 9.5, 10.0 },
        { "hpfHz", 120.5, 120.0 },
        { "hpfHz", 121.5, 122.0 },
        { "lpfHz", 20000.4, 20000.0 },
        { "lpfHz", 20000.5, -1.0 },
        { "lpfHz", 20001.0, -1.0 },
        { "globalMix", 99.5, 100.0 },
        { "globalMix", 98.5, 98.0 },
        { "korvaMode", 0.6, 1.0 },
        { "limiterButton", 1.4, 1.0 },
        { "channelMode", 0.5, 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (state::quantiseForDisplay (c.id, c.x), c.expected) << c.id << " " << c.x;
}

// parameterValuesEquivalent takes normalised values, so the first table feeds it raw positions,
// and the second starts from plain values and converts them.
TEST_F (SlotFixture, EquivalenceComparesWhatTheEditorShows)
{
    // The filter rows differ by 0.01 or more and still count as equal when both ends read as off,
    // so distance alone cannot decide. The korvaFuzz rows bracket a small tolerance: about 5e-7
    // apart is equal, 1e-5 apart is not.
    const struct
    {
        const char* id;
        float a;
        float b;
        bool equal;
    } normalisedCases[] {
        { "hpfHz", 0.0f, 0.019f, true },  // both off
        { "lpfHz", 0.99f, 1.0f, true },   // both off
        { "lpfHz", 0.98f, 0.99f, false }, // 20000 Hz against off
        { "korvaFuzz", 0.5f, 0.5000005f, true },
        { "korvaFuzz", 0.5f, 0.50001f, false },
        // 1.0000000062e-6 apart: the float difference would round down onto 0.000001f.
        { "korvaFuzz", std::nextafter (0.000001f, 1.0f), 1.05e-13f, false },
    };

    for (const auto& c : normalisedCases)
        EXPECT_EQ (state::parameterValuesEquivalent (proc().getParameterTree(), c.id, c.a, c.b), c.equal) << c.id;

    // Here the shown figure decides: a mix of 50.2 and one of 49.9 both show 50 and are equal,
    // while 50.2 against 51.0 shows 50 and 51 and is not.
    const struct
    {
        const char* id;
        float a;
        float b;
        bool equal;
    } plainCases[] {
        { "korvaDrive", 5.0f, 5.004f, true },
        { "korvaDrive", 5.0f, 5.01f, false },
        { "hpfHz", 120.0f, 121.0f, false },
        { "lpfHz", 5000.0f, 5000.0f, true },
        { "globalMix", 50.2f, 49.9f, true },
        { "globalMix", 50.2f, 51.0f, false },
    };

    for (const auto& c : plainCases)
        EXPECT_EQ (state::parameterValuesEquivalent (proc().getParameterTree(), c.id, normalisedOf (proc(), c.id, c.a),
                                                     normalisedOf (proc(), c.id, c.b)),
                   c.equal)
            << c.id << " " << c.a << " / " << c.b;
}

// The edited flag is reached in two ways, at once when a parameter changes and again in the later
// recompute. Both have to agree at every step, or the flag would flicker in the editor.
TEST_F (SlotFixture, EditedFlagFollowsDisplayPrecision)
{
    setPlain (proc(), "korvaDrive", 5.0f);
    // The baseline is what later values are compared with, so Drive must be at 5 before it is
    // captured.
    proc().captureSlotBaseline (SlotId::A);

    // Drive moves in 0.01 steps; the continuous input gain also lands between them.
    const struct
    {
        const char* id;
        float value;
        bool edited;
        // One bit per tracked parameter, at its index in tracked order: the input gain is bit 0
        // and Drive bit 2, so an edited Drive alone gives 4.
        int mask;
    } steps[] {
        { "korvaDrive", 5.004f, false, 0 },
        { "korvaDrive", 5.01f, true, 1 << 2 },
        { "korvaDrive", 5.0f, false, 0 },
        { "inputGain", 0.004f, false, 0 },
        { "inputGain", 0.006f, true, 1 << 0 },
        { "inputGain", -0.004f, false, 0 },
    };

    // The steps build on each other. Drive is back at 5.0 before the gain rows start, otherwise
    // bit 2 would still be set in their masks.
    for (const auto& step : steps)
    {
        setPlain (proc(), step.id, step.value);
        // Checked before settle, so this sees what the parameter change itself did to the flag,
        // with no help from the recompute.
        EXPECT_EQ (proc().isSlotEdited (SlotId::A), step.edited) << "immediately, " << step.id << " " << step.value;
        ASSERT_TRUE (settle (proc()));
        EXPECT_EQ (proc().isSlotEdited (SlotId::A), step.edited) << "after the recompute, " << step.id << " " << step.value;
        EXPECT_EQ (proc().getSlots().getEditedMask (korva::state::SlotId::A), step.mask) << step.id << " " << step.value;
    }
}

// A filter can rest at many knob positions that all mean off. Moving between them changes the
// normalised value but nothing the user sees, so it must not count as an edit.
TEST_F (SlotFixture, CutFiltersAreUneditedAnywhereInTheirOffRange)
{
    auto* hpf = proc().getParameterTree().getParameter ("hpfHz");
    auto* lpf = proc().getParameterTree().getParameter ("lpfHz");
    hpf->setValueNotifyingHost (0.0f);
    lpf->setValueNotifyingHost (1.0f);
    proc().captureSlotBaseline (SlotId::A);

    // 0.015 and 0.985 are both away from the captured ends 0 and 1, yet still inside the off
    // ranges.
    hpf->setValueNotifyingHost (0.015f);
    lpf->setValueNotifyingHost (0.985f);
    ASSERT_TRUE (settle (proc()));
    EXPECT_FALSE (proc().isSlotEdited (SlotId::A));

    setPlain (proc(), "hpfHz", 120.0f);
    // A new baseline is needed at 120 Hz, since the old one was taken with the filter off. The
    // single hertz that follows then shows that folding the off range together does not hide a
    // real change.
    proc().captureSlotBaseline (SlotId::A);
    setPlain (proc(), "hpfHz", 121.0f);
    ASSERT_TRUE (settle (proc()));
    EXPECT_TRUE (proc().isSlotEdited (SlotId::A));
}

TEST_F (SlotFixture, UntrackedChangesAndLoadsNeverMarkEdited)
{
    proc().captureSlotBaseline (SlotId::A);
    // Any recompute left over from the capture is run first, so the requests checked below come
    // from this test's own changes.
    ASSERT_TRUE (settle (proc()));

    // Called directly, the way a parameter listener is. The bypass is not tracked, so the flag
    // stays down, but a recompute is still requested and counts as pending message-thread work
    // until settle runs it.
    proc().parameterChanged ("bypassOn", 1.0f);
    EXPECT_FALSE (proc().isSlotEdited (SlotId::A));
    EXPECT_TRUE (proc().getSlots().isRecomputeRequested());
    EXPECT_TRUE (proc().isMessageThreadWorkPending());
    ASSERT_TRUE (settle (proc()));

    // While a state is being replaced the change is only deferred; the recompute that
    // follows sees the real values.
    proc().getSlots().getLoadingCounter().fetch_add (1);
    setPlain (proc(), "korvaTone", 9.0f);
    EXPECT_FALSE (proc().isSlotEdited (SlotId::A));
    // Each add needs its matching subtract. While the counter is raised, a change leaves the
    // edited flag as it was, so a missed subtract would keep later edits from showing at once.
    proc().getSlots().getLoadingCounter().fetch_sub (1);
    ASSERT_TRUE (settle (proc()));
    EXPECT_TRUE (proc().isSlotEdited (SlotId::A));
}

TEST_F (SlotFixture, RecomputeWaitsForASlotOperationOnAnotherThread)
{
    proc().captureSlotBaseline (SlotId::A);
    ASSERT_TRUE (settle (proc()));

    // A change made during a load only asks for the recompute.
    proc().getSlots().getLoadingCounter().fetch_add (1);
    setPlain (proc(), "korvaTone", 9.0f);
    proc().getSlots().getLoadingCounter().fetch_sub (1);
    // The flag must still be down here. Only then does its turning true at the end show that the
    // postponed recompute did the work.
    ASSERT_FALSE (proc().isSlotEdited (SlotId::A));

    // Another thread is half-way through a restore or slot operation.
    std::atomic<bool> held { false }, release { false };
    // The lock has to be held by a different thread: a JUCE critical section can be entered again
    // by the thread that owns it, so holding it here would not keep the recompute out.
    std::thread other ([&]
                       {
        const juce::ScopedLock lock (proc().getSlots().getOperationLock());
        held = true;
        while (! release.load())
            std::this_thread::yield(); });

    // Waits until the other thread really owns the lock; without this the recompute below could
    // run first and find the lock free.
    while (! held.load())
        std::this_thread::yield();

    // This call has to return without the lock. The other thread lets go only after release is set
    // further down, so a recompute that blocked here would hang the test.
    proc().handleAsyncUpdate();
    EXPECT_FALSE (proc().isSlotEdited (SlotId::A)) << "recomputed in the middle of another slot operation";
    // Backing off is not enough: the request must stay set, or the edit made during the load would
    // never reach the flag.
    EXPECT_TRUE (proc().getSlots().isRecomputeRequested()) << "the request was dropped";

    // The lock is released and the thread joined before settle, so the retried recompute can get
    // in.
    release = true;
    other.join();
    ASSERT_TRUE (settle (proc()));
    EXPECT_TRUE (proc().isSlotEdited (SlotId::A));
}

// The guard is a deadline in milliseconds on a 32-bit counter that wraps, with 0 reserved for no
// deadline. It is active while the deadline lies ahead of now and ends at the deadline itself:
// 1000 at 1000 is inactive.
TEST (CaptureGuard, ZeroMeansNoCaptureAtAnyUptime)
{
    // At this uptime 0 minus now, read as a signed number, is 2147483632 and looks like a deadline
    // far ahead. Zero therefore needs its own check. The wrap row is the opposite case: 100 at
    // 0xfffffff0 is really 116 ms ahead and must be active.
    const juce::uint32 late = 0x80000010u; // past 2^31 ms, about 24.9 days of uptime

    const struct
    {
        juce::uint32 guard;
        juce::uint32 now;
        bool active;
    } cases[] {
        { 0, 1000, false }, { 0, late, false }, { 1200, 1000, true }, { 1000, 1000, false }, { 900, 1000, false }, { late + 200, late, true }, { 100, 0xfffffff0u, true }, // across the wrap
    };

    for (const auto& c : cases)
        EXPECT_EQ (state::isCaptureGuardActive (c.guard, c.now), c.active) << c.guard << " at " << c.now;
}

TEST_F (SlotFixture, SwitchingToTheActiveSlotDoesNothing)
{
    proc().prepareToPlay (48000.0, 256);
    // Settled before the counter is attached, so messages left from preparing are not counted
    // against the switch.
    ASSERT_TRUE (settle (proc()));
    ChangeCounter changes (proc());
    const auto blobB = storedBlob (proc(), SlotId::B);

    proc().switchToSlotA();
    // Gives a message sent by mistake the time to arrive; counting straight after the switch could
    // miss it.
    ASSERT_TRUE (settle (proc()));
    EXPECT_EQ (changes.count, 0);
    EXPECT_TRUE (proc().isSlotAActive());
    EXPECT_EQ (storedBlob (proc(), SlotId::B), blobB);
}

// The bypass belongs to the plugin and not to a slot, so it must pass through a switch unchanged
// in both directions while Drive changes with the slot.
TEST_F (SlotFixture, SwitchingKeepsEachSlotsValuesAndTheBypass)
{
    // Preparing comes before Drive is moved, so B is seeded with the default 5 and not with the 2
    // that A gets next.
    proc().prepareToPlay (48000.0, 256);
    setPlain (proc(), "korvaDrive", 2.0f);
    setPlain (proc(), "bypassOn", 1.0f);

    proc().switchToSlotB();
    EXPECT_FALSE (proc().isSlotAActive());
    EXPECT_FLOAT_EQ (plainOf (proc(), "korvaDrive"), 5.0f); // B was seeded at prepare time
    EXPECT_FLOAT_EQ (plainOf (proc(), "bypassOn"), 1.0f);

    setPlain (proc(), "korvaDrive", 8.0f);
    setPlain (proc(), "bypassOn", 0.0f);
    // Leaving B stores its live values. That is where the 8 read from B's snapshot below comes
    // from.
    proc().switchToSlotA();
    EXPECT_FLOAT_EQ (plainOf (proc(), "korvaDrive"), 2.0f);
    EXPECT_FLOAT_EQ (plainOf (proc(), "bypassOn"), 0.0f);

    const auto xmlB = fromBinary (storedBlob (proc(), SlotId::B));
    ASSERT_NE (xmlB, nullptr);
    EXPECT_DOUBLE_EQ (paramValueIn (*xmlB, "korvaDrive"), 8.0);
}

TEST_F (SlotFixture, PreparedInstanceStartsWithEqualSlots)
{
    // Set away from its default before preparing, so B can show 3 after the switch only if both
    // slots were filled from the live state and not from defaults.
    setPlain (proc(), "korvaLevel", 3.0f);
    proc().prepareToPlay (48000.0, 256);
    EXPECT_TRUE (proc().getSlots().isInitialised());
    EXPECT_FALSE (storedBlob (proc(), SlotId::A).isEmpty());
    EXPECT_EQ (storedBlob (proc(), SlotId::A), storedBlob (proc(), SlotId::B));

    proc().switchToSlotB();
    EXPECT_FALSE (proc().isSlotAActive());
    EXPECT_FLOAT_EQ (plainOf (proc(), "korvaLevel"), 3.0f);
    EXPECT_TRUE (proc().slotHasBaseline (SlotId::B));
    EXPECT_FALSE (proc().isSlotEdited (SlotId::B));
}

// With nothing stored yet, the switch itself has to fill the slots first: B then starts from the
// live -4 and gets a baseline, as it would after a prepare.
TEST_F (SlotFixture, SwitchBeforeTheFirstPrepareReallySwitches)
{
    ASSERT_FALSE (proc().getSlots().isInitialised());
    setPlain (proc(), "korvaLevel", -4.0f);

    proc().switchToSlotB();
    EXPECT_FALSE (proc().isSlotAActive());
    EXPECT_FLOAT_EQ (plainOf (proc(), "korvaLevel"), -4.0f);
    EXPECT_TRUE (proc().slotHasBaseline (SlotId::B));

    // B's own value, different from A's -4. If the first prepare seeded the slots again from the
    // live state, B would come out as -4 instead of 6.
    setPlain (proc(), "korvaLevel", 6.0f);
    proc().switchToSlotA();
    EXPECT_TRUE (proc().isSlotAActive());
    EXPECT_FLOAT_EQ (plainOf (proc(), "korvaLevel"), -4.0f);

    // The first prepare then leaves the slots it finds filled alone.
    proc().prepareToPlay (48000.0, 256);
    const auto xmlB = fromBinary (storedBlob (proc(), SlotId::B));
    ASSERT_NE (xmlB, nullptr);
    EXPECT_DOUBLE_EQ (paramValueIn (*xmlB, "korvaLevel"), 6.0);
}

TEST_F (SlotFixture, CopySlot)
{
    proc().prepareToPlay (48000.0, 256);
    setPlain (proc(), "korvaDrive", 3.0f);
    proc().setSlotPresetName (SlotId::A, "User/Source");
    proc().captureSlotBaseline (SlotId::A);
    // Moved after the capture, so A is edited and the copy has an edited flag to carry along with
    // the name, baseline and sound.
    setPlain (proc(), "korvaTone", 1.0f); // edited after its baseline
    ASSERT_TRUE (settle (proc()));

    const auto liveBefore = saveState (proc());
    const auto storedBBefore = storedBlob (proc(), SlotId::B);

    // Copying a slot onto itself reports success but leaves the stored snapshot as it was.
    EXPECT_TRUE (proc().copySlot (SlotId::A, SlotId::A));
    EXPECT_TRUE (proc().copySlot (SlotId::B, SlotId::B));
    EXPECT_EQ (storedBlob (proc(), SlotId::B), storedBBefore);

    ASSERT_TRUE (proc().copySlot (SlotId::A, SlotId::B));
    EXPECT_EQ (proc().getSlotPresetName (SlotId::B), "User/Source");
    EXPECT_TRUE (proc().isSlotEdited (SlotId::B));
    EXPECT_TRUE (proc().slotHasBaseline (SlotId::B));
    for (size_t i = 0; i < 15; ++i)
        EXPECT_EQ (proc().getSlotBaseline (SlotId::B)[(size_t) i], proc().getSlotBaseline (SlotId::A)[(size_t) i]) << i;

    const auto xmlB = fromBinary (storedBlob (proc(), SlotId::B));
    ASSERT_NE (xmlB, nullptr);
    // Both values were set on the live parameters after preparing filled the slots, so the copy
    // must pick up A's changes since then.
    EXPECT_DOUBLE_EQ (paramValueIn (*xmlB, "korvaDrive"), 3.0);
    EXPECT_DOUBLE_EQ (paramValueIn (*xmlB, "korvaTone"), 1.0);
    EXPECT_TRUE (proc().isSlotAActive());
    EXPECT_FLOAT_EQ (plainOf (proc(), "korvaTone"), 1.0f);

    // Copying onto the active slot applies the copy to the live parameters.
    setPlain (proc(), "korvaTone", 6.0f);
    juce::MemoryBlock fromB;
    ASSERT_TRUE (proc().getSlotBlob (SlotId::B, fromB));
    // Tone was moved to 6 just before, so reading 1 afterwards shows that the copy reached the
    // live parameters and not just A's stored snapshot.
    ASSERT_TRUE (proc().copySlot (SlotId::B, SlotId::A));
    EXPECT_FLOAT_EQ (plainOf (proc(), "korvaTone"), 1.0f);

    // A slot that was never filled cannot be copied from.
    KorvaAudioProcessor fresh;
    EXPECT_FALSE (fresh.copySlot (SlotId::B, SlotId::A));
    (void) liveBefore;
}

TEST_F (SlotFixture, PasteRefusesWhatIsNotASnapshot)
{
    proc().prepareToPlay (48000.0, 256);
    const auto before = storedBlob (proc(), SlotId::B);
    // The name, edited flag and baseline all differ from what B has, so a refused paste that still
    // took part of the metadata would show up below.
    const state::SlotMetadata pasted { "User/Pasted", true, true, std::vector<float> (15, 0.25f) };

    auto oversized = snapshotOf ({ { "korvaDrive", 1.0f } });
    // Grown from a valid snapshot to one byte over the limit, with the added bytes zeroed, so its
    // size is what sets it apart.
    oversized.setSize (KorvaAudioProcessor::maxSlotBlobBytes + 1, true);

    const struct
    {
        const char* name;
        juce::MemoryBlock blob;
    } cases[] {
        { "1 MiB + 1", oversized },
        { "empty", juce::MemoryBlock() },
        { "host state", saveState (proc()) },
        { "lower-case root", frameText ("<korvaparamsv1/>") },
    };

    // A refusal is all or nothing: after each bad blob the slot must have its old sound, its old
    // name and a clear edited flag.
    for (const auto& c : cases)
    {
        EXPECT_FALSE (proc().pasteIntoSlot (SlotId::B, c.blob, pasted)) << c.name;
        EXPECT_EQ (storedBlob (proc(), SlotId::B), before) << c.name;
        EXPECT_EQ (proc().getSlotPresetName (SlotId::B), "Factory/Default") << c.name;
        EXPECT_FALSE (proc().isSlotEdited (SlotId::B)) << c.name;
    }

    // A good one is stored stripped, and applied when it is for the active slot.
    const auto withBypass = frameText (R"(<KORVAParamsV1 presetName="x"><PARAM id="korvaDrive" value="9"/><PARAM id="bypassOn" value="1"/></KORVAParamsV1>)");
    ASSERT_TRUE (proc().pasteIntoSlot (SlotId::B, withBypass, pasted));
    const auto stored = fromBinary (storedBlob (proc(), SlotId::B));
    ASSERT_NE (stored, nullptr);
    EXPECT_FALSE (stored->hasAttribute ("presetName"));
    // A missing parameter is reported as NaN by paramValueIn, so this says that the bypass entry
    // was removed before storing, not that it was set to 0.
    EXPECT_TRUE (std::isnan (paramValueIn (*stored, "bypassOn")));
    // B is not active, so its new Drive of 9 must stay in the snapshot and leave the live 5 alone.
    EXPECT_FLOAT_EQ (plainOf (proc(), "korvaDrive"), 5.0f);

    ASSERT_TRUE (proc().pasteIntoSlot (SlotId::A, withBypass, pasted));
    EXPECT_FLOAT_EQ (plainOf (proc(), "korvaDrive"), 9.0f);
    // The pasted text asks for the bypass on; the live bypass keeps its own value even though the
    // paste goes to the active slot.
    EXPECT_FLOAT_EQ (plainOf (proc(), "bypassOn"), 0.0f);
}

TEST_F (SlotFixture, GetSlotBlobReadsTheLiveStateForTheActiveSlot)
{
    KorvaAudioProcessor fresh;
    juce::MemoryBlock out;
    EXPECT_FALSE (fresh.getSlotBlob (SlotId::B, out)); // never filled

    setPlain (proc(), "korvaBite", 1.5f);
    // Works before any prepare: the active slot can be read from the live parameters, while an
    // inactive slot needs a stored snapshot and otherwise fails, as on the fresh processor above.
    ASSERT_TRUE (proc().getSlotBlob (SlotId::A, out));
    const auto xml = fromBinary (out);
    ASSERT_NE (xml, nullptr);
    EXPECT_DOUBLE_EQ (paramValueIn (*xml, "korvaBite"), 1.5);
}

TEST_F (SlotFixture, PastedMetadataAndPresetLoad)
{
    juce::MemoryBlock live;
    ASSERT_TRUE (proc().getSlotBlob (SlotId::A, live));

    // The baseline is brought into shape on the way in: 2 and -1 are clamped to 1 and 0, 0.5 is
    // kept, and a list that is too short is filled up with zeros, as index 14 shows.
    ASSERT_TRUE (proc().pasteIntoSlot (SlotId::B, live, { "  User/Meta  ", true, true, { 2.0f, -1.0f, 0.5f } }));
    EXPECT_EQ (proc().getSlotPresetName (SlotId::B), "  User/Meta  ") << "an id keeps its blanks: they name the file";
    EXPECT_TRUE (proc().isSlotEdited (SlotId::B));
    EXPECT_FLOAT_EQ (proc().getSlotBaseline (SlotId::B)[(size_t) 0], 1.0f);
    EXPECT_FLOAT_EQ (proc().getSlotBaseline (SlotId::B)[(size_t) 1], 0.0f);
    EXPECT_FLOAT_EQ (proc().getSlotBaseline (SlotId::B)[(size_t) 2], 0.5f);
    EXPECT_FLOAT_EQ (proc().getSlotBaseline (SlotId::B)[(size_t) 14], 0.0f);

    // An empty name falls back to the factory id. The metadata also claims edited without a
    // baseline, and that claim is dropped since there is nothing to compare with.
    ASSERT_TRUE (proc().pasteIntoSlot (SlotId::B, live, { "", true, false, {} }));
    EXPECT_EQ (proc().getSlotPresetName (SlotId::B), "Factory/Default");
    EXPECT_FALSE (proc().isSlotEdited (SlotId::B)); // no baseline, never edited

    // A loaded preset names the active slot and takes its baseline.
    setPlain (proc(), "korvaDrive", 7.0f);
    ASSERT_TRUE (proc().loadPreset (proc().getParameterTree().copyState(), "User/Loaded"));
    EXPECT_EQ (proc().getSlotPresetName (SlotId::A), "User/Loaded");
    EXPECT_EQ (proc().getSlotPresetName (SlotId::B), "Factory/Default");
    EXPECT_TRUE (proc().slotHasBaseline (SlotId::A));
    EXPECT_FALSE (proc().isSlotEdited (SlotId::A));
    // Index 2 is Drive in tracked order. The baseline holds normalised values, so the plain 7 is
    // converted before comparing.
    EXPECT_FLOAT_EQ (proc().getSlotBaseline (SlotId::A)[(size_t) 2], normalisedOf (proc(), "korvaDrive", 7.0f));
    // Zero means no baseline capture is waiting for a deadline: the load has already taken the
    // baseline itself.
    EXPECT_EQ (proc().getSlots().getCaptureGuardDeadline(), 0u);
}

// Two quick edits must end up as one message. The count is read three times: 0 right after the
// edits, above 0 once messages are pumped, and still 1 after settling, so no second message was
// trailing behind.
TEST_F (SlotFixture, EditsSendOneChangeMessagePerTick)
{
    proc().captureSlotBaseline (SlotId::A);
    ASSERT_TRUE (settle (proc()));

    ChangeCounter changes (proc());
    setPlain (proc(), "korvaLevel", 2.0f);
    setPlain (proc(), "korvaLevel", 3.0f);
    EXPECT_EQ (changes.count, 0); // only the poller's tick sends it
    EXPECT_TRUE (korva::test::pumpMessagesUntil ([&]
                                                 { return changes.count > 0; }));
    ASSERT_TRUE (settle (proc()));
    EXPECT_EQ (changes.count, 1);
}

// The reset rewrites PARAM nodes, also inside nested groups. The NOTE keeps its 1 although its id
// names a parameter, and the korvaFuzz entry is expected to keep its 9.
TEST (SlotHelpers, ResetParamValuesToDefaults)
{
    KorvaAudioProcessor p;
    auto tree = juce::ValueTree::fromXml (*juce::parseXML (R"(<KORVAParamsV1>
        <PARAM id="korvaDrive" value="9"/><PARAM id="korvaFuzz" value="9"/><NOTE id="korvaTone" value="1"/>
        <GROUP><PARAM id="lpfHz" value="300"/></GROUP></KORVAParamsV1>)"));

    state::resetParamValuesToDefaults (tree, p.getParameterTree());

    EXPECT_DOUBLE_EQ ((double) tree.getChild (0).getProperty ("value"), 5.0);
    EXPECT_EQ (tree.getChild (1).getProperty ("value").toString(), "9");
    EXPECT_EQ (tree.getChild (2).getProperty ("value").toString(), "1");
    // The default of the low-pass cut lies one hertz above 20000, a value the display rounding
    // treats as off.
    EXPECT_DOUBLE_EQ ((double) tree.getChild (3).getChild (0).getProperty ("value"), 20001.0);
}

//==============================================================================
// Arrivals: a slot's sound comes with its id, edited flag and baseline (a preset, a
// paste, a reset, a copy from the other slot); one call takes the whole in, under one
// hold of the operation lock, and listeners hear of it once.

namespace
{
// The order matters more than the ids: an entry's position here is also its index in a baseline
// and its bit in the edited mask.
std::array<juce::String, state::numTrackedParameters> trackedIdsOfTable()
{
    std::array<juce::String, state::numTrackedParameters> ids;

    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = korva::params::rowOf (korva::params::trackedOrder[i]).id;

    return ids;
}

// An id that is not tracked gives the size of the table, one past the last valid index, so callers
// that use the result as an index must pass a tracked id.
size_t trackedIndexOf (const juce::String& id)
{
    const auto ids = trackedIdsOfTable();
    return (size_t) std::distance (ids.begin(), std::find (ids.begin(), ids.end(), id));
}

/** The slots over a bare parameter tree, counting how often they wake the message thread
    (nothing else wakes it here: no parameter listener is registered). */
struct BareSlots : korva::test::ParameterTreeHost
{
    // The parameter tree lives in the base class and is therefore built before the slots that
    // refer to it. The callback counts wake-ups instead of posting a message.
    BareSlots() : slots (parameters, trackedIdsOfTable(), [this]
                         { ++wakes; }) {}

    float plain (const char* id) { return korva::test::getPlainValue (parameters, id); }

    /** The parameters' normalised values in tracked order, as a baseline holds them. */
    std::array<float, state::numTrackedParameters> liveBaseline()
    {
        std::array<float, state::numTrackedParameters> values {};
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = slots.getTrackedParameter (i)->getValue();
        return values;
    }

    // The normalised defaults in tracked order, which is the baseline a slot should have after a
    // reset.
    std::array<float, state::numTrackedParameters> defaultBaseline()
    {
        std::array<float, state::numTrackedParameters> values {};
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = slots.getTrackedParameter (i)->getDefaultValue();
        return values;
    }

    // Declared before the slots because members are built in this order, so the counter is already
    // set up should the callback run while they are being built.
    int wakes = 0;
    state::Slots slots;
};

/** Records the state-replacement counters each time Drive changes. */
struct ReplacementProbe : juce::AudioProcessorValueTreeState::Listener
{
    ReplacementProbe (juce::AudioProcessorValueTreeState& p, state::Slots& s) : parameters (p), slots (s)
    {
        parameters.addParameterListener ("korvaDrive", this);
    }

    // Unregisters itself, so the probe must be destroyed before the parameter tree. In the arrival
    // test it is declared after the host and so goes first.
    ~ReplacementProbe() override { parameters.removeParameterListener ("korvaDrive", this); }

    void parameterChanged (const juce::String&, float) override
    {
        // Runs inside the arrival, at the moment Drive is written. The counters are back at zero
        // once the call returns, so a check made afterwards could not tell whether they had ever
        // been raised.
        changed = true;
        seenLoading = slots.isStateLoading();
        seenMuted = slots.isDirtyTrackingMuted();
    }

    juce::AudioProcessorValueTreeState& parameters;
    state::Slots& slots;
    bool changed = false, seenLoading = false, seenMuted = false;
};

/** The live state with Drive and the bypass set, as a preset file's reader hands it over. */
juce::ValueTree presetWith (juce::AudioProcessorValueTreeState& parameters, float drive, float bypass)
{
    auto tree = parameters.copyState();
    state::mergeParamNode (tree, "korvaDrive", drive);
    state::mergeParamNode (tree, "bypassOn", bypass);
    return tree;
}

// A tree that gives no XML yields an empty block, which a paste should refuse.
juce::MemoryBlock snapshotOfTree (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    if (auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

// The four ways a slot can receive a new sound together with its id, edited flag and baseline.
enum class Arrival
{
    preset,
    paste,
    reset,
    copyFromTheOther
};
} // namespace

TEST (SlotArrival, OneCallUnderOneHoldGivesTheSlotSoundIdAndBaselineKeepsTheBypassAndNotifiesOnce)
{
    struct Case
    {
        const char* what;
        Arrival arrival;
        state::SlotId active;
        state::SlotId into; // a preset always lands in the active slot
        float bypass;
        bool editedBefore;
    };

    // Each kind of arrival into a chosen slot is tried with that slot active and inactive. The
    // bypass and the earlier edited flag vary as well, because neither may influence the result.
    const Case cases[] {
        { "preset into A, bypass off", Arrival::preset, SlotId::A, SlotId::A, 0.0f, false },
        { "preset into A, bypass on, A edited", Arrival::preset, SlotId::A, SlotId::A, 1.0f, true },
        { "preset into B, bypass off, B edited", Arrival::preset, SlotId::B, SlotId::B, 0.0f, true },
        { "preset into B, bypass on", Arrival::preset, SlotId::B, SlotId::B, 1.0f, false },
        { "paste into the active A", Arrival::paste, SlotId::A, SlotId::A, 0.0f, false },
        { "paste into the active B, bypass on, B edited", Arrival::paste, SlotId::B, SlotId::B, 1.0f, true },
        { "paste into A while B is active, bypass on, A edited", Arrival::paste, SlotId::B, SlotId::A, 1.0f, true },
        { "reset of the active B, bypass on, B edited", Arrival::reset, SlotId::B, SlotId::B, 1.0f, true },
        { "reset of A while B is active, A edited", Arrival::reset, SlotId::B, SlotId::A, 0.0f, true },
        { "reset of B while A is active, bypass on", Arrival::reset, SlotId::A, SlotId::B, 1.0f, false },
        { "copy of A onto the active B, bypass on, B edited", Arrival::copyFromTheOther, SlotId::B, SlotId::B, 1.0f, true },
        { "copy of B onto A while B is active, A edited", Arrival::copyFromTheOther, SlotId::B, SlotId::A, 0.0f, true },
    };

    const auto driveIndex = trackedIndexOf ("korvaDrive");
    const std::vector<float> pastedBaseline (state::numTrackedParameters, 0.25f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new host for each case, so no slot state, counter or listener is carried over from the
        // one before.
        BareSlots host;
        auto& slots = host.slots;
        const auto other = state::otherSlot (c.into);

        // Both slots hold Drive 6, "User/Other" with its baseline; the receiving one then
        // moves to Drive 2 as "User/Before", left edited or with a baseline of its own.
        korva::test::setPlainValue (host.parameters, "korvaDrive", 6.0f);
        // Both slots are filled from the live Drive of 6. This has to come before the receiving
        // slot is moved to 2, or the other slot would not hold a different sound.
        slots.initialiseOnce();
        slots.captureBaseline (SlotId::A);
        slots.captureBaseline (SlotId::B);
        slots.setPresetId (other, "User/Other");
        // The receiving slot is made active first so that the change to Drive 2 lands in it alone;
        // the later switch to c.active stores it there when the slot is to be inactive.
        slots.switchTo (c.into);
        korva::test::setPlainValue (host.parameters, "korvaDrive", 2.0f);
        slots.setPresetId (c.into, "User/Before");

        if (c.editedBefore)
            slots.parameterChanged ("korvaDrive"); // as the processor's listener reports it
        else
            slots.captureBaseline (c.into);

        ASSERT_EQ (slots.isEdited (c.into), c.editedBefore);
        slots.switchTo (c.active);
        korva::test::setPlainValue (host.parameters, "bypassOn", c.bypass);

        const auto otherBaseline = slots.getBaseline (other);
        // The arriving bypass is the opposite of the live one (live 0 brings 1), so a bypass that
        // leaked through would always be noticed.
        const auto preset = presetWith (host.parameters, 8.0f, 1.0f - c.bypass);

        std::array<state::SlotRecord, 2> savedDuringArrival;
        korva::test::HostSaveDuringArrival hostSave (slots, [&]
                                                     { savedDuringArrival = slots.recordsForSave(); });
        ReplacementProbe probe (host.parameters, slots);
        // The set-up wakes listeners too. Clearing both the count and the pending flag leaves just
        // the arrival's own notification for the checks at the end.
        host.wakes = 0;
        slots.clearStateChanged();

        bool arrived = false;
        switch (c.arrival)
        {
            case Arrival::preset:
                arrived = slots.loadPreset (preset, "  User/Arrived ");
                break;
            case Arrival::paste:
                arrived = slots.paste (c.into, snapshotOfTree (preset), { " User/Arrived ", true, true, pastedBaseline });
                break;
            case Arrival::reset:
                arrived = slots.resetToDefaults (c.into);
                break;
            case Arrival::copyFromTheOther:
                arrived = slots.copy (other, c.into);
                break;
        }

        ASSERT_TRUE (arrived);
        // The save has to be finished before its records are read further down.
        ASSERT_TRUE (hostSave.finish()) << "no host save started inside the arrival";
        EXPECT_EQ (hostSave.arrivals(), 1);
        ASSERT_TRUE (hostSave.sawTheSaveStart());

        // What the slot holds now.
        const auto drive = [&] (float plain)
        { return host.parameters.getParameter ("korvaDrive")->convertTo0to1 (plain); };
        const float defaultDrive = host.parameters.getParameter ("korvaDrive")->getDefaultValue();

        // Preset and paste both bring Drive 8, so this start value is right for them; reset and
        // copy replace it below.
        float arrivedDrive = drive (8.0f);
        juce::String id; // as asked for, blanks and all: they name the file
        bool edited = false;
        std::array<float, state::numTrackedParameters> baseline {};

        switch (c.arrival)
        {
            case Arrival::preset:
                id = "  User/Arrived ";
                // A preset's baseline is the state that is live after loading it, which is why the
                // slot counts as unedited.
                baseline = host.liveBaseline();
                break;
            case Arrival::paste:
                id = " User/Arrived ";
                edited = true;
                std::copy (pastedBaseline.begin(), pastedBaseline.end(), baseline.begin());
                break;
            case Arrival::reset:
                arrivedDrive = defaultDrive;
                id = "Factory/Default";
                baseline = host.defaultBaseline();
                break;
            case Arrival::copyFromTheOther:
                arrivedDrive = drive (6.0f);
                id = "User/Other";
                baseline = otherBaseline;
                break;
        }

        EXPECT_EQ (slots.getActiveSlot(), c.active);
        EXPECT_EQ (slots.getPresetId (c.into), id);
        EXPECT_TRUE (slots.hasBaseline (c.into));
        EXPECT_EQ (slots.isEdited (c.into), edited);
        EXPECT_EQ (slots.getBaseline (c.into), baseline);
        EXPECT_EQ (slots.getCaptureGuardDeadline(), 0u);

        if (c.arrival == Arrival::preset)
        {
            EXPECT_EQ (slots.getEditedMask (c.into), 0);
            EXPECT_FLOAT_EQ (slots.getBaseline (c.into)[driveIndex], drive (8.0f));
        }

        // The sound: live when the slot is the active one, stored otherwise.
        const bool intoActive = c.into == c.active;
        // When the receiving slot is inactive, the live sound is that of the other slot, which
        // still has Drive 6.
        EXPECT_NEAR (host.parameters.getParameter ("korvaDrive")->getValue(), intoActive ? arrivedDrive : drive (6.0f), 1.0e-6f);
        EXPECT_FLOAT_EQ (host.plain ("bypassOn"), c.bypass) << "the bypass is not part of a slot";
        // Drive goes from 2 to another value whenever the active slot receives the arrival, so the
        // probe must fire then. It must stay silent for an inactive slot, where no live parameter
        // may move.
        EXPECT_EQ (probe.changed, intoActive);
        EXPECT_EQ (probe.seenLoading, intoActive);
        EXPECT_EQ (probe.seenMuted, intoActive);
        EXPECT_FALSE (slots.isStateLoading());
        EXPECT_FALSE (slots.isDirtyTrackingMuted());

        const auto savedNow = slots.recordsForSave();
        const auto snapshotNow = fromBinary (savedNow[(size_t) state::indexOf (c.into)].snapshot);
        ASSERT_NE (snapshotNow, nullptr);
        // The snapshot holds a plain value, so it is converted before comparing; the small
        // tolerance absorbs the rounding of going there and back.
        EXPECT_NEAR (host.parameters.getParameter ("korvaDrive")->convertTo0to1 ((float) paramValueIn (*snapshotNow, "korvaDrive")),
                     arrivedDrive, 1.0e-6f);

        // The other slot is left alone.
        EXPECT_EQ (slots.getPresetId (other), "User/Other");
        EXPECT_EQ (slots.getBaseline (other), otherBaseline);

        EXPECT_EQ (host.wakes, 1) << "listeners hear of an arrival once";
        EXPECT_TRUE (slots.isStateChangePending());

        // The host's save started half-way through waited for the whole arrival: it
        // stored the slot as a save now does, never the new sound under the old id.
        EXPECT_FALSE (hostSave.savedInTheMiddle()) << "a host save got in half-way through the arrival";
        // Both slots are compared, since a save writes both. A save that slipped in halfway could,
        // for example, pair Drive 8 with the id User/Before, and would then differ from the one
        // taken now.
        for (const auto slot : state::bothSlots)
        {
            const auto& during = savedDuringArrival[(size_t) state::indexOf (slot)];
            const auto& now = savedNow[(size_t) state::indexOf (slot)];
            EXPECT_EQ (during.presetId, now.presetId) << "slot " << state::indexOf (slot);
            EXPECT_EQ (during.edited, now.edited) << "slot " << state::indexOf (slot);
            EXPECT_EQ (during.baseline, now.baseline) << "slot " << state::indexOf (slot);
            EXPECT_EQ (during.snapshot, now.snapshot) << "slot " << state::indexOf (slot);
        }
    }
}

TEST (SlotArrival, APresetTreeThatIsNoParameterStateChangesNothing)
{
    BareSlots host;
    host.slots.captureBaseline (state::SlotId::A);
    host.slots.setPresetId (state::SlotId::A, "User/Kept");
    const auto before = host.parameters.copyState().toXmlString();
    host.wakes = 0;

    // An invalid tree, a tree of another type, and the right name in the wrong case: the type must
    // match exactly, including upper and lower case.
    for (const auto& tree : { juce::ValueTree(), juce::ValueTree ("KORVAStateV1"), juce::ValueTree ("korvaparamsv1") })
    {
        EXPECT_FALSE (host.slots.loadPreset (tree, "User/Refused"));
        EXPECT_EQ (host.parameters.copyState().toXmlString(), before);
        EXPECT_EQ (host.slots.getPresetId (state::SlotId::A), "User/Kept");
        EXPECT_EQ (host.wakes, 0);
        // A refused load must not leave the loading counter raised, because later edits would then
        // be put off instead of marking the slot at once.
        EXPECT_FALSE (host.slots.isStateLoading());
    }
}
