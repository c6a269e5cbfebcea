#include "state/PresetManager.h"

std::atomic<bool> PresetManager::factoryPresetsInstalled { false };
std::atomic<bool> PresetManager::factoryPresetUpdateFailed { false };

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& params,
                              const juce::String& makerFolderName,
                              const juce::String& productFolderName,
                              std::atomic<int>* loadingFlag,
                              std::atomic<int>* mutedFlag,
                              std::function<void (const juce::String&)> onLoadCallback)
    : parameters (params), stateLoading (loadingFlag), dirtyTrackingMuted (mutedFlag),
      onLoad (std::move (onLoadCallback))
{
    presetsRoot = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                      .getChildFile (makerFolderName)
                      .getChildFile (productFolderName)
                      .getChildFile ("Presets");
    factoryDir = presetsRoot.getChildFile ("Factory");
    userDir = presetsRoot.getChildFile ("User");
}

PresetManager::~PresetManager() = default;

bool PresetManager::isValidPresetXml (const juce::String&) const { return false; }

juce::File PresetManager::getFactoryPresetFile (const juce::String& name) const
{
    return factoryDir.getChildFile (name.trim() + ".zov");
}

bool PresetManager::loadPresetFile (const juce::File&) { return false; }
PresetSaveResult PresetManager::savePresetFile (const juce::File&) { return { 7, "Could not serialise preset state." }; }
