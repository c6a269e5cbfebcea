// Every outside reader (a preset file, a host state, a pasted slot snapshot) against the
// kinds of document that once crashed, hung or quietly spoilt the project: each is refused
// or bounded, no exception leaves the call, audio stays finite, the bypass never travels,
// and whatever state the plug-in then saves restores into a new instance.

#include "StateTestSupport.h"
#include "state/PresetManager.h"

#include <functional>

using korva::state::SlotId;

using namespace korva::statetest;
namespace state = korva::state;

namespace
{

// Each value stands for one entry point that `feed` drives. A new reader needs a case in `feed`
// and in `nameOf` and an entry in `allReaders`, since the first test loops over that array and not
// over the enum.
enum class Reader
{
    presetFile,
    hostState,
    slotSnapshot
};

const char* nameOf (Reader reader)
{
    switch (reader)
    {
        case Reader::presetFile: return "preset file";
        case Reader::hostState: return "host state";
        case Reader::slotSnapshot: return "slot snapshot";
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return "";
}

constexpr Reader allReaders[] { Reader::presetFile, Reader::hostState, Reader::slotSnapshot };

// Goes through one growing stream because the cases ask for up to 1.9 million repeats, and
// appending to a juce::String would search for the end of the text at each step. A count of zero
// gives an empty string.
juce::String repeated (const juce::String& text, int times)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < times; ++i)
        out << text;
    return out.toString();
}

/** n attributes "a0".."a(n-1)" for a start tag. */
juce::String manyAttributes (int n)
{
    // Every attribute starts with its own space, so the result can follow a tag name or another
    // attribute directly. The names all differ, so a refusal comes from their number and not from
    // a duplicate.
    juce::MemoryOutputStream out;
    for (int i = 0; i < n; ++i)
        out << " a" << i << "=\"0\"";
    return out.toString();
}

/** A parameter document as a preset file or a snapshot holds it. */
juce::String parameterDocument (const juce::String& rootAttributes, const juce::String& children)
{
    // Both arguments go in verbatim, without escaping: rootAttributes must be empty or begin with
    // a space, because it lands inside the open start tag. The root already carries
    // filterOffSentinelsVersion, so passing that attribute again is enough to build a duplicate.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<KORVAParamsV1 filterOffSentinelsVersion=\"1\""
           + rootAttributes + ">\n" + children + "</KORVAParamsV1>\n";
}

/** A host state whose two slots both hold the given parameter document. */
juce::String hostStateAround (const juce::String& rootAttributes, const juce::String& parameterDoc)
{
    // The parameter document is framed and Base64-encoded here, but the outer text is returned
    // unframed: callers wrap it in `frameText` before restoring it. With equal slots, the result
    // does not depend on which one becomes live.
    const auto slot = frameText (parameterDoc).toBase64Encoding();
    return "<KORVAStateV1 isStateA=\"1\" slotPresetA=\"User/A\" slotPresetB=\"User/B\"" + rootAttributes + "><STATE_A>"
           + slot + "</STATE_A><STATE_B>" + slot + "</STATE_B></KORVAStateV1>";
}

// Refused means the reader reports nothing taken and the live values stay exactly as they were.
// Accepted input may change them, but still has to pass the other checks in `checkAfterwards`.
enum class Outcome
{
    refused,
    accepted
};

struct Case
{
    const char* family;
    const char* name;
    juce::String rootAttributes; // on the parameter document's root
    juce::String children;       // the parameter document's children
    Outcome outcome;
    // The default of -1 switches the check off, so refused cases can leave this field out.
    float driveAfter = -1.0f; // when accepted and >= 0: the Drive it must give
};

// 7 differs from the Drive of 2 that `makeLiveProcessor` sets, so a document that was taken shows
// up in the live values and in the saved state.
const juce::String drive7 ("<PARAM id=\"korvaDrive\" value=\"7\"/>\n");

// Each row is run through all three readers, so a fault must sit inside the parameter document
// itself. Faults of the outer state root belong in `hostStateCases`.
std::vector<Case> parameterDocumentCases()
{
    // JUCE decodes an attribute named "base64:..." into binary data, with the byte count before
    // the dot. The row on a PARAM has a plausible count: 160 characters of 6 bits are 120 bytes,
    // enough for 118, and it is refused all the same. Length alone is no ground for refusal, as
    // the million-character note shows; the number of parts is. id, value and 63 more make 65
    // attributes, and 256 and 257 children sit on either side of a limit. The bypass rows carry 0
    // against a live value of 1.
    return {
        { "base64: attribute", "count -1 on the root", " base64:x=\"-1.\"", drive7, Outcome::refused },
        { "base64: attribute", "count of a billion", " base64:x=\"1000000000.\"", drive7, Outcome::refused },
        { "base64: attribute", "count 0", " base64:x=\"0.\"", drive7, Outcome::refused },
        { "base64: attribute", "on a PARAM", {}, "<PARAM id=\"korvaDrive\" value=\"7\" base64:value=\"118." + repeated ("A", 160) + "\"/>\n", Outcome::refused },

        { "bloat", "a million-character attribute on a PARAM", {}, "<PARAM id=\"korvaDrive\" value=\"7\" note=\"" + repeated ("x", 1000000) + "\"/>\n", Outcome::accepted, 7.0f },
        { "bloat", "a long unknown root attribute", " colour=\"" + repeated ("r", 500000) + "\"", drive7, Outcome::accepted, 7.0f },
        { "bloat", "a long PARAM id attribute name", {}, "<PARAM id=\"korvaDrive\" value=\"7\" " + repeated ("n", 200000) + "=\"1\"/>\n", Outcome::accepted, 7.0f },

        { "duplicate attribute", "value 0 then 30", {}, "<PARAM id=\"inputGain\" value=\"0\" value=\"30\"/>\n", Outcome::refused },
        { "duplicate attribute", "value 3 then nan", {}, "<PARAM id=\"korvaDrive\" value=\"3\" value=\"nan\"/>\n", Outcome::refused },
        { "duplicate attribute", "two ids", {}, "<PARAM id=\"korvaDrive\" id=\"bypassOn\" value=\"1\"/>\n", Outcome::refused },
        { "duplicate attribute", "on the root", " filterOffSentinelsVersion=\"1\"", drive7, Outcome::refused },

        { "bypass", "a lower-case param switches bypass off", {}, "<param id=\"bypassOn\" value=\"0\"/>\n" + drive7, Outcome::accepted, 7.0f },
        { "bypass", "a mixed-case Param after the PARAM", {}, drive7 + "<PARAM id=\"bypassOn\" value=\"0\"/>\n<Param id=\"bypassOn\" value=\"0\"/>\n", Outcome::accepted, 7.0f },
        { "bypass", "a lower-case param carries a value", {}, "<param id=\"korvaDrive\" value=\"7\"/>\n", Outcome::accepted, 7.0f },

        { "many attributes", "95,000 root attributes", manyAttributes (95000), drive7, Outcome::refused },
        { "many attributes", "65 attributes on a PARAM", {}, "<PARAM id=\"korvaDrive\" value=\"7\"" + manyAttributes (63) + "/>\n", Outcome::refused },
        { "many parts", "257 equal PARAM children", {}, repeated (drive7, 257), Outcome::refused },
        { "many parts", "256 equal PARAM children", {}, repeated (drive7, 256), Outcome::accepted, 7.0f },
        { "many parts", "20,000 character references", " note=\"" + repeated ("&#60;", 20000) + "\"", drive7, Outcome::refused },
    };
}

/** Cases only a host state can carry: its own root. */
struct HostCase
{
    // The whole outer text is stored ready-made, because these faults lie outside the slot
    // documents.
    const char* family;
    const char* name;
    juce::String text;
    Outcome outcome;
};

std::vector<HostCase> hostStateCases()
{
    // A valid inner document, so that a refusal can only come from the root around it.
    const auto good = parameterDocument ({}, drive7);

    // `hostStateAround` already writes isStateA and slotPresetA, so the added ones become second
    // copies. The preset id uses '>' because it is legal unescaped in an attribute but takes four
    // characters once written as "&gt;": 1.9 million would grow to 7.6 million if the id were
    // saved again in full.
    return {
        { "base64: attribute", "on the state root", hostStateAround (" base64:x=\"-1.\"", good), Outcome::refused },
        { "duplicate attribute", "isStateA twice", hostStateAround (" isStateA=\"0\"", good), Outcome::refused },
        { "duplicate attribute", "slotPresetA twice", hostStateAround (" slotPresetA=\"User/../../x\"", good), Outcome::refused },
        { "many attributes", "349,000 attributes on the state root", hostStateAround (manyAttributes (349000), good), Outcome::refused },
        { "bloat", "a 1.9 MB preset id of '>'",
          "<KORVAStateV1 slotPresetA=\"" + repeated (">", 1900000) + "\" slotPresetB=\"" + repeated (">", 100)
              + "\"><STATE_A>" + frameText (good).toBase64Encoding() + "</STATE_A></KORVAStateV1>",
          Outcome::accepted },
    };
}

/** A processor as a host has it: distinct values, bypass on, audio running. */
std::unique_ptr<KorvaAudioProcessor> makeLiveProcessor()
{
    auto processor = std::make_unique<KorvaAudioProcessor>();
    resetToDefaults (*processor);
    processor->prepareToPlay (48000.0, 512);
    // These values must differ from those in the documents (Drive 7, bypass 0, input gain 0 or
    // 30), or a value that slipped through would go unnoticed.
    setAll (*processor, { { "korvaDrive", 2.0f }, { "inputGain", -3.0f }, { "hpfHz", 120.0f }, { "bypassOn", 1.0f } });
    // Called by hand because the tests run no message loop; an update still pending could
    // otherwise be missing from the values and states taken as the "before" side.
    processor->handleAsyncUpdate();
    return processor;
}

// The values are normalised to 0..1 and in the processor's own parameter order, so vectors from
// two instances can be compared element by element.
std::vector<float> liveValues (KorvaAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

// Needs a processor already prepared for blocks of 512 samples, as `makeLiveProcessor` does. It
// stops at the first NaN or infinity in either channel.
bool processesFiniteAudio (KorvaAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int block = 0; block < 4; ++block)
    {
        // Refilled for each block, since processBlock overwrites the buffer in place. Adding 512 *
        // block keeps the sine continuous: block 1 starts at sample 512, where block 0 left off.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, 0.5f * std::sin (0.05f * (float) (i + 512 * block)));

        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;
    }

    return true;
}

/** Feeds a parameter document to one reader; true when the reader took it. */
bool feed (KorvaAudioProcessor& processor, Reader reader, const juce::String& parameterDoc)
{
    switch (reader)
    {
        case Reader::presetFile:
        {
            const auto file = processor.getPresetManager()->userDir.getChildFile ("Outside.zov");
            // Written as UTF-8 without a byte order mark, and the null line ending leaves each
            // "\n" as it is. The preset file holds the bare document, while the other two readers
            // get a framed one.
            EXPECT_TRUE (file.replaceWithText (parameterDoc, false, false, nullptr));
            return processor.loadPresetFile (file);
        }

        case Reader::hostState:
        {
            // `restoreState` gives no verdict here, so acceptance is read from a change in the
            // saved state. This works only while the input differs from what the processor already
            // holds.
            const auto before = saveState (processor);
            restoreState (processor, frameText (hostStateAround ({}, parameterDoc)));
            return saveState (processor) != before;
        }

        case Reader::slotSnapshot:
        {
            const auto blob = frameText (parameterDoc);
            // The paste runs only if the validity check passes, and both must succeed. It targets
            // the active slot so that the pasted values reach the live parameters, where the Drive
            // check looks for them.
            return processor.isValidSlotBlob (blob.getData(), blob.getSize())
                   && processor.pasteIntoSlot (processor.getActiveSlot(), blob, {});
        }
    }

    return false;
}

/** The invariants every reader keeps after every input. */
void checkAfterwards (KorvaAudioProcessor& processor, const std::vector<float>& before, Outcome outcome,
                      const juce::String& label)
{
    SCOPED_TRACE (label.toStdString());

    // A reader that raises these counters must lower them on every way out, early refusals
    // included; one left above 0 would show here.
    EXPECT_EQ (processor.getSlots().getLoadingCounter().load(), 0);
    EXPECT_EQ (processor.getSlots().getDirtyTrackingMuteCounter().load(), 0);
    // Holds only for processors from `makeLiveProcessor`, which switches the bypass on.
    EXPECT_FLOAT_EQ (plainOf (processor, "bypassOn"), 1.0f) << "the bypass travelled";

    if (outcome == Outcome::refused)
    {
        // Compared exactly, without tolerance: a refusal must not write to a parameter at all.
        EXPECT_EQ (liveValues (processor), before) << "a refused input changed the live values";
    }

    EXPECT_TRUE (processesFiniteAudio (processor));

    // What the plug-in saves now is of its own size, and reads back whole.
    juce::MemoryBlock saved;
    EXPECT_NO_THROW (processor.getStateInformation (saved));
    // 65,536 bytes is far below the long attributes of the accepted cases, so a save that carried
    // one along would fail.
    EXPECT_LT (saved.getSize(), (size_t) 64 * 1024);

    auto fresh = std::make_unique<KorvaAudioProcessor>();
    resetToDefaults (*fresh);
    // Asked of the codec directly, so that a refused state can be told apart from one that was
    // read but restored wrongly.
    EXPECT_TRUE (fresh->getHostStateCodec().read (saved.getData(), (int) saved.getSize()).has_value())
        << "the codec refuses what the plug-in saved";
    restoreState (*fresh, saved);
    EXPECT_EQ (liveValues (*fresh), liveValues (processor)) << "the saved state does not restore";
    EXPECT_EQ (fresh->getSlotPresetName (SlotId::A), processor.getSlotPresetName (SlotId::A));
    EXPECT_EQ (fresh->getSlotPresetName (SlotId::B), processor.getSlotPresetName (SlotId::B));

    // A preset saved from here loads back too.
    const auto preset = processor.getPresetManager()->userDir.getChildFile ("Resaved.zov");
    EXPECT_EQ (processor.getPresetManager()->savePresetFile (preset).code, 0);
    // Comes after the comparisons above, because loading the preset changes the fresh instance
    // they rely on.
    EXPECT_TRUE (fresh->loadPresetFile (preset));
    EXPECT_LT (preset.getSize(), (juce::int64) 4096);
}

} // namespace

//==============================================================================
TEST (OutsideInput, EveryReaderRefusesOrBoundsEveryFaultFamily)
{
    // Declared first so that it is destroyed last, after every processor made in the loops.
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto cases = parameterDocumentCases();

    for (const auto& c : cases)
    {
        const auto document = parameterDocument (c.rootAttributes, c.children);

        for (const auto reader : allReaders)
        {
            const auto label = juce::String (nameOf (reader)) + " / " + c.family + " / " + c.name;
            // A new processor for each pair of case and reader, so no result depends on an earlier
            // input.
            auto processor = makeLiveProcessor();
            const auto before = liveValues (*processor);

            // Stays false if `feed` throws, so an accepted case then fails on the outcome as well
            // as on the exception.
            bool taken = false;
            EXPECT_NO_THROW (taken = feed (*processor, reader, document)) << label;
            EXPECT_EQ (taken, c.outcome == Outcome::accepted) << label;

            if (c.outcome == Outcome::accepted && c.driveAfter >= 0.0f)
            {
                EXPECT_FLOAT_EQ (plainOf (*processor, "korvaDrive"), c.driveAfter) << label;
            }

            checkAfterwards (*processor, before, c.outcome, label);
        }
    }
}

TEST (OutsideInput, HostStateRootsAreRefusedOrBounded)
{
    for (const auto& c : hostStateCases())
    {
        const auto label = juce::String ("host state / ") + c.family + " / " + c.name;
        auto processor = makeLiveProcessor();
        const auto before = liveValues (*processor);
        const auto stateBefore = saveState (*processor);
        const auto block = frameText (c.text);
        // Guards the case itself: a block above the limit could be turned away for its size, and
        // the fault it is meant to show would go untested. The 349,000 attributes alone come to
        // about 4.08 million characters.
        ASSERT_LE (block.getSize(), (size_t) KorvaAudioProcessor::maxStateBytes) << label;

        // The processor swallows every exception on its way to the host: whether one
        // escapes shows in the codec.
        EXPECT_NO_THROW ((void) processor->getHostStateCodec().read (block.getData(), (int) block.getSize())) << label;
        restoreState (*processor, block);
        EXPECT_EQ (saveState (*processor) != stateBefore, c.outcome == Outcome::accepted) << label;

        checkAfterwards (*processor, before, c.outcome, label);
    }
}

TEST (OutsideInput, ABloatedPresetIdFallsBackToTheDefault)
{
    auto processor = makeLiveProcessor();
    const auto good = frameText (parameterDocument ({}, drive7)).toBase64Encoding();
    // One character over the limit in slot A, an ordinary id in slot B. The long id costs only
    // itself: the Drive of 7 still arrives and slot B keeps its name.
    restoreState (*processor, frameText ("<KORVAStateV1 slotPresetA=\"" + repeated ("x", state::maxPresetIdChars + 1)
                                         + "\" slotPresetB=\"User/Fine\"><STATE_A>" + good + "</STATE_A><STATE_B>" + good
                                         + "</STATE_B></KORVAStateV1>"));

    EXPECT_FLOAT_EQ (plainOf (*processor, "korvaDrive"), 7.0f);
    EXPECT_EQ (processor->getSlotPresetName (SlotId::A), "Factory/Default");
    EXPECT_EQ (processor->getSlotPresetName (SlotId::B), "User/Fine");

    // The other side of the limit: an id of exactly the maximum length is kept whole.
    processor->setSlotPresetName (SlotId::B, repeated ("y", state::maxPresetIdChars));
    EXPECT_EQ (processor->getSlotPresetName (SlotId::B).length(), state::maxPresetIdChars);
}

TEST (OutsideInput, TheBypassKeepsItsValueAcrossSlotSwitches)
{
    // A snapshot pasted into slot B with a lower-case bypass entry, then A, B, A.
    auto processor = makeLiveProcessor();
    const auto blob = frameText (parameterDocument ({}, "<param id=\"bypassOn\" value=\"0\"/>\n" + drive7));
    ASSERT_TRUE (processor->pasteIntoSlot (SlotId::B, blob, {}));

    // Repeated because a bypass value stored in a slot on leaving it would only show on a later
    // return.
    for (int i = 0; i < 3; ++i)
    {
        processor->switchToSlotB();
        EXPECT_FLOAT_EQ (plainOf (*processor, "bypassOn"), 1.0f);
        processor->switchToSlotA();
        EXPECT_FLOAT_EQ (plainOf (*processor, "bypassOn"), 1.0f);
    }

    // Now the opposite direction, starting from slot A: with the bypass off, switching must not
    // bring back the earlier 1. The Drive of 7 proves that slot B's snapshot really was loaded.
    setPlain (*processor, "bypassOn", 0.0f);
    processor->switchToSlotB();
    EXPECT_FLOAT_EQ (plainOf (*processor, "bypassOn"), 0.0f);
    EXPECT_FLOAT_EQ (plainOf (*processor, "korvaDrive"), 7.0f);
}

TEST (OutsideInput, TheBase64CountIsReadAsTheDecoderReadsIt)
{
    // Found by the state fuzzer: a lone continuation byte read as "1" by the check and as
    // nothing by the decoder, which then gave 0 bytes.
    const char bytes[] = "\xb1.e-2147483649";
    // The length is given explicitly, less the terminating null. 0xb1 is a UTF-8 continuation byte
    // with no lead byte before it; without its top bit it is 0x31, the digit '1'.
    const auto text = juce::String::fromUTF8 (bytes, (int) sizeof (bytes) - 1);
    juce::MemoryBlock out;
    EXPECT_FALSE (state::decodeBase64Safely (text, out, KorvaAudioProcessor::maxSlotBlobBytes));

    // Counts that are not plain ASCII digits: U+00B1, a stray byte after a real 1, a stray byte
    // before one, and the full-width digit one (U+FF11). "AAAA" holds 3 bytes, enough for a count
    // of 1, so the payload gives no reason to refuse. The third literal is split because a hex
    // escape would otherwise take in the following 1.
    for (const char* count : { "\xc2\xb1.AAAA", "1\xb1.AAAA", "\xae"
                                                              "1.AAAA",
                               "\xef\xbc\x91.AAAA" })
    {
        const auto other = juce::String::fromUTF8 (count);
        EXPECT_FALSE (state::decodeBase64Safely (other, out, KorvaAudioProcessor::maxSlotBlobBytes)) << count;
    }
}
