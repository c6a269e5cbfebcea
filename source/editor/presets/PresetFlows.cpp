#include "editor/presets/PresetFlows.h"

#include "editor/DialogStack.h"
#include "processor/PluginProcessor.h"
#include "state/PresetManager.h"
#include "ui/dialogs/DialogFactory.h"

namespace
{
const juce::String fallbackPresetId { korva::presets::fallbackPresetId };
const juce::String presetExtension { ".zov" };
const juce::String defaultSaveName { "My Preset" };

// The dialogs' texts.
const juce::String noticeButton { "OK" };
const juce::String loadFailedTitle { "Preset not loaded" };
const juce::String loadFailedMessage { "We couldn't load this preset. Please try again." };
const juce::String deleteTitle { "Delete Preset" };
const juce::String nothingToDeleteMessage { "No preset selected. Select a preset to delete." };
const juce::String factoryDeleteMessage { "Factory presets cannot be deleted." };
const juce::String deleteQuestion { "Are you sure you want to permanently delete" };
const juce::String deleteButton { "Delete" };
const juce::String deleteCancelButton { "Cancel" };
const juce::String deleteFailedMessage { "We couldn't delete this preset. Please try again." };
const juce::String invalidNameTitle { "Invalid Name" };
const juce::String invalidNameMessage { "This preset name can't be used. Please choose another name." };
const juce::String overwriteTitle { "Overwrite Preset" };
const juce::String overwriteQuestion { " already exists. Overwrite it?" };
const juce::String overwriteButton { "OVERWRITE" };
const juce::String overwriteCancelButton { "CANCEL" };
const juce::String saveTitle { "Save Preset" };
const juce::String savePrompt { "Enter a name for the new preset" };
const juce::String notSavedTitle { "Preset not saved" };
const juce::String saveFailedTitle { "Save Failed" };
const juce::String notSavedMessage { "We couldn't save your preset. Please try again." };

// The flash over the preset display after a load: one short pulse.
constexpr int flashFadeInMs = 50;
constexpr int flashFadeOutMs = 300;
constexpr float flashPeakAlpha = 0.4f;

/** The name a dialog shows for a preset: the last part of its id, or the whole id when
    the id cannot be split. */
juce::String presetNamePart (const juce::String& presetId)
{
    juce::String category, name;
    return korva::presets::splitPresetId (presetId, category, name) ? name : presetId;
}

juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}

/** Trims, then drops trailing dots and spaces, and trims again. */
juce::String trimNameEnd (juce::String name)
{
    name = name.trim();

    while (name.endsWithChar ('.') || name.endsWithChar (' '))
        name = name.dropLastCharacters (1);

    return name.trim();
}

bool isUnusableName (const juce::String& name)
{
    return name.isEmpty() || name == "." || name == "..";
}

/** The file a sanitised name is saved to and asked about before overwriting. */
juce::File userPresetFileFor (const PresetManager& manager, const juce::String& name)
{
    return fileBelow (manager.userDir, name + presetExtension);
}

} // namespace

PresetFlows::PresetFlows (KorvaAudioProcessor& processorToUse, PresetManager* presetManagerToUse, EditorLink linkToUse)
    : processor (processorToUse),
      presetManager (presetManagerToUse),
      link (std::move (linkToUse))
{
}

PresetFlows::~PresetFlows() = default;

//==============================================================================
juce::String PresetFlows::sanitisePresetName (const juce::String& typed)
{
    auto name = typed.trim();

    if (name.endsWithIgnoreCase (presetExtension))
        name = name.dropLastCharacters (presetExtension.length());

    // Characters that no file system takes in a name, and control characters.
    juce::String cleaned;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        cleaned += (c < 0x20 || juce::String ("\"*/:<>?\\|").containsChar (c)) ? juce::juce_wchar (' ') : c;
    }

    while (cleaned.contains ("  "))
        cleaned = cleaned.replace ("  ", " ");

    cleaned = trimNameEnd (cleaned);

    if (isUnusableName (cleaned))
        return {};

    // The name and its ".zov" must also fit a file name's 255 bytes: 64 characters of
    // four bytes each would not.
    if (cleaned.length() > maxPresetNameLength || cleaned.getNumBytesAsUTF8() > maxPresetNameBytes)
    {
        cleaned = cleaned.substring (0, maxPresetNameLength);

        while (cleaned.getNumBytesAsUTF8() > maxPresetNameBytes)
            cleaned = cleaned.dropLastCharacters (1);

        cleaned = trimNameEnd (cleaned);

        if (isUnusableName (cleaned))
            return {};
    }

    return cleaned;
}

//==============================================================================
void PresetFlows::loadPresetByName (const juce::String& presetId)
{
    if (presetManager == nullptr)
        return;

    if (link.dismissPresetBrowser)
        link.dismissPresetBrowser();

    // The id is taken as it stands: blanks at its ends belong to the file name it names.
    auto id = presetId;

    if (id.trim().isEmpty())
        id = chooseDefaultPresetId();

    // The preset lands in the processor's active slot, whichever slot the editor showed:
    // that slot takes the id as requested (not the file's path) and a fresh baseline, and
    // the bypass stays as it is.
    const auto preset = presetManager->readPresetFile (resolvePresetFile (*presetManager, id));

    if (! preset.has_value() || ! processor.loadPreset (preset->state, id))
    {
        showNotice (loadFailedTitle, loadFailedMessage);
        return;
    }

    if (link.refreshControls)
        link.refreshControls();

    flashPresetDisplay();

    if (link.dialogStack != nullptr)
        link.dialogStack->keepTopDialogInFront();

    if (link.updatePresetLabel)
        link.updatePresetLabel();
}

juce::String PresetFlows::chooseDefaultPresetId()
{
    if (link.buildPresetListIfNeeded)
        link.buildPresetListIfNeeded();

    juce::StringArray candidates { fallbackPresetId, "Default" };

    if (link.presetList)
        for (const auto& entry : link.presetList())
            candidates.add (entry.id);

    for (const auto& candidate : candidates)
        if (resolvePresetFile (*presetManager, candidate).existsAsFile())
            return candidate;

    return fallbackPresetId;
}

void PresetFlows::flashPresetDisplay()
{
    auto* overlay = link.presetFlashOverlay;

    if (overlay == nullptr)
        return;

    if (link.presetDisplay != nullptr)
        overlay->setBounds (link.presetDisplay->getBounds());

    overlay->toFront (false);
    overlay->start (EphemeralOverlay::pulse, flashFadeInMs, flashFadeOutMs, flashPeakAlpha, 1, clock());
    overlay->toFront (false);
}

//==============================================================================
void PresetFlows::doSavePreset()
{
    if (link.buildPresetListIfNeeded)
        link.buildPresetListIfNeeded();

    const auto current = link.currentPresetId ? link.currentPresetId().trim() : juce::String();
    auto initialName = defaultSaveName;

    if (current.isNotEmpty() && ! current.equalsIgnoreCase (fallbackPresetId))
        if (const auto name = presetNamePart (current).trim(); name.isNotEmpty())
            initialName = name;

    juce::WeakReference<PresetFlows> self (this);

    ZovDialog::Factory::showPresetNameDialog (link.dialogParent, saveTitle, savePrompt, initialName,
                                              [self] (int result, const juce::String& typed)
                                              {
                                                  if (self != nullptr)
                                                      self->handleSaveDialogResult (result, typed);
                                              });
}

void PresetFlows::handleSaveDialogResult (int result, const juce::String& typed)
{
    if (result != 1)
    {
        repaintEditor();
        return;
    }

    const auto name = sanitisePresetName (typed);

    if (name.isEmpty())
    {
        showNotice (invalidNameTitle, invalidNameMessage);
        repaintEditor();
        return;
    }

    // The file asked about here is the file savePresetWithName writes.
    if (presetManager != nullptr && userPresetFileFor (*presetManager, name).existsAsFile())
    {
        juce::WeakReference<PresetFlows> self (this);

        ZovDialog::Factory::showConfirm (link.dialogParent, overwriteTitle, quoted (name) + overwriteQuestion,
                                         overwriteButton, overwriteCancelButton,
                                         [self, name] (int answer)
                                         {
                                             if (self == nullptr)
                                                 return;

                                             if (answer == 1)
                                                 self->savePresetWithName (name);

                                             self->repaintEditor();
                                         });
        return;
    }

    savePresetWithName (name);
    repaintEditor();
}

void PresetFlows::savePresetWithName (const juce::String& name)
{
    if (presetManager == nullptr)
        return;

    const auto trimmed = name.trim();
    const auto id = "User/" + trimmed;
    PresetSaveResult result;

    if (trimmed.isEmpty())
    {
        result = { 1, "Preset name cannot be empty." };
    }
    else if (trimmed.startsWithIgnoreCase ("Factory/"))
    {
        result = { 1, "Cannot save into Factory." };
    }
    else
    {
        // The name's own file, never one found by taking an extension off: "Lead.zov"
        // is saved as "Lead.zov.zov" and leaves "Lead.zov" alone. A name is joined as
        // typed: "~Lead" is a name, not a home folder.
        const auto file = userPresetFileFor (*presetManager, trimmed);

        if (! presetManager->isInsidePresetFolders (file) || ! file.isAChildOf (presetManager->userDir))
        {
            result = { 1, "Invalid user preset path." };
        }
        else
        {
            result = link.writePresetFile ? link.writePresetFile (file) : presetManager->savePresetFile (file);

            if (result.code == 0 && ! (file.existsAsFile() && file.getSize() > 0))
                result = { 6, notSavedMessage };
        }
    }

    if (result.code != 0)
    {
        showSaveFailure (result);
        return;
    }

    if (link.rebuildPresetList)
        link.rebuildPresetList();

    loadPresetByName (id);
}

void PresetFlows::showSaveFailure (const PresetSaveResult& result)
{
    // The reason is for diagnosis only; the user sees a fixed text chosen by the code.
    if (result.code == 1)
        showNotice (invalidNameTitle, invalidNameMessage);
    else if (result.code == 7)
        showNotice (saveFailedTitle, notSavedMessage);
    else
        showNotice (notSavedTitle, notSavedMessage);
}

//==============================================================================
void PresetFlows::confirmAndDeleteCurrent()
{
    if (link.buildPresetListIfNeeded)
        link.buildPresetListIfNeeded();

    const auto id = link.currentPresetId ? link.currentPresetId() : juce::String();

    if (id.trim().isEmpty())
    {
        showNotice (deleteTitle, nothingToDeleteMessage);
        return;
    }

    if (korva::presets::isFactoryPresetId (id))
    {
        showNotice (deleteTitle, factoryDeleteMessage);
        return;
    }

    // The confirmation deletes the preset it names, even when the current preset
    // changes (a host recall) while it is open.
    juce::WeakReference<PresetFlows> self (this);

    ZovDialog::Factory::showConfirm (link.dialogParent, deleteTitle,
                                     deleteQuestion + "\n" + quoted (presetNamePart (id)) + "?",
                                     deleteButton, deleteCancelButton,
                                     [self, id] (int answer)
                                     {
                                         if (self == nullptr)
                                             return;

                                         if (answer != 1)
                                         {
                                             self->repaintEditor();
                                             return;
                                         }

                                         self->deleteConfirmed (id);
                                     });
}

void PresetFlows::deleteConfirmed (const juce::String& presetId)
{
    if (! deletePresetFile (presetId))
    {
        showNotice (deleteTitle, deleteFailedMessage);
        return;
    }

    if (link.rebuildPresetList)
        link.rebuildPresetList();

    loadPresetByName (fallbackPresetId);
    repaintEditor();
}

bool PresetFlows::deletePresetFile (const juce::String& presetId) const
{
    if (presetManager == nullptr || presetId.trim().isEmpty())
        return false;

    const auto file = resolvePresetFile (*presetManager, presetId);

    // An id that names nothing inside the preset folders is no preset: nothing of the
    // user's is deleted, and nothing is reported as deleted.
    if (file == juce::File())
        return false;

    return presetManager->deleteUserPresetFile (file);
}

//==============================================================================
void PresetFlows::showNotice (const juce::String& title, const juce::String& message)
{
    ZovDialog::Factory::showConfirm (link.dialogParent, title, message, noticeButton, {}, {});
}

void PresetFlows::repaintEditor()
{
    if (link.repaintEditor)
        link.repaintEditor();
}
