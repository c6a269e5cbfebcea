#pragma once

#include "editor/Shortcuts.h"
#include "support/TestProcesses.h"

#include <atomic>
#include <optional>

namespace korva::test::shortcuts
{

/** The preference file under the current HOME, and its folder. */
juce::File preferenceFile();

/** The file's bytes, or nullopt when there is no file. */
std::optional<juce::String> fileText (const juce::File& file);

/** An open editor as far as the subscription list sees it: a switch, an entry and a
    count of the changes it was told about. */
struct StandInEditor
{
    explicit StandInEditor (juce::AudioProcessor::WrapperType type, const juce::String& product = "KORVA", int initialSwitch = 1);

    bool joined = false;
    std::atomic<int> shortcutSwitch;
    std::atomic<int> changes { 0 };
    juce::AudioProcessor::WrapperType wrapperType;
    zovUiShortcuts::Subscription subscription;
};

} // namespace korva::test::shortcuts
