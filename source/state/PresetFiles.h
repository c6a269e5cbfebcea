#pragma once

#include "state/OpenFolder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/** Outcome of writing a preset file: code 0 saved, 1 refused by the caller,
    2 to 7 the writer's failures; the reason is for diagnosis only. */
struct PresetSaveResult
{
    int code = 0;
    juce::String reason;
};

/** Reading and writing ".zov" preset files: the parameter tree's state as XML text, with
    the filter-off marker as the root's only property. */
namespace korva::state
{

/** Preset files are outside input; real ones are well under a kilobyte. */
inline constexpr juce::int64 maxPresetFileBytes = 1024 * 1024;

/** Whether a text is a preset document whose root is of the given state type. */
bool isValidPresetText (const juce::String& text, const juce::Identifier& stateType);

/** The state a preset file holds, checked and cleaned, ready to replace the parameters
    (files from before the current filter-off encoding are moved over first); nothing when
    the file is not a regular file of a usable preset. Changes nothing and never throws:
    a preset file is outside input. */
std::optional<juce::ValueTree> readPresetFile (const juce::File& file,
                                               const juce::AudioProcessorValueTreeState& parameters);

/** Writes a parameter state as the preset file of that name in an open folder, so that
    the name is replaced only by a complete new file. The caller has checked where the
    folder lies (code 1) and opened it (code 2); this reports codes 0 and 3 to 7. */
PresetSaveResult writePresetFile (const OpenFolder& folder, const juce::String& name, juce::ValueTree state);

} // namespace korva::state
