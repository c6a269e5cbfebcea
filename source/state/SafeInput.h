#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The one guarded path for outside input: preset files, host states and pasted slot
    snapshots. Everything here reads documents that anyone may have written; what it
    lets through is what the plug-in itself writes, in shape and in size, so that the
    framework's readers behind it (which allocate what a text declares, recurse once per
    nesting level and keep duplicate attributes) never see anything else. */
namespace korva::state
{

//==============================================================================
// Numbers.

/** A number at the start of a text, scanned the way the framework's readers read one:
    leading blanks, an optional sign, digits, and for decimals an optional point with
    digits and an optional exponent. Only counts and positions are kept, so no text can
    overflow the reader. */
struct NumberText
{
    enum class Form
    {
        integer,
        decimal
    };

    int start = 0; ///< index just past the leading blanks
    int end = 0;   ///< index just past the number (== start when none)
    bool negative = false;
    int mantissaDigits = 0; ///< digits before and after the point
    bool nonZeroMantissa = false;
    juce::uint32 wrappedInteger = 0; ///< the integer digits modulo 2^32, as the framework's int reader keeps them
    bool hasExponent = false;        ///< an "e" or "E" followed by at least one digit
    int exponentDigitsStart = 0, exponentDigitsEnd = 0;
    int exponentSignificantDigits = 0;

    /** Scans the number at the start of text. allowPlusSign is false for the framework's
        int reader, which takes only "-". */
    static NumberText scan (const juce::String& text, Form form, bool allowPlusSign = true);
};

/** The strict decimal grammar of the state documents (sign, digits, point, digits,
    exponent, nothing else around the blanks), read to a finite double. */
bool parseStrictDecimal (const juce::String& text, double& out);

/** A number text whose exponent the framework could not read without int overflow gets
    an exponent it can read with the same meaning (infinity or zero); other texts are
    returned unchanged. */
juce::String withBoundedExponent (const juce::String& text);

/** The leading decimal integer of a text is not 0 (blanks, then an optional sign, then
    digits up to the first other character). */
bool leadingIntegerIsNonZero (const juce::String& text);

/** XmlElement::getIntAttribute (name, 0) != 0 for an outside document, read as the
    framework reads it (blanks, an optional "-", digits kept modulo 2^32) without its
    negation, which overflows for "-2147483648". */
bool intAttributeIsNonZero (const juce::XmlElement& element, const juce::StringRef name);

//==============================================================================
// XML.

/** Nesting depth guard for outside XML: JUCE's parser recurses once per level. */
inline constexpr int maxXmlNestingDepth = 16;

/** No element the plug-in writes has more than a dozen attributes (the host state's
    root). Far more means a document made to slow the readers down, whose attribute
    lookups are linear: refused before parsing. */
inline constexpr int maxXmlAttributesPerElement = 64;

/** The same for child elements (a parameter tree has sixteen) and for character
    references and entities in a whole document (only preset ids carry them, and an id
    has at most a few thousand characters). */
inline constexpr int maxXmlChildrenPerElement = 256;
inline constexpr int maxXmlEntities = 16384;

bool isXmlNestingWithinLimit (const char* utf8, size_t numBytes, int maxDepth = maxXmlNestingDepth);

/** The same guard on text that is already a juce::String (what the parser will read).
    Also refuses malformed UTF-8, and documents past the attribute, child and entity
    bounds above. */
bool isXmlNestingWithinLimit (const juce::String& text, int maxDepth = maxXmlNestingDepth);

/** Parses outside XML text: the scan above first, then the parser, then a check of what
    it built. Refused (null) when any element repeats an attribute name (the parser keeps
    both copies, and different readers would see different values) or carries an
    attribute whose name starts with "base64:" (ValueTree::fromXml would allocate the
    byte count it declares). Every attribute's number exponent is bounded (see
    withBoundedExponent). */
std::unique_ptr<juce::XmlElement> parseXmlTextSafely (const juce::String& text);

/** AudioProcessor::getXmlFromBinary for outside bytes, through parseXmlTextSafely. */
std::unique_ptr<juce::XmlElement> readBinaryXmlSafely (const void* data, size_t size);

//==============================================================================
// Base-64 text.

/** MemoryBlock::fromBase64Encoding for outside text. JUCE allocates whatever byte count
    the text declares before the ".", so the count is checked first, read exactly as the
    decoder reads it: one to seven plain ASCII digits before the first "." (a stray
    byte there would read differently in the check and in the decoder), from 1 to
    maxBytes, with enough characters after the "." to carry that many bytes. */
bool decodeBase64Safely (const juce::String& text, juce::MemoryBlock& out, size_t maxBytes);

//==============================================================================
// Entry points.

/** Runs a reader of outside input so that no exception leaves it: an exception that
    reaches a host can end the host. The guards above keep the framework from throwing
    on any document; this catches what is left (running out of memory, say). Returns
    false when something was thrown. */
template <typename Function>
bool runWithoutExceptions (Function&& function) noexcept
{
    try
    {
        function();
        return true;
    }
    catch (...)
    {
        return false;
    }
}

//==============================================================================
// Files.

/** Reads a regular file of at most maxBytes whole. False, without blocking, for
    anything that is not a regular file (a FIFO, a device, a socket, a folder), for a
    larger file and for one that cannot be read. */
bool readRegularFileWithin (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& out);

#if ! JUCE_WINDOWS
/** The same for a descriptor already opened on the file (without blocking, so a FIFO
    never waits for a writer); it is closed in every case. False for a descriptor below 0. */
bool readRegularFileAndClose (int fd, juce::int64 maxBytes, juce::MemoryBlock& out);

/** Writes every byte to an open file, checking each count (a full disk, a quota or a
    file-size limit lets a write take fewer bytes than given), syncs it and closes it.
    True only when all of that succeeded. */
bool writeAllSyncAndClose (int fd, const void* data, size_t size);
#endif

/** Moves a written temporary file over its target in one step, so whoever looks at the
    target (another instance, another host process) finds the old file or the new one and
    never nothing. The framework's own replace deletes a missing target before renaming,
    and a writer racing it loses its freshly written file in that gap. */
bool overwriteTargetAtomically (const juce::TemporaryFile& temporary);

/** How a durable write ended; the target is replaced only for `written`. */
enum class DurableWrite
{
    written,
    couldNotOpen,   ///< the temporary file could not be created
    couldNotWrite,  ///< a write took fewer bytes than given, or failed, or the data could not be synced
    couldNotReplace ///< the complete temporary file could not be moved over the target
};

/** Writes bytes to the temporary file and moves it over its target only once every byte
    is on the disk. A full disk, a quota or a file-size limit lets a write take fewer
    bytes than it was given, and the framework's stream does not report that: each count
    is checked here, the file is synced, then renamed over the target (see
    overwriteTargetAtomically), then the folder is synced so that the rename itself
    survives a crash. On any failure the temporary file is removed and the target is left
    exactly as it was. */
DurableWrite writeFileDurably (const juce::TemporaryFile& temporary, const void* data, size_t size);

} // namespace korva::state
