/*
 * Fills in JUCE's file options from the caller's two names; only the folder depends on the
 * platform, and no file is opened here.
 */
#include "ui/toolkit/UserFiles.h"

namespace zovrin::ui
{

juce::PropertiesFile::Options userFileOptions (const juce::String& applicationName, const juce::String& filenameSuffix)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = filenameSuffix;
#if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config/zovrin";
#else
    options.folderName = "zovrin";
#endif
    // Used on macOS only, where it picks the folder inside Library.
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    return options;
}

} // namespace zovrin::ui
