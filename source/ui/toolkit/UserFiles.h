#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace zovrin::ui
{

/** Where a small per-user file of the maker's lives ("<applicationName>.<suffix>"): on
    Linux in ~/.config/zovrin, beside the presets, where JUCE would use a visible
    ~/zovrin; elsewhere in the system's per-user settings folder, under "zovrin". The
    other options keep JUCE's defaults (XML, saved 3 s after a change, this user only). */
juce::PropertiesFile::Options userFileOptions (const juce::String& applicationName, const juce::String& filenameSuffix);

} // namespace zovrin::ui
