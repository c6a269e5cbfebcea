#include "state/SlotSnapshot.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

namespace korva::state
{
namespace
{
const juce::Identifier paramType { "PARAM" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };
const juce::Identifier filterOffSentinelsVersion { "filterOffSentinelsVersion" };

bool isAsciiDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

//==============================================================================
/** Measures how deep the elements of an XML text nest, reading it exactly the way
    juce::XmlDocument does (same characters, same skipping of comments, processing
    instructions, CDATA and entities) but with a counter instead of recursion.

    Only the plain subset of XML that JUCE itself writes is accepted. Anything else that
    could make the parser and this scan disagree about where markup starts (a DOCTYPE, a
    gap after "<", an unknown entity, a stray character inside a tag) counts as
    unreadable: a document the scan rejects is never handed to the parser, so the scan
    only has to be exact on what it accepts. */
class XmlNestingScanner
{
public:
    XmlNestingScanner (juce::String::CharPointerType text, int maxDepthToAllow) noexcept
        : p (text), maxDepth (maxDepthToAllow)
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
    enum class Step { carryOn, rootClosed, reject };

    juce::String::CharPointerType p;
    const int maxDepth;
    int depth = 0;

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
                return ++depth > maxDepth ? Step::reject : Step::carryOn;
            }

            if (! readAttribute())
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

        if (lead < 0x80)       extra = 0;
        else if (lead < 0xc2)  return false; // a continuation byte, or an overlong two-byte form
        else if (lead < 0xe0)  extra = 1;
        else if (lead < 0xf0)  extra = 2;
        else if (lead < 0xf5)  extra = 3;
        else                   return false;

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

//==============================================================================
void migrateNode (juce::ValueTree node)
{
    if (node.hasType (paramType))
    {
        const auto id = node.getProperty (idProperty).toString();
        const auto v = (float) (double) node.getProperty (valueProperty);

        using namespace korva::params;

        if (id == hpfHz && std::abs (v - highPassScale.legacyOffValue) <= 0.0001f)
            node.setProperty (valueProperty, (double) highPassScale.offValue, nullptr);
        else if (id == lpfHz && std::abs (v - lowPassScale.legacyOffValue) <= 0.0001f)
            node.setProperty (valueProperty, (double) lowPassScale.offValue, nullptr);
    }

    for (auto child : node)
        migrateNode (child);
}

bool hasStateType (const juce::ValueTree& tree)
{
    return tree.isValid() && tree.getType() == juce::Identifier (parameterStateType);
}

} // namespace

//==============================================================================
void stripSnapshotOnlyState (juce::ValueTree& tree)
{
    tree.removeProperty ("isStateA", nullptr);
    tree.removeProperty ("presetName", nullptr);
    removeParamById (tree, korva::params::bypassOn);
}

void removeParamById (juce::ValueTree& tree, const juce::String& id)
{
    const auto matches = [&] (const juce::ValueTree& child)
    {
        return child.hasType (paramType) && child.getProperty (idProperty).toString() == id;
    };

    if (std::none_of (tree.begin(), tree.end(), matches))
        return;

    // Rebuilt rather than removed one by one: an outside tree may repeat the id
    // thousands of times, and each single removal moves every later child.
    std::vector<juce::ValueTree> kept;
    for (const auto& child : tree)
        if (! matches (child))
            kept.push_back (child);

    tree.removeAllChildren (nullptr);
    for (auto& child : kept)
        tree.appendChild (child, nullptr);
}

void migrateLegacyFilterBoundaryValues (juce::ValueTree& tree)
{
    if (! tree.isValid() || tree.hasProperty (filterOffSentinelsVersion))
        return;

    migrateNode (tree);
    tree.setProperty (filterOffSentinelsVersion, 1, nullptr);
}

bool isValidStateTree (const juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& parameters)
{
    if (! xml.getTagName().equalsIgnoreCase (parameterStateType))
        return false;

    std::vector<std::pair<juce::String, double>> seen;

    for (const auto* child : xml.getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("PARAM") || child->getNumChildElements() > 0)
            return false;

        if (! child->hasAttribute ("id") || ! child->hasAttribute ("value"))
            return false;

        const auto id = child->getStringAttribute ("id");

        if (id.isEmpty() || parameters.getParameter (id) == nullptr)
            return false;

        double value = 0.0;

        if (! parseStrictDecimal (child->getStringAttribute ("value"), value))
            return false;

        const auto earlier = std::find_if (seen.begin(), seen.end(), [&] (const auto& entry) { return entry.first == id; });

        if (earlier != seen.end())
        {
            if (earlier->second != value)
                return false;
        }
        else
        {
            seen.emplace_back (id, value);
        }
    }

    return true;
}

bool sanitiseParamList (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& parameters,
                        const juce::StringArray& excludedIds)
{
    if (! hasStateType (tree))
        return false;

    // The copy is built child by child, leaving out what is dropped: removing from a
    // full copy would move every later child on each removal.
    juce::ValueTree copy (tree.getType());
    copy.copyPropertiesFrom (tree, nullptr);
    std::set<juce::String> kept;

    for (const auto& original : tree)
    {
        auto child = original.createCopy();

        if (! child.hasType (paramType))
        {
            copy.appendChild (child, nullptr);
            continue;
        }

        const auto id = child.getProperty (idProperty).toString();
        auto* parameter = parameters.getParameter (id);

        if (parameter == nullptr || excludedIds.contains (id) || kept.count (id) > 0)
            continue; // the first occurrence of an id wins

        double parsed = 0.0;

        if (! parseStrictDecimal (child.getProperty (valueProperty).toString(), parsed))
            return false;

        const auto& range = parameter->getNormalisableRange();
        const auto clamped = (float) juce::jlimit ((double) range.start, (double) range.end, parsed);
        child.setProperty (valueProperty, (double) range.snapToLegalValue (clamped), nullptr);
        copy.appendChild (child, nullptr);
        kept.insert (id);
    }

    for (auto* p : parameters.processor.getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            const auto& id = ranged->paramID;

            if (! excludedIds.contains (id) && kept.count (id) == 0)
                mergeParamNode (copy, id, ranged->convertFrom0to1 (ranged->getDefaultValue()));
        }
    }

    tree = copy;
    return true;
}

void mergeParamNode (juce::ValueTree& tree, const juce::String& id, double value)
{
    auto node = tree.getChildWithProperty (idProperty, id);

    if (! node.isValid())
    {
        node = juce::ValueTree (paramType);
        node.setProperty (idProperty, id, nullptr);
        tree.appendChild (node, nullptr);
    }

    node.setProperty (valueProperty, value, nullptr);
}

bool parseStrictDecimal (const juce::String& text, double& out)
{
    const auto s = text.trim();
    auto t = s.getCharPointer();

    if (*t == '+' || *t == '-')
        ++t;

    int mantissaDigits = 0;

    while (isAsciiDigit (*t)) { ++t; ++mantissaDigits; }

    if (*t == '.')
    {
        ++t;
        while (isAsciiDigit (*t)) { ++t; ++mantissaDigits; }
    }

    if (mantissaDigits == 0)
        return false;

    if (*t == 'e' || *t == 'E')
    {
        ++t;

        if (*t == '+' || *t == '-')
            ++t;

        int exponentDigits = 0;
        while (isAsciiDigit (*t)) { ++t; ++exponentDigits; }

        if (exponentDigits == 0)
            return false;
    }

    if (! t.isEmpty())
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

juce::String withBoundedExponent (const juce::String& text)
{
    // Walks the number at the start of the text the way the framework's decimal reader
    // does (blanks, sign, digits, point, digits, exponent).
    auto p = text.getCharPointer();
    int index = 0;
    auto advance = [&p, &index] { ++p; ++index; };

    while (juce::CharacterFunctions::isWhitespace (*p))
        advance();

    if (*p == '+' || *p == '-')
        advance();

    int mantissaDigits = 0;
    while (isAsciiDigit (*p)) { advance(); ++mantissaDigits; }

    if (*p == '.')
    {
        advance();
        while (isAsciiDigit (*p)) { advance(); ++mantissaDigits; }
    }

    if (mantissaDigits == 0 || (*p != 'e' && *p != 'E'))
        return text;

    advance();
    if (*p == '+' || *p == '-')
        advance();

    const int digitsStart = index;
    int significantDigits = 0;

    while (isAsciiDigit (*p))
    {
        if (*p != '0' || significantDigits > 0)
            ++significantDigits;
        advance();
    }

    // The framework accumulates the exponent in an int without an overflow check. Nine
    // significant digits always fit, and any longer exponent already means infinity or
    // zero, so it is written as 999999999 with its sign.
    constexpr int maxExponentSignificantDigits = 9;

    if (significantDigits <= maxExponentSignificantDigits)
        return text;

    return text.substring (0, digitsStart) + "999999999" + text.substring (index);
}

namespace
{
void boundExponentsInAttributes (juce::XmlElement& element)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const auto& value = element.getAttributeValue (i);
        const auto bounded = withBoundedExponent (value);

        if (bounded != value)
            element.setAttribute (element.getAttributeName (i), bounded);
    }

    for (auto* child : element.getChildIterator())
        boundExponentsInAttributes (*child);
}
} // namespace

std::unique_ptr<juce::XmlElement> parseXmlTextSafely (const juce::String& text)
{
    if (! isXmlNestingWithinLimit (text))
        return {};

    auto xml = juce::parseXML (text);

    // Every number in outside XML is read by the framework sooner or later (parameter
    // values, flags): bound the exponents here so no caller can miss one. The depth is
    // already limited, so the walk's recursion is too.
    if (xml != nullptr)
        boundExponentsInAttributes (*xml);

    return xml;
}

bool decodeBase64Safely (const juce::String& text, juce::MemoryBlock& out, size_t maxBytes)
{
    const auto dot = text.indexOfChar ('.');

    // At most seven digits: enough for the 1 MiB limit, and no overflow while reading.
    if (dot < 1 || dot > 7)
        return false;

    size_t declaredBytes = 0;

    for (int i = 0; i < dot; ++i)
    {
        const auto c = text[i];

        if (! isAsciiDigit (c))
            return false;

        declaredBytes = declaredBytes * 10 + (size_t) (c - '0');
    }

    if (declaredBytes < 1 || declaredBytes > maxBytes)
        return false;

    // JUCE's decoder reads every character from '+' to 'z' as six bits and skips the rest.
    size_t carriers = 0;

    // getAndAdvance, like the decoder: it never steps past the end of malformed text.
    auto t = text.getCharPointer() + (dot + 1);

    for (auto c = t.getAndAdvance(); c != 0; c = t.getAndAdvance())
        if (c >= '+' && c <= 'z')
            ++carriers;

    if (carriers < (declaredBytes * 8 + 5) / 6)
        return false;

    return out.fromBase64Encoding (text);
}

} // namespace korva::state

//==============================================================================
void KorvaAudioProcessor::captureCurrentSlotBlob (juce::MemoryBlock& out)
{
    out.reset();

    auto tree = parameters.copyState();
    tree.setProperty ("filterOffSentinelsVersion", 1, nullptr);
    korva::state::stripSnapshotOnlyState (tree);

    if (! tree.isValid())
        return;

    if (auto xml = tree.createXml())
        copyXmlToBinary (*xml, out);
}

bool KorvaAudioProcessor::isValidSlotBlob (const void* data, size_t size) const
{
    if (data == nullptr || size < 1 || size > maxSlotBlobBytes)
        return false;

    const auto xml = korva::state::readBinaryXmlSafely (data, size);

    if (xml == nullptr)
        return false;

    const auto tree = juce::ValueTree::fromXml (*xml);
    return tree.isValid() && tree.getType() == juce::Identifier (korva::state::parameterStateType);
}
