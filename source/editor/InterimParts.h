#pragma once

// Stand-ins for the shortcut pieces (subscription list, preference file, key listener)
// until their own implementation is merged; the editor uses only these names.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

class KorvaAudioProcessor;
class KorvaAudioProcessorEditor;

namespace zovUiShortcuts
{
struct Subscription
{
    std::atomic<int>* enabledFlag = nullptr;
    juce::String productName;
    int wrapperType = 0;
    std::function<void()> onChanged;
};

inline void addShortcutSubscription (Subscription*) {}
inline void removeShortcutSubscription (Subscription*) {}
} // namespace zovUiShortcuts

inline juce::File getShortcutPreferenceFile (const juce::String& productName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Rescale-" + productName + "-Shortcuts";
    options.filenameSuffix = "pref";
    options.folderName = "~/.config/zovrin";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    return options.getDefaultFile();
}

inline void setUiShortcutsEnabled (KorvaAudioProcessor&, bool) {}

class InfoKeyListener : public juce::KeyListener
{
public:
    explicit InfoKeyListener (KorvaAudioProcessorEditor&) {}
    bool keyPressed (const juce::KeyPress&, juce::Component*) override { return false; }
};

