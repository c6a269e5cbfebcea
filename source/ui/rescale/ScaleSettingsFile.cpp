#include "ScaleSettingsFile.h"

#include "state/SafeInput.h"

#include <cstdlib>

namespace zovRescale
{
namespace
{
// PropertiesFile's XML form.
constexpr const char* fileTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";
constexpr const char* percentKey = "percent";

/** String::getIntValue, which reads UTF-8 text with atoi: on this platform that is
    strtol's value cut to an int, so it is written so here, without atoi's undefined
    overflow. */
int readIntegerAsTheFrameworkDoes (const juce::String& text)
{
    return (int) std::strtol (text.toRawUTF8(), nullptr, 10);
}

std::optional<int> readPercent (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! korva::state::readRegularFileWithin (file, maxScaleSettingsBytes, bytes))
        return std::nullopt;

    // Plain XML only: the binary forms (and the compressed one above all) are refused
    // here simply because they are not XML.
    const auto xml = korva::state::parseXmlTextSafely (
        juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()));

    if (xml == nullptr || ! xml->hasTagName (fileTag))
        return std::nullopt;

    // As PropertiesFile reads it: the last entry of a name wins, and an entry holding
    // XML stands for that XML as text, which reads as no number.
    std::optional<int> percent;

    for (auto* entry : xml->getChildWithTagNameIterator (valueTag))
    {
        if (entry->getStringAttribute (nameAttribute) != percentKey)
            continue;

        percent = entry->getFirstChildElement() != nullptr
                      ? 0
                      : readIntegerAsTheFrameworkDoes (entry->getStringAttribute (valueAttribute));
    }

    return percent;
}
} // namespace

std::optional<int> readScaleSettingsFile (const juce::File& file)
{
    std::optional<int> percent;
    korva::state::runWithoutExceptions ([&]
                                        { percent = readPercent (file); });
    return percent;
}

bool writeScaleSettingsFile (const juce::File& file, int percent)
{
    if (file == juce::File() || file.isDirectory() || file.getParentDirectory().createDirectory().failed())
        return false;

    juce::XmlElement document (fileTag);
    auto* entry = document.createNewChildElement (valueTag);
    entry->setAttribute (nameAttribute, percentKey);
    entry->setAttribute (valueAttribute, percent);

    // The framework's default text format: what PropertiesFile::saveAsXml writes.
    juce::MemoryOutputStream text;
    document.writeTo (text);

    const juce::TemporaryFile temporary (file);
    return korva::state::writeFileDurably (temporary, text.getData(), text.getDataSize())
           == korva::state::DurableWrite::written;
}

} // namespace zovRescale
