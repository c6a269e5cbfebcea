// Outside input that reaches JUCE's readers: the XML nesting guard, the safe binary XML
// and text parsers, and the checked base-64 decoder.

#include "AllocationProbe.h"
#include "StateTestSupport.h"
#include "support/TestProcesses.h"

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using korva::state::SlotId;

using namespace korva::statetest;
namespace state = korva::state;

namespace
{

// Builds depth opening tags and the same number of closing tags, so nested (3) gives
// "<a><a><a></a></a></a>". Every level has the same name, so both halves can grow in one loop
// without reversing the closing order.
juce::String nested (int depth, const juce::String& tag = "a")
{
    juce::String open, close;
    for (int i = 0; i < depth; ++i)
    {
        open << "<" << tag << ">";
        close << "</" << tag << ">";
    }
    return open + close;
}

/** Deep enough to overflow any thread's stack if it ever reached JUCE's recursive parser. */
juce::String veryDeep()
{
    // The text is 3,000,000 characters of opening tags with no closing ones. A stream collects
    // them so that the string is built once, at the end.
    juce::MemoryOutputStream out;
    for (int i = 0; i < 1000000; ++i)
        out << "<a>";
    return out.toString();
}

} // namespace

TEST (XmlNestingGuard, MeasuresDepthAsTheParserReadsIt)
{
    // The limit is inclusive and the root counts as level 1: 16 levels pass at 16, and 17 do not.
    // Rows whose tags are only text use a tight limit, so one miscounted tag flips the result: the
    // comment row has depth 1 and would reach 4 if its three "<a>" were counted.
    const struct
    {
        const char* name;
        juce::String text;
        int maxDepth;
        // True says only that the depth stays within the limit on text the guard can follow, not
        // that the text is a complete document. That is why empty text passes.
        bool ok;
    } cases[] {
        { "single element", "<a/>", 16, true },
        { "header and two levels", R"(<?xml version="1.0" encoding="UTF-8"?> <r x="1"><p id="a" value="1"/></r>)", 16, true },
        { "16 levels", nested (16), 16, true },
        { "17 levels", nested (17), 16, false },
        { "self-closing child past the limit", "<a><b/></a>", 1, false },
        { "tags inside a comment", "<r><!-- <a><a><a> --></r>", 1, true },
        { "tags inside CDATA", "<r><![CDATA[<a><a><a>]]></r>", 1, true },
        { "close tags inside an attribute", R"(<r v="</r><a><b>"><c/></r>)", 2, true },
        { "comment between attributes", R"(<r <!-- > --> v="1"><c/></r>)", 2, true },
        { "processing instruction before the root", "<?pi <a><a> ?><r><c/></r>", 2, true },
        { "processing instruction in content", "<r>x<?pi?>y</r>", 16, false }, // the parser would loop forever
        { "processing instruction in a tag", "<r <?pi?> v=\"1\"/>", 16, false },
        { "known entities", R"(<r v="&lt;&amp;&#60;&#x3C;">&gt;&quot;&apos;</r>)", 1, true },
        { "text after the root is never read", "<a/> trailing <<< &junk", 1, true },
        { "doctype", "<!DOCTYPE r [<!ENTITY e \"<a><a>\">]><r>&e;</r>", 16, false },
        { "unknown entity", R"(<r v="&e">;</r>)", 16, false },
        { "long numeric entity", "<r>&#12345678;</r>", 16, false },
        { "gap after <", "< a/>", 16, false },
        { "unterminated comment", "<r><!-- </r>", 16, false },
        { "unterminated attribute", R"(<r v="1></r>)", 16, false },
        { "attribute without quotes", "<r v=1></r>", 16, false },
        { "stray close tag", "</r>", 16, false },
        { "unclosed root", "<r><a></a>", 16, false },
        { "empty text", "", 16, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (state::isXmlNestingWithinLimit (c.text, c.maxDepth), c.ok) << c.name;
}

TEST (XmlNestingGuard, OnlyWellFormedUtf8ReachesTheParser)
{
    // JUCE's UTF-8 reader skips as many bytes as a lead byte announces, and decodes the
    // overlong form 0xC0 0xBC as '<': text it could misread is refused outright.
    const struct
    {
        const char* name;
        // Raw bytes, so the malformed sequences reach the guard without passing through a
        // juce::String. The overlong '<' literal is split in two because the "a" after \xbc would
        // otherwise be read as another hex digit of the escape.
        std::string bytes;
        bool ok;
    } cases[] {
        { "plain", "<r v=\"1\"/>", true },
        { "two- and four-byte characters", "<r v=\"\xc3\xa9\xf0\x9f\x98\x80\"/>", true },
        { "truncated sequence at the end", "<r/>\xf0", false },
        { "truncated sequence in a value", "<r v=\"\xe2\x82\"/>", false },
        { "lone continuation byte", "<r>\x80</r>", false },
        { "overlong '<'", "<r>\xc0\xbc"
                          "a/></r>",
          false },
        { "overlong three-byte form", "<r>\xe0\x80\xbc</r>", false },
        { "past U+10FFFF", "<r>\xf4\x90\x80\x80</r>", false },
        { "0xFF", "<r>\xff</r>", false },
    };

    // This overload takes a pointer and a length, so a sequence cut off at the end really is the
    // end: 0xF0 announces four bytes where only one is left.
    for (const auto& c : cases)
        EXPECT_EQ (state::isXmlNestingWithinLimit (c.bytes.data(), c.bytes.size()), c.ok) << c.name;

    // The same bytes framed as a host state never reach the parser either.
    const char truncated[] = "<KORVAStateV1 a=\"\xf0";
    // Subtracting 1 drops the literal's closing zero, which makes the lone 0xF0 the last byte of
    // the text handed over.
    const auto framed = frameText (juce::String::fromUTF8 (truncated, (int) sizeof (truncated) - 1));
    EXPECT_EQ (state::readBinaryXmlSafely (framed.getData(), framed.getSize()), nullptr);
}

TEST (XmlNestingGuard, DeepDocumentsAreRefusedWithoutRecursing)
{
    // Both entry points get the same text, plain and framed. Recursing a million levels would
    // crash the process instead of failing an expectation, so simply reaching the lines after each
    // call is part of the proof.
    const auto deep = veryDeep();
    EXPECT_EQ (state::parseXmlTextSafely (deep), nullptr);

    const auto framed = frameText (deep);
    EXPECT_EQ (state::readBinaryXmlSafely (framed.getData(), framed.getSize()), nullptr);

    // The counterpart to the refusals: a shallow document must still come through with its child,
    // or a parser that refused everything would pass this test.
    const auto fine = state::parseXmlTextSafely (R"(<KORVAParamsV1><PARAM id="korvaDrive" value="3"/></KORVAParamsV1>)");
    ASSERT_NE (fine, nullptr);
    EXPECT_EQ (fine->getNumChildElements(), 1);
}

TEST (SafeBinaryXml, FramingChecksMatchTheFramework)
{
    // The block starts with two 32-bit words, the magic and the text length, and the text follows
    // from byte 8. Each variant below is a copy with a single field changed, so a refusal can be
    // traced to that field.
    const auto good = frameText ("<r/>");

    auto truncatedLength = good; // n larger than the block: the text is cut to the block
    static_cast<juce::uint32*> (truncatedLength.getData())[1] = 1000;

    auto negativeLength = good;
    // All bits set is -1 when read as a signed 32-bit length and over four billion when read as
    // unsigned. Neither may be used as a size.
    static_cast<juce::uint32*> (negativeLength.getData())[1] = 0xffffffffu;

    auto zeroLength = good;
    static_cast<juce::uint32*> (zeroLength.getData())[1] = 0;

    auto badMagic = good;
    // Only the last of the four magic bytes changes, so a check that compared fewer than all four
    // would let this block through.
    static_cast<char*> (badMagic.getData())[3] = 0;

    const struct
    {
        const char* name;
        juce::MemoryBlock block;
        bool parses;
    } cases[] {
        { "good", good, true },
        { "length past the end", truncatedLength, true },
        { "length above 2^31", negativeLength, false },
        { "zero length", zeroLength, false },
        { "bad magic", badMagic, false },
        { "header only", juce::MemoryBlock (good.getData(), 8), false },
    };

    for (const auto& c : cases)
    {
        // Each block goes through both readers. The first expectation fixes the result and the
        // second ties it to JUCE's own, so a framework update that changes its framing rules shows
        // up here. Only null or not null is compared, since the two readers return separate
        // elements.
        const auto ours = state::readBinaryXmlSafely (c.block.getData(), c.block.getSize());
        const auto juces = juce::AudioProcessor::getXmlFromBinary (c.block.getData(), (int) c.block.getSize());
        EXPECT_EQ (ours != nullptr, c.parses) << c.name;
        EXPECT_EQ (ours != nullptr, juces != nullptr) << c.name;
    }

    // The size is plausible on purpose: a check of the size alone would go on to read through the
    // null pointer.
    EXPECT_EQ (state::readBinaryXmlSafely (nullptr, 100), nullptr);
}

TEST (SafeBase64, ChecksTheDeclaredSizeBeforeDecoding)
{
    // The encoded form is the byte count in decimal, a dot, then characters of 6 bits each. These
    // 5 bytes are 40 bits and need 7 characters, which is why "5.AB" is refused, while "1.AB" has
    // just the two characters that one byte needs.
    const juce::MemoryBlock payload ("\x01\x02\x03\x04\xff", 5);
    const auto encoded = payload.toBase64Encoding();
    const auto maxBytes = (size_t) KorvaAudioProcessor::maxSlotBlobBytes;

    // The row one past 1 MiB carries all the characters its count needs: 1048577 * 8 / 6 rounds up
    // to 1398103. The size limit is therefore the only reason left to refuse it. The row at
    // exactly 1 MiB is the reverse: an allowed count with too little text behind it.
    const struct
    {
        const char* name;
        juce::String text;
        bool ok;
    } cases[] {
        { "valid", encoded, true },
        { "negative count", "-1.A", false },
        { "count of 2 GiB", "2147483647.A", false },
        { "count past 32 bits", "99999999999.A", false },
        { "zero count", "0.", false },
        { "too short for the count", "5.AB", false },
        { "one past 1 MiB", "1048577." + juce::String::repeatedString ("A", 1398103), false },
        { "1 MiB with too few characters", "1048576.AAAA", false },
        { "sign before the count", "+" + encoded, false },
        { "no dot", "5", false },
        { "no count", ".AAAA", false },
        { "malformed UTF-8 at the end (read only up to the end)", juce::String::fromUTF8 ("1.AB\xf0", 5), true },
        { "blank in the count", "5 ." + encoded.fromFirstOccurrenceOf (".", false, false), false },
    };

    for (const auto& c : cases)
    {
        juce::MemoryBlock out;
        // Starts after the table has been built, so the row with 1.4 million characters does not
        // count as an allocation of the decoder.
        const LargestAllocationScope probe;
        bool ok = false;
        EXPECT_NO_THROW (ok = state::decodeBase64Safely (c.text, out, maxBytes)) << c.name;
        EXPECT_EQ (ok, c.ok) << c.name;

        if (LargestAllocationScope::isAvailable())
        {
            // A decoder that reserved the declared size first would ask for 1048576 bytes on the
            // "1048576.AAAA" row, 16 times this bound. The valid row needs only 5 bytes.
            EXPECT_LT (probe.largest(), (size_t) 64 * 1024) << c.name;
        }
    }

    // The table checks only the return value, so the decoded bytes are compared here. The
    // payload's 0xFF has all its bits set, which would reveal a lost or shifted bit.
    juce::MemoryBlock decoded;
    ASSERT_TRUE (state::decodeBase64Safely (encoded, decoded, maxBytes));
    EXPECT_EQ (decoded, payload);
}

TEST (SafeBase64, AllocationProbeSeesLargeRequests)
{
    // Shows that the probe would catch the unchecked decoder's allocation.
    if (! LargestAllocationScope::isAvailable())
        GTEST_SKIP() << "the sanitizer's allocator is in charge";

    juce::MemoryBlock out;
    const LargestAllocationScope probe;
    // One character follows the count, where 4,000,000 bytes would need 5,333,334. A request this
    // large can therefore come only from the declared count, not from the text.
    out.fromBase64Encoding ("4000000.A");
    EXPECT_GE (probe.largest(), (size_t) 4000000);
}

TEST (SafeNumbers, ExponentsTheFrameworkCannotReadAreBounded)
{
    // The result is text, with nothing but the exponent's digits replaced. Up to nine significant
    // digits stay as written, leading zeros not counted; longer exponents become 999999999, which
    // fits a 32-bit int. Sign, leading blanks and trailing characters survive, and "e2147483649"
    // is untouched because no number comes before the "e".
    const struct
    {
        const char* text;
        const char* bounded;
    } cases[] {
        { "1e5", "1e5" },
        { "-2.5E-300", "-2.5E-300" },
        { "1e000000000123", "1e000000000123" },
        { "1e999999999", "1e999999999" },
        { "1e2147483649", "1e999999999" },
        { "-1e-2147483649", "-1e-999999999" },
        { " 7.5e+12345678901x", " 7.5e+999999999x" },
        { "e2147483649", "e2147483649" },
        { "abc", "abc" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (state::withBoundedExponent (c.text), juce::String (c.bounded)) << c.text;
}

TEST (SafeNumbers, ParsedOutsideXmlCarriesOnlyReadableExponents)
{
    // The same bounding has to happen to attribute values during parsing, so that whoever reads a
    // number from the element later never meets the long exponent.
    const auto xml = state::parseXmlTextSafely (
        R"(<KORVAParamsV1><PARAM id="korvaDrive" value="3e-2147483649"/><PARAM id="korvaTone" value="2e2147483649"/></KORVAParamsV1>)");
    ASSERT_NE (xml, nullptr);

    const auto* drive = xml->getChildByAttribute ("id", "korvaDrive");
    const auto* tone = xml->getChildByAttribute ("id", "korvaTone");
    ASSERT_NE (drive, nullptr);
    ASSERT_NE (tone, nullptr);
    EXPECT_EQ (drive->getStringAttribute ("value"), "3e-999999999");
    // The bounded exponent is still far below what a double can hold, so the value reads as zero,
    // just as the number first written would.
    EXPECT_EQ (drive->getDoubleAttribute ("value"), 0.0);
    EXPECT_EQ (tone->getStringAttribute ("value"), "2e999999999");
}

TEST (SafeNumbers, ASnapshotWithHugeExponentsAppliesQuietly)
{
    // Found by fuzzing: the framework's number reader overflowed on these exponents when the
    // snapshot reached the parameter tree.
    KorvaAudioProcessor processor;
    // Built as an element rather than parsed from text, because parseXmlTextSafely would already
    // have shortened the exponents before they got into the blob.
    juce::XmlElement root ("KORVAParamsV1");
    root.setAttribute ("filterOffSentinelsVersion", 1);
    auto* drive = root.createNewChildElement ("PARAM");
    drive->setAttribute ("id", "korvaDrive");
    drive->setAttribute ("value", "1e-2147483649");
    auto* level = root.createNewChildElement ("PARAM");
    level->setAttribute ("id", "korvaLevel");
    level->setAttribute ("value", "5e2147483649");

    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (root, blob);

    // The checks below read the live parameters, so the paste into slot A has to reach the
    // parameter tree and not just the stored blob.
    EXPECT_TRUE (processor.pasteIntoSlot (SlotId::A, blob, {}));
    // getValue() is normalised to 0..1, so it is converted back to plain units first. The drive's
    // default is 5, so 0 shows that the tiny value was applied and not skipped. The huge level
    // ends at 12 instead of running off to infinity.
    EXPECT_FLOAT_EQ (processor.getParameterTree().getParameter ("korvaDrive")->convertFrom0to1 (processor.getParameterTree().getParameter ("korvaDrive")->getValue()), 0.0f);
    EXPECT_FLOAT_EQ (processor.getParameterTree().getParameter ("korvaLevel")->convertFrom0to1 (processor.getParameterTree().getParameter ("korvaLevel")->getValue()), 12.0f);
}

TEST (SafeFiles, WritersRacingOverAMissingTargetEachFindItWhole)
{
    // Instances of several host processes write the same shipped file at once on first
    // use; each checks what it wrote. No writer may find the target gone or cut short.
    const juce::TemporaryFile folder;
    // TemporaryFile only picks a free path; the folder itself has to be created there before
    // anything can be written into it.
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto target = folder.getFile().getChildFile ("Shared.zov");
    // 16 characters times 256 is 4096 bytes, all ASCII, so the size comparison in the writers
    // detects a file cut short.
    const juce::String content = juce::String::repeatedString ("0123456789abcdef", 256);

    constexpr int numWriters = 6, numRounds = 150;
    // The round starts at -1 so that writers already running wait until the main thread opens
    // round 0. finished is never reset: it counts up over all rounds to 6 * 150 = 900.
    std::atomic<int> round { -1 }, finished { 0 }, failures { 0 };
    std::vector<std::thread> writers;

    // w is captured by value because the loop goes on changing it while the threads run. The rest
    // is captured by reference, which is valid because the threads are joined before those
    // variables go out of scope.
    for (int w = 0; w < numWriters; ++w)
        writers.emplace_back ([&, w]
                              {
            for (int r = 0; r < numRounds; ++r)
            {
                // Holds the writer back until the target of round r has been deleted. The main
                // thread cannot move past r before this writer has counted itself as finished, so
                // no round is missed.
                while (round.load() < r)
                    std::this_thread::yield();

                // Each writer has a temporary of its own, so the target is the only file they
                // compete for. It sits in the target's folder, which keeps both on one volume.
                const juce::TemporaryFile temporary (target, folder.getFile().getChildFile ("writer" + juce::String (w) + ".tmp"));
                // The size is read straight after this writer's own replacement, while others may
                // still be replacing the target. A missing file has size 0, so a gap and a partial
                // file both count as failures.
                const bool written = temporary.getFile().replaceWithText (content)
                                     && state::overwriteTargetAtomically (temporary)
                                     && target.getSize() == (juce::int64) content.getNumBytesAsUTF8();

                if (! written)
                    ++failures;

                // Counted after a failure as well; otherwise the main thread would wait forever
                // for the round to end.
                ++finished;
            } });

    for (int r = 0; r < numRounds; ++r)
    {
        // The order matters: all writers are idle here, so the target is surely missing when the
        // next line releases them. In round 0 there is nothing to delete, which deleteFile() also
        // reports as success.
        EXPECT_TRUE (target.deleteFile());
        round = r;

        while (finished.load() < numWriters * (r + 1))
            std::this_thread::yield();
    }

    for (auto& writer : writers)
        writer.join();

    EXPECT_EQ (failures.load(), 0);
    EXPECT_EQ (target.loadFileAsString(), content);
    // Counted after the joins, when every writer's last temporary has been destroyed. Only the
    // target may remain.
    EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST (SafeFiles, ADurableWriteReplacesTheTargetOnlyWhenEveryByteWasTaken)
{
    // The file-size limit is process-wide: the cases run in a child of their own.
    if (! korva::test::isTestChild())
    {
        // The parent process only starts this same test again in a child and checks its exit code.
        // The cases write below "~", so the child gets an empty home, which has to exist until the
        // child has ended.
        const korva::test::ScopedFreshHome home;
        EXPECT_EQ (korva::test::runCurrentTestInChild (home.home()), 0);
        return;
    }

    struct Case
    {
        const char* what;
        juce::int64 limit; // 0: none
        size_t newSize;
        state::DurableWrite expected;
    };

    // The rows sit on both sides of the boundary: 1000 bytes fit a limit of 1000 but not 999. The
    // empty file uses a limit of 1 because 0 means no limit here.
    const Case cases[] = {
        { "no limit", 0, 1000, state::DurableWrite::written },
        { "the limit cuts the write short", 600, 1000, state::DurableWrite::couldNotWrite },
        { "a limit of one byte", 1, 2, state::DurableWrite::couldNotWrite },
        { "exactly at the limit", 1000, 1000, state::DurableWrite::written },
        { "one byte past the limit", 999, 1000, state::DurableWrite::couldNotWrite },
        { "an empty file", 1, 0, state::DurableWrite::written },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A folder for each case, so the count at the end of the loop sees only what this case
        // left behind.
        const auto folder = juce::File ("~").getChildFile (c.what);
        ASSERT_TRUE (folder.createDirectory().wasOk());
        const auto target = folder.getChildFile ("Mine.zov");

        // "old " times 187 is 748 bytes. They are written before any limit is set, so the old
        // content is complete even where the limit is smaller.
        const juce::MemoryBlock before (juce::String::repeatedString ("old ", 187).toRawUTF8(), 748);
        ASSERT_TRUE (target.replaceWithData (before.getData(), before.getSize()));

        juce::MemoryBlock fresh (c.newSize);
        for (size_t i = 0; i < c.newSize; ++i)
            fresh[i] = (char) ('a' + (char) (i % 26));

        // No row expects couldNotOpen, so a result that was never assigned could not pass.
        auto result = state::DurableWrite::couldNotOpen;
        {
            const juce::TemporaryFile temporary (target, folder.getChildFile ("Mine_temp.tmp"));
            // Declared after the temporary and so destroyed before it: the limit is lifted first,
            // then the temporary cleans up. Both are gone before the target is read and the
            // folder's entries are counted.
            std::optional<korva::test::ScopedFileSizeLimit> limit;
            if (c.limit > 0)
                limit.emplace (c.limit);
            result = state::writeFileDurably (temporary, fresh.getData(), fresh.getSize());
        }

        EXPECT_EQ (result, c.expected);

        juce::MemoryBlock after;
        ASSERT_TRUE (target.loadFileAsData (after));
        // Compared as text (empty blocks hold no data pointer to compare).
        const auto text = [] (const juce::MemoryBlock& b)
        { return b.isEmpty() ? std::string() : std::string (static_cast<const char*> (b.getData()), b.getSize()); };
        // A failed write must leave all 748 old bytes, not a mixture or a shortened file.
        EXPECT_EQ (text (after), text (c.expected == state::DurableWrite::written ? fresh : before));

        // Nothing is left beside the target, whatever happened.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    }

    // A temporary file's name already taken is never written into.
    const auto folder = juce::File ("~").getChildFile ("taken");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto taken = folder.getChildFile ("Mine_temp.tmp");
    ASSERT_TRUE (taken.replaceWithText ("someone else's"));
    {
        const juce::TemporaryFile temporary (folder.getChildFile ("Mine.zov"), taken);
        EXPECT_EQ (state::writeFileDurably (temporary, "new", 3), state::DurableWrite::couldNotOpen);
    }
    EXPECT_FALSE (folder.getChildFile ("Mine.zov").exists());

    // A target that cannot be replaced (a folder with content) stays; the temporary goes.
    const auto blocked = folder.getChildFile ("Blocked.zov");
    // create() also makes the missing parent, so Blocked.zov becomes a folder with a file in it,
    // which a file cannot replace.
    ASSERT_TRUE (blocked.getChildFile ("inside").create().wasOk());
    {
        const juce::TemporaryFile temporary (blocked, folder.getChildFile ("Blocked_temp.tmp"));
        EXPECT_EQ (state::writeFileDurably (temporary, "new", 3), state::DurableWrite::couldNotReplace);
        // Checked while the TemporaryFile object is still alive, so it is writeFileDurably that
        // removed the file and not the object's destructor.
        EXPECT_FALSE (temporary.getFile().exists());
    }
    EXPECT_TRUE (blocked.getChildFile ("inside").existsAsFile());
}
