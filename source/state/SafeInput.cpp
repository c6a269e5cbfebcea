#include "state/SafeInput.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace korva::state
{
namespace
{
bool isAsciiDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

//==============================================================================
/** Measures how deep the elements of an XML text nest, reading it exactly the way
    juce::XmlDocument does (same characters, same skipping of comments, processing
    instructions, CDATA and entities) but with a counter instead of recursion.

    Only the plain subset of XML that JUCE itself writes is accepted. Anything else that
    could make the parser and this scan disagree about where markup starts (a DOCTYPE, a
    gap after "<", an unknown entity, a stray character inside a tag) counts as
    unreadable, and so does a document with far more attributes, children or entities
    than any of ours has: a document the scan rejects is never handed to the parser, so the scan
    only has to be exact on what it accepts. */
class XmlNestingScanner
{
public:
    XmlNestingScanner (juce::String::CharPointerType text, int maxDepthToAllow)
        : p (text), maxDepth (juce::jmax (0, maxDepthToAllow)), childrenAtDepth ((size_t) maxDepth + 2, 0)
    {
    }

    bool isWithinLimit() noexcept
    {
        for (;;)
        {
            const auto c = *p;

            if (c == 0)
                return depth == 0; // unclosed elements: the parser would fail as well

            if (c == '<')
            {
                const auto step = readMarkup();

                if (step == Step::reject)
                    return false;

                // The parser stops after the first element; what follows is never read.
                if (step == Step::rootClosed)
                    return true;
            }
            else if (c == '&')
            {
                if (! skipEntity())
                    return false;
            }
            else
            {
                ++p;
            }
        }
    }

private:
    enum class Step
    {
        carryOn,
        rootClosed,
        reject
    };

    juce::String::CharPointerType p;
    const int maxDepth;
    int depth = 0;
    int numEntities = 0;
    std::vector<int> childrenAtDepth; // elements seen so far inside each open element

    bool startsWith (const char* ascii) const noexcept
    {
        const auto length = (int) std::strlen (ascii);
        return juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (ascii), length) == 0;
    }

    /** Skips `prefixLength` characters, then everything up to and including `terminator`. */
    bool skipPast (int prefixLength, const char* terminator) noexcept
    {
        p += prefixLength;
        const auto index = p.indexOf (juce::CharPointer_ASCII (terminator));

        if (index < 0)
            return false;

        p += index + (int) std::strlen (terminator);
        return true;
    }

    Step readMarkup() noexcept
    {
        if (startsWith ("<!--"))
            return skipPast (4, "-->") ? Step::carryOn : Step::reject;

        // Only before the root (the XML header): inside an element the parser skips a
        // processing instruction, finds text, rewinds to read it, and never gets past.
        if (startsWith ("<?"))
            return depth == 0 && skipPast (2, "?>") ? Step::carryOn : Step::reject;

        if (startsWith ("<![CDATA["))
            return skipPast (9, "]]>") ? Step::carryOn : Step::reject;

        if (p[1] == '!')
            return Step::reject; // DOCTYPE and other declarations: never in our documents

        if (p[1] == '/')
            return readCloseTag();

        return readOpenTag();
    }

    Step readCloseTag() noexcept
    {
        // Like the parser: everything up to the next ">" belongs to the close tag.
        const auto index = p.indexOf ((juce::juce_wchar) '>');

        if (index < 0 || depth == 0)
            return Step::reject;

        p += index + 1;
        return --depth == 0 ? Step::rootClosed : Step::carryOn;
    }

    Step readOpenTag() noexcept
    {
        ++p; // '<'

        if (! isAsciiNameChar (*p))
            return Step::reject;

        skipName();
        int numAttributes = 0;

        if (depth > maxDepth || ++childrenAtDepth[(size_t) depth] > maxXmlChildrenPerElement)
            return Step::reject;

        for (;;)
        {
            if (! skipSpaceAndComments())
                return Step::reject;

            const auto c = *p;

            if (c == '/' && p[1] == '>')
            {
                p += 2;

                if (depth + 1 > maxDepth)
                    return Step::reject;

                return depth == 0 ? Step::rootClosed : Step::carryOn;
            }

            if (c == '>')
            {
                ++p;

                if (++depth > maxDepth)
                    return Step::reject;

                childrenAtDepth[(size_t) depth] = 0;
                return Step::carryOn;
            }

            if (! readAttribute() || ++numAttributes > maxXmlAttributesPerElement)
                return Step::reject;
        }
    }

    bool readAttribute() noexcept
    {
        if (! isAsciiNameChar (*p))
            return false;

        skipName();

        if (! skipSpaceAndComments() || *p != '=')
            return false;

        ++p;

        if (! skipSpaceAndComments())
            return false;

        const auto quote = *p;

        if (quote != '"' && quote != '\'')
            return false;

        ++p;

        for (;;)
        {
            const auto c = *p;

            if (c == 0)
                return false;

            if (c == quote)
            {
                ++p;
                return true;
            }

            if (c == '&')
            {
                if (! skipEntity())
                    return false;
            }
            else
            {
                ++p;
            }
        }
    }

    /** The parser's skipNextWhiteSpace inside a tag: blanks and comments. (It skips
        processing instructions there too; JUCE never writes one, so they are refused.) */
    bool skipSpaceAndComments() noexcept
    {
        for (;;)
        {
            p.incrementToEndOfWhitespace();

            if (startsWith ("<?"))
                return false;

            if (! startsWith ("<!--"))
                return true;

            if (! skipPast (4, "-->"))
                return false;
        }
    }

    /** Only the entities the parser reads to a fixed end: the five named ones and short
        numeric ones. Others make the parser read past quotes, so they are refused. */
    bool skipEntity() noexcept
    {
        ++p; // '&'

        // The parser appends each entity on its own; our documents hold few.
        if (++numEntities > maxXmlEntities)
            return false;

        for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            const auto length = (int) std::strlen (name);

            if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), length) == 0)
            {
                p += length;
                return true;
            }
        }

        if (*p != '#')
            return false;

        ++p;
        const bool hex = (*p == 'x' || *p == 'X');

        if (hex)
            ++p;

        int numDigits = 0;

        while (hex ? juce::CharacterFunctions::getHexDigitValue (*p) >= 0 : isAsciiDigit (*p))
        {
            ++p;
            ++numDigits;
        }

        if (numDigits == 0 || numDigits > (hex ? 6 : 7) || *p != ';')
            return false;

        ++p;
        return true;
    }

    static bool isAsciiNameChar (juce::juce_wchar c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isAsciiDigit (c)
               || c == '_' || c == '-' || c == ':' || c == '.';
    }

    void skipName() noexcept
    {
        while (isAsciiNameChar (*p))
            ++p;
    }
};

//==============================================================================
/** JUCE's UTF-8 pointer steps over as many bytes as a lead byte announces without
    looking at them, so a truncated sequence at the end of an outside text walks the
    parser past the terminator. Only well-formed UTF-8 (shortest forms, no lone
    continuation bytes) is handed on. */
bool isWellFormedUtf8 (const char* text, size_t numBytes) noexcept
{
    const auto* bytes = reinterpret_cast<const juce::uint8*> (text);

    for (size_t i = 0; i < numBytes;)
    {
        const auto lead = bytes[i];
        size_t extra = 0;

        if (lead < 0x80) extra = 0;
        else if (lead < 0xc2) return false; // a continuation byte, or an overlong two-byte form
        else if (lead < 0xe0) extra = 1;
        else if (lead < 0xf0) extra = 2;
        else if (lead < 0xf5) extra = 3;
        else return false;

        if (extra > numBytes - i - 1)
            return false;

        for (size_t k = 1; k <= extra; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

        // Overlong three- and four-byte forms, and code points past U+10FFFF.
        if ((lead == 0xe0 && bytes[i + 1] < 0xa0) || (lead == 0xf0 && bytes[i + 1] < 0x90)
            || (lead == 0xf4 && bytes[i + 1] > 0x8f))
            return false;

        i += extra + 1;
    }

    return true;
}

} // namespace

//==============================================================================
NumberText NumberText::scan (const juce::String& text, Form form, bool allowPlusSign)
{
    NumberText n;
    auto p = text.getCharPointer();
    int index = 0;
    const auto advance = [&p, &index]
    { ++p; ++index; };

    while (juce::CharacterFunctions::isWhitespace (*p))
        advance();

    n.start = n.end = index;

    if (*p == '-' || (allowPlusSign && *p == '+'))
    {
        n.negative = (*p == '-');
        advance();
    }

    const auto readDigits = [&] (bool countIntoInteger)
    {
        while (isAsciiDigit (*p))
        {
            const auto digit = (juce::uint32) (*p - '0');
            n.nonZeroMantissa = n.nonZeroMantissa || digit != 0;

            if (countIntoInteger)
                n.wrappedInteger = n.wrappedInteger * 10u + digit;

            ++n.mantissaDigits;
            advance();
        }
    };

    readDigits (true);

    if (form == Form::decimal && *p == '.')
    {
        advance();
        readDigits (false);
    }

    if (n.mantissaDigits == 0)
        return n;

    n.end = index;

    if (form != Form::decimal || (*p != 'e' && *p != 'E'))
        return n;

    // An exponent counts only with at least one digit; otherwise the number ends before "e".
    auto q = p + 1;
    int qIndex = index + 1;

    if (*q == '+' || *q == '-')
    {
        ++q;
        ++qIndex;
    }

    if (! isAsciiDigit (*q))
        return n;

    n.hasExponent = true;
    n.exponentDigitsStart = qIndex;

    while (isAsciiDigit (*q))
    {
        if (*q != '0' || n.exponentSignificantDigits > 0)
            ++n.exponentSignificantDigits;

        ++q;
        ++qIndex;
    }

    n.exponentDigitsEnd = n.end = qIndex;
    return n;
}

bool parseStrictDecimal (const juce::String& text, double& out)
{
    const auto s = text.trim();
    const auto n = NumberText::scan (s, NumberText::Form::decimal);

    // The characters read must be the whole text: no trailing letter, comma or second sign.
    if (n.mantissaDigits == 0 || n.start != 0 || n.end != s.length())
        return false;

    // An exponent too long for the framework's int reader keeps its meaning (infinity or zero).
    const auto readable = withBoundedExponent (s);
    auto reader = readable.getCharPointer();
    const auto value = juce::CharacterFunctions::readDoubleValue (reader);

    if (! std::isfinite (value))
        return false;

    out = value;
    return true;
}

juce::String withBoundedExponent (const juce::String& text)
{
    const auto n = NumberText::scan (text, NumberText::Form::decimal);

    // The framework accumulates the exponent in an int without an overflow check. Nine
    // significant digits always fit, and any longer exponent already means infinity or
    // zero, so it is written as 999999999 with its sign.
    constexpr int maxExponentSignificantDigits = 9;

    if (! n.hasExponent || n.exponentSignificantDigits <= maxExponentSignificantDigits)
        return text;

    return text.substring (0, n.exponentDigitsStart) + "999999999" + text.substring (n.exponentDigitsEnd);
}

bool leadingIntegerIsNonZero (const juce::String& text)
{
    return NumberText::scan (text, NumberText::Form::integer).nonZeroMantissa;
}

bool intAttributeIsNonZero (const juce::XmlElement& element, const juce::StringRef name)
{
    if (! element.hasAttribute (name))
        return false;

    return NumberText::scan (element.getStringAttribute (name), NumberText::Form::integer, false).wrappedInteger != 0;
}

//==============================================================================
bool isXmlNestingWithinLimit (const juce::String& text, int maxDepth)
{
    // strlen, not getNumBytesAsUTF8: the latter decodes, and stops early on bad bytes.
    const auto* raw = text.toRawUTF8();
    return isWellFormedUtf8 (raw, std::strlen (raw))
           && XmlNestingScanner (text.getCharPointer(), maxDepth).isWithinLimit();
}

bool isXmlNestingWithinLimit (const char* utf8, size_t numBytes, int maxDepth)
{
    if (utf8 == nullptr || numBytes > (size_t) std::numeric_limits<int>::max())
        return false;

    // Scan the characters the parser would see, decoded the same way.
    return isXmlNestingWithinLimit (juce::String::fromUTF8 (utf8, (int) numBytes), maxDepth);
}

namespace
{
/** Checks every element and bounds every number exponent. Attributes must be as the
    plug-in writes them: each name once, none that the tree reader would decode as base
    64. The element's attributes are a linked list, read by index, so each is visited
    once and the scan's bound keeps the pairwise name comparison small. The depth is
    already limited, so the recursion is too. */
bool acceptAndBoundAttributes (juce::XmlElement& element)
{
    if (element.isTextElement())
        return true;

    const auto count = element.getNumAttributes();

    if (count > maxXmlAttributesPerElement)
        return false;

    std::vector<std::pair<juce::String, juce::String>> attributes;
    attributes.reserve ((size_t) count);

    for (int i = 0; i < count; ++i)
    {
        const auto& name = element.getAttributeName (i);

        if (name.startsWith ("base64:"))
            return false;

        for (const auto& earlier : attributes)
            if (earlier.first == name)
                return false;

        attributes.emplace_back (name, element.getAttributeValue (i));
    }

    // Every number in outside XML is read by the framework sooner or later (parameter
    // values, flags): bound the exponents here so no caller can miss one.
    for (const auto& [name, value] : attributes)
    {
        const auto bounded = withBoundedExponent (value);

        if (bounded != value)
            element.setAttribute (name, bounded);
    }

    for (auto* child : element.getChildIterator())
        if (! acceptAndBoundAttributes (*child))
            return false;

    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseXmlTextSafely (const juce::String& text)
{
    if (! isXmlNestingWithinLimit (text))
        return {};

    auto xml = juce::parseXML (text);

    if (xml == nullptr || ! acceptAndBoundAttributes (*xml))
        return {};

    return xml;
}

std::unique_ptr<juce::XmlElement> readBinaryXmlSafely (const void* data, size_t size)
{
    // The same framing checks as AudioProcessor::getXmlFromBinary, which is what wrote it.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || size <= 8 || size > (size_t) std::numeric_limits<int>::max())
        return {};

    if (juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto stringLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (stringLength <= 0)
        return {};

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data) + 8,
                                              juce::jmin ((int) size - 8, stringLength));
    return parseXmlTextSafely (text);
}

//==============================================================================
bool decodeBase64Safely (const juce::String& text, juce::MemoryBlock& out, size_t maxBytes)
{
    // The count is read from the raw bytes: only plain ASCII digits may come before the
    // first ".". Anything else (a lone UTF-8 continuation byte, say) could read as a
    // digit or a dot to one reader and as something else to the decoder.
    const auto* raw = text.toRawUTF8();
    size_t numDigits = 0;
    size_t declaredBytes = 0;

    for (; raw[numDigits] != '.'; ++numDigits)
    {
        // At most seven digits: enough for the 1 MiB limit, and no overflow while reading.
        if (numDigits >= 7 || ! isAsciiDigit ((juce::juce_wchar) (juce::uint8) raw[numDigits]))
            return false;

        declaredBytes = declaredBytes * 10 + (size_t) (raw[numDigits] - '0');
    }

    if (numDigits < 1 || declaredBytes < 1 || declaredBytes > maxBytes)
        return false;

    // JUCE's decoder reads every character from '+' to 'z' as six bits and skips the rest.
    // getAndAdvance, like the decoder: it never steps past the end of malformed text.
    size_t carriers = 0;
    auto t = text.getCharPointer() + (int) (numDigits + 1);

    for (auto c = t.getAndAdvance(); c != 0; c = t.getAndAdvance())
        if (c >= '+' && c <= 'z')
            ++carriers;

    if (carriers < (declaredBytes * 8 + 5) / 6)
        return false;

    return out.fromBase64Encoding (text) && out.getSize() == declaredBytes;
}

#if ! JUCE_WINDOWS
bool readRegularFileAndClose (int fd, juce::int64 maxBytes, juce::MemoryBlock& out)
{
    out.reset();

    if (fd < 0)
        return false;

    struct stat info
    {
    };
    bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && (juce::int64) info.st_size <= maxBytes;

    if (ok)
    {
        // A regular file never blocks, but read it through an ordinary descriptor anyway.
        ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK);

        const auto limit = (size_t) maxBytes + 1; // one more, to see a file that grew
        juce::HeapBlock<char> buffer (juce::jmax ((size_t) 1, juce::jmin (limit, (size_t) info.st_size + 1)));
        const auto capacity = juce::jmin (limit, (size_t) info.st_size + 1);
        size_t total = 0;

        while (total < capacity)
        {
            const auto got = ::read (fd, buffer.get() + total, capacity - total);

            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
            {
                ok = got == 0;
                break;
            }

            total += (size_t) got;
        }

        ok = ok && (juce::int64) total <= maxBytes;

        if (ok)
            out.append (buffer.get(), total);
    }

    ::close (fd);
    return ok;
}
#endif

//==============================================================================
bool readRegularFileWithin (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& out)
{
    out.reset();

#if JUCE_WINDOWS
    if (! file.existsAsFile())
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk() || in.getTotalLength() > maxBytes)
        return false;

    in.readIntoMemoryBlock (out, (ssize_t) maxBytes + 1);
    return (juce::int64) out.getSize() <= maxBytes;
#else
    // Opened without blocking (a FIFO would wait for a writer forever), then checked on
    // the open descriptor, so a file swapped after the check is never read.
    return readRegularFileAndClose (::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC),
                                    maxBytes, out);
#endif
}

bool overwriteTargetAtomically (const juce::TemporaryFile& temporary)
{
#if JUCE_WINDOWS
    return temporary.overwriteTargetFileWithTemporary();
#else
    // rename(2) replaces an existing target atomically, and the temporary file is always
    // a sibling of the target, so the two are on one volume.
    return ::rename (temporary.getFile().getFullPathName().toRawUTF8(),
                     temporary.getTargetFile().getFullPathName().toRawUTF8())
           == 0;
#endif
}

#if ! JUCE_WINDOWS
bool writeAllSyncAndClose (int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    size_t done = 0;
    bool ok = true;

    while (ok && done < size)
    {
        const auto n = ::write (fd, bytes + done, size - done);

        if (n < 0 && errno == EINTR)
            continue;

        // A short count is not an error by itself (the next write says why), but no
        // progress is: both end the write.
        if (n <= 0)
            ok = false;
        else
            done += (size_t) n;
    }

    // The data must be on the disk before the rename makes it the target: otherwise a
    // crash can leave the new name pointing at an empty or partial file.
    while (ok && ::fsync (fd) != 0)
        ok = (errno == EINTR);

    // Some file systems report a failed write only when the file is closed.
    if (::close (fd) != 0 && errno != EINTR)
        ok = false;

    return ok;
}
#endif

DurableWrite writeFileDurably (const juce::TemporaryFile& temporary, const void* data, size_t size)
{
    if (data == nullptr && size > 0)
        return DurableWrite::couldNotWrite;

#if JUCE_WINDOWS
    bool written = false;

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return DurableWrite::couldNotOpen;

        written = out.write (data, size);
        out.flush();
        written = written && ! out.getStatus().failed();
    }

    // The stream does not report a short write: the size on disk tells.
    if (! written || temporary.getFile().getSize() != (juce::int64) size)
    {
        temporary.deleteTemporaryFile();
        return DurableWrite::couldNotWrite;
    }

    if (! overwriteTargetAtomically (temporary))
    {
        temporary.deleteTemporaryFile();
        return DurableWrite::couldNotReplace;
    }

    return DurableWrite::written;
#else
    const auto temporaryPath = temporary.getFile().getFullPathName();

    // O_EXCL: a name another writer has just taken is never written into, and a link
    // planted under the temporary's name is never followed.
    const auto fd = ::open (temporaryPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);

    if (fd < 0)
        return DurableWrite::couldNotOpen;

    if (! writeAllSyncAndClose (fd, data, size))
    {
        ::unlink (temporaryPath.toRawUTF8());
        return DurableWrite::couldNotWrite;
    }

    if (! overwriteTargetAtomically (temporary))
    {
        ::unlink (temporaryPath.toRawUTF8());
        return DurableWrite::couldNotReplace;
    }

    // The rename is a change to the folder; sync it too. The target already holds the
    // complete new file, so a folder that cannot be synced (some file systems refuse)
    // does not undo the write.
    const auto folderFd = ::open (temporary.getTargetFile().getParentDirectory().getFullPathName().toRawUTF8(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (folderFd >= 0)
    {
        ::fsync (folderFd);
        ::close (folderFd);
    }

    return DurableWrite::written;
#endif
}

} // namespace korva::state
