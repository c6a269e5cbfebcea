#include "state/PresetManager.h"

#include <mutex>

std::atomic<bool> PresetManager::factoryPresetsInstalled { false };
std::atomic<bool> PresetManager::factoryPresetUpdateFailed { false };

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& params,
                              const juce::String& makerFolderName,
                              const juce::String& productFolderName,
                              StateSource source)
    : PresetFolders (makerFolderName, productFolderName), parameters (params), stateForSave (std::move (source))
{
    // Failures here surface later: the sync reports them, and loads and saves fail.
    createFolders();

    const FactoryPresets factory (*this, [this] (const juce::String& text)
                                  { return isValidPresetXml (text); });

    // Instances constructed at once in this process take turns: the first installs and
    // the others find every file up to date, instead of all writing the same files.
    static std::mutex firstUse;
    const std::scoped_lock turn (firstUse);

    bool expected = false;
    if (factoryPresetsInstalled.compare_exchange_strong (expected, true))
        factory.install();

    factoryPresetUpdateFailed.store (! factory.sync());

    // The parameters still hold their defaults here, so this writes the default preset,
    // into a real Factory folder only (as the install and the sync).
    if (const auto defaultFile = getFactoryPresetFile ("Default");
        ! defaultFile.existsAsFile() && factory.isWritableTarget (defaultFile))
        savePresetFile (defaultFile);
}

PresetManager::~PresetManager() = default;

bool PresetManager::isValidPresetXml (const juce::String& text) const
{
    return korva::state::isValidPresetText (text, parameters.state.getType());
}

std::optional<PresetFileContent> PresetManager::readPresetFile (const juce::File& file) const
{
    auto state = korva::state::readPresetFile (file, parameters);

    if (! state.has_value())
        return std::nullopt;

    return PresetFileContent { std::move (*state), presetIdOf (file) };
}

PresetSaveResult PresetManager::savePresetFile (const juce::File& target)
{
    // Whatever path a caller was handed (an id from a host state, say), nothing is ever
    // written outside the preset folders.
    if (! isInsidePresetFolders (target))
        return { 1, "Invalid user preset path." };

    return korva::state::writePresetFile (target, stateForSave ? stateForSave() : parameters.copyState());
}
