// The host state blob: its document, the round trip of both slots, the recovery of a
// damaged slot, the limits and the damaged inputs that must be refused quietly.

#include "AllocationProbe.h"
#include "StateTestSupport.h"

using korva::state::SlotId;

using namespace korva::statetest;

namespace
{

// korvaDrive is in both lists, 2 against 8, so reading that one parameter tells which slot is
// live. inputGain and hpfHz are set for A only, globalMix and lpfHz for B only.
const ParamValues slotAValues { { "korvaDrive", 2.0f }, { "korvaTone", 3.0f }, { "inputGain", -6.0f }, { "hpfHz", 120.0f } };
const ParamValues slotBValues { { "korvaDrive", 8.0f }, { "korvaTone", 7.0f }, { "globalMix", 40.0f }, { "lpfHz", 3000.0f } };

std::vector<float> baselineOf (const KorvaAudioProcessor& p, SlotId slot)
{
    // Held in a local so that begin and end belong to the same object, even if the getter returns
    // by value.
    const auto baseline = p.getSlotBaseline (slot);
    return { baseline.begin(), baseline.end() };
}

class HostStateFixture : public ProcessorFixture
{
protected:
    /** Slot A named "User/Alpha" with its values as baseline and then edited; slot B,
        active, named "User/Beta" with its values as an unedited baseline. */
    void prepareTwoSlots()
    {
        proc().prepareToPlay (48000.0, 256);
        // Values, name and baseline come first and the Bite edit last. Captured after the edit,
        // the baseline would already contain it and slot A would count as unedited.
        setAll (proc(), slotAValues);
        proc().setSlotPresetName (SlotId::A, "User/Alpha");
        proc().captureSlotBaseline (SlotId::A);
        setPlain (proc(), "korvaBite", 9.0f); // edits slot A after its baseline
        ASSERT_TRUE (settle (proc()));
        ASSERT_TRUE (proc().isSlotEdited (SlotId::A));

        // The edit of A has to be finished before this switch, because setAll and setPlain take no
        // slot and act on whichever one is live.
        proc().switchToSlotB();
        setAll (proc(), slotBValues);
        proc().setSlotPresetName (SlotId::B, "User/Beta");
        proc().captureSlotBaseline (SlotId::B);
        ASSERT_TRUE (settle (proc()));
        ASSERT_FALSE (proc().isSlotAActive());
    }
};

/** Runs a damaged input through the codec and then the processor: the codec may not
    throw, and neither may ask for much memory. The processor swallows every exception on
    its way to the host, so the codec is asked directly: there one could still escape. */
void expectRefusedQuietly (KorvaAudioProcessor& p, const juce::MemoryBlock& state, const char* name)
{
    // Opened after the damaged input has been built, so the input's own memory is not counted, and
    // kept open across both the codec call and the processor call.
    const LargestAllocationScope probe;
    EXPECT_NO_THROW ((void) p.getHostStateCodec().read (state.getData(), (int) state.getSize())) << name;
    restoreState (p, state);

    if (LargestAllocationScope::isAvailable())
    {
        // The bound is on the largest single request, not on the total. 16 MiB is four times the 4
        // MiB a state may have, which leaves room for ordinary copies but not for a size taken
        // from damaged data.
        EXPECT_LT (probe.largest(), (size_t) 16 * 1024 * 1024) << name;
    }
}

} // namespace

TEST_F (HostStateFixture, DocumentHasEveryAttributeAndChildInOrder)
{
    prepareTwoSlots();
    const auto xml = fromBinary (saveState (proc()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "KORVAStateV1");

    // Compared as one ordered list, so a renamed, missing, added or moved attribute fails the
    // test.
    const juce::StringArray expectedAttributes { "isStateA", "globalBypassOn", "uiShortcutsEnabled", "slotPresetA",
                                                 "slotPresetB", "slotDirtyA", "slotDirtyB", "slotHasBaselineA",
                                                 "slotHasBaselineB", "slotBaselineA01", "slotBaselineB01", "pluginVersion" };
    juce::StringArray attributes;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        attributes.add (xml->getAttributeName (i));
    EXPECT_EQ (attributes, expectedAttributes);

    // "0" because prepareTwoSlots leaves B active. Likewise slotDirtyA is "1" from the Bite edit
    // made after the baseline, and slotDirtyB is "0" because B was left as captured.
    EXPECT_EQ (xml->getStringAttribute ("isStateA"), "0");
    EXPECT_EQ (xml->getStringAttribute ("globalBypassOn"), "0");
    EXPECT_EQ (xml->getStringAttribute ("uiShortcutsEnabled"), "1");
    EXPECT_EQ (xml->getStringAttribute ("slotPresetA"), "User/Alpha");
    EXPECT_EQ (xml->getStringAttribute ("slotDirtyA"), "1");
    EXPECT_EQ (xml->getStringAttribute ("slotDirtyB"), "0");
    EXPECT_EQ (xml->getStringAttribute ("pluginVersion"), JucePlugin_VersionString);

    juce::StringArray baseline;
    baseline.addTokens (xml->getStringAttribute ("slotBaselineB01"), ",", "");
    // Fatal, because entry 2 is read next. That entry belongs to korvaDrive, and the list holds
    // normalised values rather than plain ones.
    ASSERT_EQ (baseline.size(), 15);
    EXPECT_EQ (baseline[2], juce::String (proc().getSlotBaseline (SlotId::B)[(size_t) 2], 9)); // nine decimals, fixed notation
    // A very small value must not switch to exponent form, and no blank may follow a comma.
    EXPECT_FALSE (xml->getStringAttribute ("slotBaselineB01").containsAnyOf ("eE "));

    ASSERT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "STATE_A");
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "STATE_B");

    const auto snapshotA = slotSnapshotOf (*xml, "STATE_A");
    const auto snapshotB = slotSnapshotOf (*xml, "STATE_B");
    ASSERT_NE (snapshotA, nullptr);
    ASSERT_NE (snapshotB, nullptr);
    // The live parameters hold B's values at this point, so 2 for A can only come from its stored
    // snapshot.
    EXPECT_DOUBLE_EQ (paramValueIn (*snapshotA, "korvaDrive"), 2.0);
    EXPECT_DOUBLE_EQ (paramValueIn (*snapshotB, "korvaDrive"), 8.0);
}

TEST_F (HostStateFixture, SlotBActiveRoundTrip)
{
    prepareTwoSlots();
    // Drive goes from 8 to 8.5 after B's baseline was captured, so both slots are now edited, each
    // in a different parameter.
    setPlain (proc(), "korvaDrive", 8.5f); // B edited after its baseline
    ASSERT_TRUE (settle (proc()));
    const auto saved = saveState (proc());

    KorvaAudioProcessor restored;
    // Puts the second instance into a known state first, so that what is checked below comes from
    // the blob.
    resetToDefaults (restored);
    restoreState (restored, saved);
    ASSERT_TRUE (settle (restored));

    EXPECT_FALSE (restored.isSlotAActive());
    EXPECT_EQ (restored.getSlotPresetName (SlotId::A), "User/Alpha");
    EXPECT_EQ (restored.getSlotPresetName (SlotId::B), "User/Beta");
    EXPECT_TRUE (restored.slotHasBaseline (SlotId::A));
    EXPECT_TRUE (restored.slotHasBaseline (SlotId::B));
    EXPECT_TRUE (restored.isSlotEdited (SlotId::A));
    EXPECT_TRUE (restored.isSlotEdited (SlotId::B));

    for (const auto slot : korva::state::bothSlots)
    {
        // Nine decimals are off by at most 5e-10, well within the 1e-8 allowed here, so the
        // baselines need not match bit for bit.
        const auto expected = baselineOf (proc(), slot), actual = baselineOf (restored, slot);
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR (actual[i], expected[i], 1.0e-8f) << "slot " << korva::state::indexOf (slot) << " entry " << i;
    }

    // The inactive slot's mask is recomputed from its snapshot: only Bite differs.
    EXPECT_EQ (restored.getSlots().getEditedMask (korva::state::SlotId::A), 1 << 5);
    // Bit 2 is korvaDrive, the one value of B that left its baseline, so the mask is 4. For A
    // above it is bit 5, korvaBite, giving 32.
    EXPECT_EQ (restored.getSlots().getEditedMask (korva::state::SlotId::B), 1 << 2);

    EXPECT_FLOAT_EQ (plainOf (restored, "korvaDrive"), 8.5f);
    EXPECT_FLOAT_EQ (plainOf (restored, "globalMix"), 40.0f);

    // Loads A's stored snapshot into the live parameters. Bite must come back as the edited 9, not
    // as the baseline value.
    restored.switchToSlotA();
    EXPECT_FLOAT_EQ (plainOf (restored, "korvaDrive"), 2.0f);
    EXPECT_FLOAT_EQ (plainOf (restored, "korvaBite"), 9.0f);
    EXPECT_FLOAT_EQ (plainOf (restored, "hpfHz"), 120.0f);

    // And saving the restored instance gives the same document back.
    restored.switchToSlotB();
    // The document records which slot is active, so B has to be live again before the bytes can
    // match. The trip to A and back must not have altered either slot.
    EXPECT_EQ (saveState (restored), saved);
}

TEST_F (HostStateFixture, SavingTwiceGivesIdenticalBlobs)
{
    prepareTwoSlots();
    // Compares bytes, so nothing in the document may vary from one save to the next, and saving
    // may not change what the next save writes.
    EXPECT_EQ (saveState (proc()), saveState (proc()));
}

TEST_F (HostStateFixture, WhichSlotBecomesActive)
{
    const auto blobA = snapshotOf (slotAValues);
    const auto blobB = snapshotOf (slotBValues);

    // A readable slot outranks isStateA: with A damaged, B becomes active although the attribute
    // says "1", and the reverse holds for B. Without the attribute, A is chosen.
    const struct
    {
        const char* name;
        const char* isStateA;
        bool damageA;
        bool damageB;
        bool expectA;
    } cases[] {
        { "isStateA 1", "1", false, false, true },
        { "isStateA 0", "0", false, false, false },
        { "no isStateA", nullptr, false, false, true },
        { "damaged A", "1", true, false, false },
        { "damaged B", "0", false, true, true },
    };

    for (const auto& c : cases)
    {
        // A new processor for each row, so the slot made active by the previous row cannot carry
        // over.
        KorvaAudioProcessor p;
        auto doc = stateDocument (blobA, blobB);
        // Removed first, so that a row with nullptr really tests a missing attribute and not one
        // written by stateDocument.
        doc.removeAttribute ("isStateA");
        if (c.isStateA != nullptr)
            doc.setAttribute ("isStateA", c.isStateA);
        // The two kinds of damage differ on purpose: A keeps its text but the content is no
        // snapshot, while B loses its content altogether.
        if (c.damageA)
            doc.getChildByName ("STATE_A")->getFirstChildElement()->setText ("12.garbage");
        if (c.damageB)
            doc.getChildByName ("STATE_B")->deleteAllChildElements();

        restoreState (p, toBinary (doc));
        EXPECT_EQ (p.isSlotAActive(), c.expectA) << c.name;
        // The flag alone would not show that the right values were loaded: Drive must be 2 from A
        // or 8 from B.
        EXPECT_FLOAT_EQ (plainOf (p, "korvaDrive"), c.expectA ? 2.0f : 8.0f) << c.name;
    }
}

TEST_F (HostStateFixture, DamagedSlotIsRecoveredFromTheOther)
{
    auto doc = stateDocument (snapshotOf (slotAValues), snapshotOf (slotBValues));
    // B gets a baseline of its own, with 0.1 as first entry, so that the checks can tell a
    // baseline copied from B from one worked out afresh.
    doc.setAttribute ("slotHasBaselineB", "1");
    doc.setAttribute ("slotDirtyB", "1");
    doc.setAttribute ("slotBaselineB01", "0.1,0.2,0.3,0.4,0.5,0.6,0,0,0,0,1,0,0,1,0");
    // A negative size in front of the dot makes A unreadable. Recovery then takes over name,
    // baseline, edited state and snapshot from B, not just the parameter values.
    doc.getChildByName ("STATE_A")->getFirstChildElement()->setText ("-1.A");

    restoreState (proc(), toBinary (doc));

    EXPECT_FALSE (proc().isSlotAActive());
    EXPECT_EQ (proc().getSlotPresetName (SlotId::A), "User/Beta");
    EXPECT_EQ (proc().getSlotPresetName (SlotId::B), "User/Beta");
    EXPECT_EQ (baselineOf (proc(), SlotId::A), baselineOf (proc(), SlotId::B));
    EXPECT_FLOAT_EQ (proc().getSlotBaseline (SlotId::A)[(size_t) 0], 0.1f);
    EXPECT_EQ (proc().isSlotEdited (SlotId::A), proc().isSlotEdited (SlotId::B));

    // B is live after the recovery, so a fresh capture of the live parameters must equal, byte for
    // byte, the snapshot stored for A.
    juce::MemoryBlock storedA, live;
    storedA = proc().getSlots().getStoredSnapshot (korva::state::SlotId::A);
    proc().captureCurrentSlotBlob (live);
    EXPECT_EQ (storedA, live);
}

TEST_F (HostStateFixture, RefusedStatesChangeNothingAndSendNoChangeMessage)
{
    auto valid = toBinary (stateDocument (snapshotOf (slotAValues), snapshotOf (slotBValues)));

    auto oversized = valid;
    // One byte over the limit, padded with zeros behind an intact state, so that only the size
    // gives a reason to refuse it.
    oversized.setSize ((size_t) KorvaAudioProcessor::maxStateBytes + 1, true);

    juce::XmlElement otherRootDoc (stateDocument (snapshotOf (slotAValues), snapshotOf (slotBValues)));
    otherRootDoc.setTagName ("KORVAStateV2");

    // With both slots emptied there is no good one to recover from, so the whole state is refused,
    // unlike the case of a single damaged slot.
    auto bothDamaged = stateDocument (snapshotOf (slotAValues), snapshotOf (slotBValues));
    bothDamaged.getChildByName ("STATE_A")->deleteAllChildElements();
    bothDamaged.getChildByName ("STATE_B")->deleteAllChildElements();

    // A million elements opened and never closed. A parser that calls itself for each level would
    // need a million nested calls.
    juce::MemoryOutputStream deep;
    deep << "<KORVAStateV1>";
    for (int i = 0; i < 1000000; ++i)
        deep << "<STATE_A>";

    // The last row is bare text of 12 characters without the binary XML frame around it.
    const struct
    {
        const char* name;
        juce::MemoryBlock block;
    } cases[] {
        { "4 MiB + 1", oversized },
        { "other root", toBinary (otherRootDoc) },
        { "no readable slot", toBinary (bothDamaged) },
        { "deeply nested", frameText (deep.toString()) },
        { "not binary xml", juce::MemoryBlock ("KORVAStateV1", 12) },
    };

    // Gives the processor a value and a name that none of the inputs contains, so that a partial
    // load would show up in the comparison with the earlier save.
    setPlain (proc(), "korvaDrive", 6.5f);
    proc().setSlotPresetName (SlotId::A, "User/Kept");
    // Lets the messages from this setup arrive before any ChangeCounter listens; otherwise they
    // would be counted against the first row.
    ASSERT_TRUE (settle (proc()));
    const auto before = saveState (proc());

    for (const auto& c : cases)
    {
        ChangeCounter changes (proc());
        expectRefusedQuietly (proc(), c.block, c.name);
        // Change messages are delivered asynchronously, so the count means something only after
        // the queue has been worked off.
        ASSERT_TRUE (settle (proc()));
        EXPECT_EQ (changes.count, 0) << c.name;
        EXPECT_EQ (saveState (proc()), before) << c.name;
    }

    // Sizes outside 1..4 MiB are not even looked at.
    proc().setStateInformation (valid.getData(), 0);
    // 100 is an allowed size, so here the null pointer itself must be the reason to stop. The call
    // before it passes good data with size 0.
    proc().setStateInformation (nullptr, 100);
    EXPECT_EQ (saveState (proc()), before);
}

TEST_F (HostStateFixture, UntrustedBase64SizesMakeTheSlotInvalid)
{
    const auto blobB = snapshotOf (slotBValues);

    // The number before the dot is the claimed byte count. The rows give negative counts, the
    // largest 32-bit value, one beyond 32 bits, zero, 40 bytes backed by four characters that can
    // hold only three, and no text at all.
    const char* texts[] { "-1.", "-1.A", "2147483647.A", "99999999999.A", "0.", "40.ABCD", "" };

    for (const auto* text : texts)
    {
        auto doc = stateDocument (snapshotOf (slotAValues), blobB);
        doc.getChildByName ("STATE_A")->deleteAllChildElements();
        doc.getChildByName ("STATE_A")->addTextElement (text);

        {
            // A scope in a block of its own, closed before expectRefusedQuietly opens the next
            // one, since both share the same counter.
            const LargestAllocationScope probe;
            korva::state::SlotRecord parsed;
            EXPECT_NO_THROW (parsed = proc().getHostStateCodec().readSlot (doc, korva::state::SlotId::A)) << text;
            EXPECT_FALSE (parsed.valid) << text;
            if (LargestAllocationScope::isAvailable())
            {
                // Tighter than the 16 MiB used for whole states: the text is a few characters
                // long, so a large request could only come from believing its count. 2147483647
                // would ask for nearly 2 GiB.
                EXPECT_LT (probe.largest(), (size_t) 1024 * 1024) << text;
            }
        }

        // The state as a whole still loads, from slot B.
        proc().switchToSlotA();
        // Only slot A is refused here. The helper is used for its checks on exceptions and memory,
        // while the state itself is expected to load.
        expectRefusedQuietly (proc(), toBinary (doc), text);
        EXPECT_FALSE (proc().isSlotAActive()) << text;
        EXPECT_FLOAT_EQ (plainOf (proc(), "korvaDrive"), 8.0f) << text;
    }
}

TEST_F (HostStateFixture, DeeplyNestedSnapshotInsideAValidStateIsRefused)
{
    // 300000 tags of 7 bytes are about 2.1 MB, or 2.8 million characters in base64. That stays
    // below 4 MiB, so the size limit does not refuse the state before the slot is read.
    juce::MemoryOutputStream deep;
    deep << "<KORVAParamsV1>";
    for (int i = 0; i < 300000; ++i)
        deep << "<PARAM>";

    auto doc = stateDocument (frameText (deep.toString()), snapshotOf (slotBValues));
    EXPECT_FALSE (proc().getHostStateCodec().readSlot (doc, korva::state::SlotId::A).valid);
    // The damage has to stay local: B reads normally from the same document, which is what lets
    // the restore below fall back to it.
    EXPECT_TRUE (proc().getHostStateCodec().readSlot (doc, korva::state::SlotId::B).valid);

    restoreState (proc(), toBinary (doc));
    EXPECT_FALSE (proc().isSlotAActive());
}

TEST_F (HostStateFixture, BaselineListMustHoldFifteenNumbers)
{
    const auto blobA = snapshotOf (slotAValues);
    juce::StringArray fifteen;
    for (int i = 0; i < 15; ++i)
        fifteen.add ("0.25");

    auto withTrailingLetter = fifteen;
    withTrailingLetter.set (3, "0.25x");
    // Numbers outside 0 to 1 do not spoil the list but are clamped: -2 becomes 0 and 7.5 becomes
    // 1. A wrong count or a letter makes the whole list unusable.
    auto outOfRange = fifteen;
    outOfRange.set (0, "-2");
    outOfRange.set (1, "7.5");
    auto fourteen = fifteen;
    fourteen.remove (14);

    const struct
    {
        const char* name;
        juce::String list;
        const char* hasBaseline;
        bool usable;
    } cases[] {
        { "fifteen numbers", fifteen.joinIntoString (","), "1", true },
        { "out of range entries clamp", outOfRange.joinIntoString (","), "1", true },
        { "fourteen numbers", fourteen.joinIntoString (","), "1", false },
        { "a trailing letter", withTrailingLetter.joinIntoString (","), "1", false },
        { "no baseline flag", fifteen.joinIntoString (","), "0", false },
        { "empty list", "", "1", false },
    };

    for (const auto& c : cases)
    {
        auto doc = stateDocument (blobA, blobA);
        doc.setAttribute ("slotHasBaselineA", c.hasBaseline);
        // Set for every row, so the unusable ones show that the stored edited flag is dropped
        // together with the baseline it referred to.
        doc.setAttribute ("slotDirtyA", "1");
        doc.setAttribute ("slotBaselineA01", c.list);

        const auto parsed = proc().getHostStateCodec().readSlot (doc, korva::state::SlotId::A);
        ASSERT_TRUE (parsed.valid) << c.name;

        if (c.usable)
        {
            EXPECT_TRUE (parsed.edited) << c.name;
            // Only the clamping row starts with "-2", so the prefix picks the expected value: 0
            // and 1 for its first two entries, 0.25 in the other usable row.
            EXPECT_FLOAT_EQ (parsed.baseline[0], c.list.startsWith ("-2") ? 0.0f : 0.25f) << c.name;
            EXPECT_FLOAT_EQ (parsed.baseline[1], c.list.startsWith ("-2") ? 1.0f : 0.25f) << c.name;
        }
        else
        {
            // Recomputed from the snapshot itself: unedited whatever the attribute said.
            EXPECT_FALSE (parsed.edited) << c.name;
            EXPECT_EQ (parsed.editedMask, 0) << c.name;
            auto* drive = proc().getParameterTree().getParameter ("korvaDrive");
            // Entry 2 is korvaDrive, which the snapshot holds as plain 2. The fallback baseline
            // must be that value normalised, not the 0.25 from the list.
            EXPECT_FLOAT_EQ (parsed.baseline[2], drive->convertTo0to1 (2.0f)) << c.name;
        }
    }
}

TEST_F (HostStateFixture, HugeBaselineListIsRefusedWithoutSplittingIt)
{
    // Millions of entries fit in a 4 MiB state; the list is unusable at any such length.
    auto doc = stateDocument (snapshotOf (slotAValues), snapshotOf (slotBValues));
    doc.setAttribute ("slotHasBaselineA", "1");
    doc.setAttribute ("slotDirtyA", "1");
    // 3500000 commas separate 3500001 empty entries. An array with one 8-byte pointer for each
    // would take about 28 MB, over the 16 MiB that expectRefusedQuietly allows, so splitting the
    // list would be noticed.
    doc.setAttribute ("slotBaselineA01", juce::String::repeatedString (",", 3500000));
    const auto state = toBinary (doc);
    // Makes sure the state is within the size limit; otherwise it would be refused as a whole and
    // the list never reached.
    ASSERT_LE (state.getSize(), (size_t) KorvaAudioProcessor::maxStateBytes);

    expectRefusedQuietly (proc(), state, "huge baseline list");

    // Only the list is given up. Slot A still loads with Drive at 2, and its baseline is taken
    // from its own snapshot, so it is unedited despite slotDirtyA.
    EXPECT_TRUE (proc().isSlotAActive());
    EXPECT_FLOAT_EQ (plainOf (proc(), "korvaDrive"), 2.0f);
    EXPECT_FALSE (proc().isSlotEdited (SlotId::A));
    EXPECT_FLOAT_EQ (proc().getSlotBaseline (SlotId::A)[(size_t) 2], proc().getParameterTree().getParameter ("korvaDrive")->convertTo0to1 (2.0f));
}

TEST_F (HostStateFixture, SlotFlagsAreReadAsIntegers)
{
    const auto blob = snapshotOf (slotAValues);
    juce::StringArray baseline;
    for (int i = 0; i < 15; ++i)
        baseline.add ("0.5");

    // Leading blanks and a minus sign are accepted, and every nonzero result counts as set. A plus
    // sign or a letter in front reads as 0. 4294967296 is 2^32 and wraps to 0.
    const struct
    {
        const char* text;
        bool set;
    } cases[] {
        { "1", true }, { "0", false }, { " 7 ", true }, { "-3", true }, { "00", false }, { "x1", false }, { "+1", false }, { "", false }, { "-2147483648", true }, { "4294967296", false }, // as JUCE reads it, mod 2^32
    };

    for (const auto& c : cases)
    {
        auto doc = stateDocument (blob, blob);
        // The same text goes into both flags, and one row checks both: the first baseline entry is
        // 0.5 if the list was accepted, or the snapshot's inputGain of -6, normalised, if it was
        // not.
        doc.setAttribute ("slotHasBaselineA", c.text);
        doc.setAttribute ("slotDirtyA", c.text);
        doc.setAttribute ("slotBaselineA01", baseline.joinIntoString (","));

        const auto parsed = proc().getHostStateCodec().readSlot (doc, korva::state::SlotId::A);
        ASSERT_TRUE (parsed.valid) << c.text;
        EXPECT_EQ (parsed.edited, c.set) << "'" << c.text << "'";
        EXPECT_FLOAT_EQ (parsed.baseline[0], c.set ? 0.5f : proc().getParameterTree().getParameter ("inputGain")->convertTo0to1 (-6.0f))
            << "'" << c.text << "'";
    }
}

TEST_F (HostStateFixture, BypassIsRestoredAfterTheSlotOnlyWhenStored)
{
    const auto blob = snapshotOf (slotAValues);

    // The missing attribute is tried from on and from off, because a restore that forced a fixed
    // value would pass one of the two.
    const struct
    {
        const char* name;
        const char* attribute;
        float before;
        float after;
    } cases[] {
        { "absent keeps it on", nullptr, 1.0f, 1.0f },
        { "absent keeps it off", nullptr, 0.0f, 0.0f },
        { "1 turns it on", "1", 0.0f, 1.0f },
        { "0 turns it off", "0", 1.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        auto doc = stateDocument (blob, blob);
        if (c.attribute != nullptr)
            doc.setAttribute ("globalBypassOn", c.attribute);

        // Set on the live parameter right before the restore, so each row starts from its own
        // value and not from the result of the previous one.
        setPlain (proc(), "bypassOn", c.before);
        restoreState (proc(), toBinary (doc));
        EXPECT_FLOAT_EQ (plainOf (proc(), "bypassOn"), c.after) << c.name;
    }
}

TEST_F (HostStateFixture, ShortcutSwitchFollowsTheStateOnlyUntilTheEditorSetIt)
{
    const auto blob = snapshotOf (slotAValues);

    // In fields 2 and 3 the second bit is set, and the state then changes nothing. In fields 0 and
    // 1 the attribute decides, and a missing one means on. " -7x" reads as -7 and so as on, "abc"
    // as 0. The long number is odd, so it stays nonzero when wrapped to 32 bits.
    const struct
    {
        int field;
        const char* attribute;
        int expected;
    } cases[] {
        { 1, "0", 0 },
        { 0, "1", 1 },
        { 0, nullptr, 1 },
        { 1, " -7x", 1 },
        { 1, "abc", 0 },
        { 1, "00", 0 },
        { 1, "99999999999999999999", 1 },
        { 3, "0", 3 },
        { 2, "1", 2 },
        { 2, nullptr, 2 },
    };

    for (const auto& c : cases)
    {
        auto doc = stateDocument (blob, blob);
        if (c.attribute != nullptr)
            doc.setAttribute ("uiShortcutsEnabled", c.attribute);

        proc().setUiShortcutsFlags (c.field);
        restoreState (proc(), toBinary (doc));
        EXPECT_EQ (proc().getUiShortcutsFlags(), c.expected)
            << "field " << c.field << ", attribute " << (c.attribute != nullptr ? c.attribute : "(absent)");
    }
}

TEST_F (HostStateFixture, RestoreTellsAnOpenEditor)
{
    const auto state = toBinary (stateDocument (snapshotOf (slotAValues), snapshotOf (slotBValues)));
    // Listens only once the document is built, so the restore is what the count reflects.
    ChangeCounter changes (proc());
    restoreState (proc(), state);
    // The message arrives asynchronously, so the loop has to be pumped. Any count above 0 will do,
    // as several changes may be merged into one message.
    EXPECT_TRUE (korva::test::pumpMessagesUntil ([&]
                                                 { return changes.count > 0; }));
}

// An id keeps its blanks: "User/Lead " names "Lead .zov", not "Lead.zov".
TEST_F (HostStateFixture, PresetIdsAreKeptAsTheyStandOrFallBackWhenBlank)
{
    const auto blob = snapshotOf (slotAValues);
    auto doc = stateDocument (blob, blob);
    // Blanks alone count as no name and give the default, while blanks around real text in slot B
    // are kept.
    doc.setAttribute ("slotPresetA", "   ");
    doc.setAttribute ("slotPresetB", "  User/Spaced  ");

    restoreState (proc(), toBinary (doc));
    EXPECT_EQ (proc().getSlotPresetName (SlotId::A), "Factory/Default");
    EXPECT_EQ (proc().getSlotPresetName (SlotId::B), "  User/Spaced  ");

    doc.removeAttribute ("slotPresetA");
    restoreState (proc(), toBinary (doc));
    EXPECT_EQ (proc().getSlotPresetName (SlotId::A), "Factory/Default");
}

TEST_F (HostStateFixture, OlderFilterEncodingInAStoredSlotIsMigrated)
{
    // Has no filterOffSentinelsVersion attribute, which marks the older encoding. There 10 and
    // 20000 stand for a filter that is off, and the migration turns them into 0 and 20001.
    const juce::String legacy = R"(<KORVAParamsV1><PARAM id="hpfHz" value="10"/><PARAM id="lpfHz" value="20000"/><PARAM id="bypassOn" value="1"/></KORVAParamsV1>)";
    const auto doc = stateDocument (frameText (legacy), frameText (legacy));

    // Starts away from both the old and the migrated values, and with bypass opposite to the 1 in
    // the snapshot, so that a restore which did nothing, or let the bypass through, would fail.
    setPlain (proc(), "hpfHz", 300.0f);
    setPlain (proc(), "lpfHz", 5000.0f);
    setPlain (proc(), "bypassOn", 0.0f);
    restoreState (proc(), toBinary (doc));

    EXPECT_FLOAT_EQ (plainOf (proc(), "hpfHz"), 0.0f);
    EXPECT_FLOAT_EQ (plainOf (proc(), "lpfHz"), 20001.0f);
    EXPECT_FLOAT_EQ (plainOf (proc(), "bypassOn"), 0.0f); // a slot never carries the bypass

    juce::MemoryBlock storedB;
    // B is the inactive slot, so this shows that its snapshot is migrated during the restore and
    // not only when someone switches to it.
    storedB = proc().getSlots().getStoredSnapshot (korva::state::SlotId::B);
    const auto xml = fromBinary (storedB);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("filterOffSentinelsVersion"), "1");
    EXPECT_DOUBLE_EQ (paramValueIn (*xml, "hpfHz"), 0.0);
    // Not a number is how paramValueIn reports an id that is absent, so the bypass entry has been
    // dropped.
    EXPECT_TRUE (std::isnan (paramValueIn (*xml, "bypassOn")));
    // Of the three entries given, two remain and thirteen are filled in.
    EXPECT_EQ (xml->getNumChildElements(), 15); // normalised: completed by the sanitiser
}
