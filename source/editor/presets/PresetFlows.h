#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/presets/PresetList.h"
#include "ui/toolkit/Clock.h"
#include "ui/toolkit/Overlays.h"

#include <functional>
#include <vector>

class DialogStack;
class KorvaAudioProcessor;
class PresetManager;
struct PresetSaveResult;

/*  The editor's three preset operations and the dialogs they raise: load a preset by its
    id, save the current state as a new or replaced user preset, delete the current user
    preset. The PresetManager does the file work; this class picks the file, refuses bad
    names and factory presets, asks the user, reports failures with fixed texts and brings
    the editor up to date after a load; the processor's slots take the preset in.

    The editor owns one and forwards its preset actions to it. What the flows need of the
    editor (its preset list, its current preset, its controls) comes through EditorLink.
    Dialog callbacks hold weak references: once the editor (and so this object) is gone,
    a late dialog result does nothing. Message thread only.
*/
class PresetFlows
{
public:
    /** What the flows take from the editor. Every function may be left empty. */
    struct EditorLink
    {
        /** The component the dialogs open over: the editor, a DialogStackOwner. */
        juce::Component* dialogParent = nullptr;
        /** Keeps the top dialog in front of the load flash (may be null). */
        DialogStack* dialogStack = nullptr;
        /** The preset display and the overlay that flashes over it after a load. */
        juce::Component* presetDisplay = nullptr;
        EphemeralOverlay* presetFlashOverlay = nullptr;

        /** Writes the current state to a preset file; empty means the preset manager's
            savePresetFile. */
        std::function<PresetSaveResult (const juce::File&)> writePresetFile;

        std::function<void()> dismissPresetBrowser;
        /** Builds the preset list when it was never built. */
        std::function<void()> buildPresetListIfNeeded;
        std::function<void()> rebuildPresetList;
        /** The editor's preset list, in list order. */
        std::function<const std::vector<korva::presets::PresetEntry>&()> presetList;

        /** The preset id of the slot the editor shows as current. */
        std::function<juce::String()> currentPresetId;

        /** Brings every control in line with the parameters after a load. */
        std::function<void()> refreshControls;
        std::function<void()> updatePresetLabel;
        std::function<void()> repaintEditor;
    };

    /** presetManager may be null: load and save then do nothing and a delete fails. */
    PresetFlows (KorvaAudioProcessor& processor, PresetManager* presetManager, EditorLink link);
    ~PresetFlows();

    /** Loads a preset by its id; an empty id picks the default preset. */
    void loadPresetByName (const juce::String& presetId);

    /** The "Save Preset" action: asks for a name, checks it, asks before overwriting. */
    void doSavePreset();

    /** Saves the current state as "User/" + name and loads it. */
    void savePresetWithName (const juce::String& name);

    /** The "Delete Current Preset" action. */
    void confirmAndDeleteCurrent();

    /** A typed preset name made safe for a file name; empty when it cannot be used. */
    static juce::String sanitisePresetName (const juce::String& typed);

    /** Stamps the start of the load flash; tests replace it. */
    zovrin::ui::MillisecondClock clock;

    static constexpr int maxPresetNameLength = 64;
    /** A file name holds at most 255 bytes, and the name is followed by ".zov". */
    static constexpr size_t maxPresetNameBytes = 255 - 4;

private:
    void showNotice (const juce::String& title, const juce::String& message);
    void showSaveFailure (const PresetSaveResult& result);
    void handleSaveDialogResult (int result, const juce::String& typed);
    void deleteConfirmed (const juce::String& presetId);
    bool deletePresetFile (const juce::String& presetId) const;
    juce::String chooseDefaultPresetId();
    void flashPresetDisplay();
    void repaintEditor();

    KorvaAudioProcessor& processor;
    PresetManager* presetManager = nullptr;
    EditorLink link;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetFlows)
    JUCE_DECLARE_NON_COPYABLE (PresetFlows)
};
