#include "ShortcutsTestSupport.h"

namespace korva::test::shortcuts
{

juce::File preferenceFile()
{
    return zovUiShortcuts::getShortcutPreferenceFile ("KORVA");
}

std::optional<juce::String> fileText (const juce::File& file)
{
    if (! file.existsAsFile())
        return std::nullopt;

    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes.toString();
}

StandInEditor::StandInEditor (juce::AudioProcessor::WrapperType type, const juce::String& product, int initialSwitch)
    : shortcutSwitch (initialSwitch), wrapperType (type)
{
    // The callback captures this, so the object has to stay at the address where it was built
    // while it is subscribed.
    joined = zovUiShortcuts::addShortcutSubscription (subscription, shortcutSwitch, product, type,
                                                      [this]
                                                      { changes.fetch_add (1); });
}

} // namespace korva::test::shortcuts
