/*
 * Connects the editor's dialogs, preset operations and preset browser to the objects that carry
 * them out. wireDialogsAndPresets hands callbacks into the editor to the dialog stack and to a
 * PresetFlows, so both read the editor's current state when they need it instead of holding
 * copies. The preset list is scanned on first need and kept until a rebuild; the browser and the
 * flows share that one list. A choice in the browser comes back through its callbacks to the
 * forwarding methods here, which do nothing before the wiring has run or once the editor is
 * closing.
 */
#include "editor/PluginEditor.h"

#include "editor/presets/PresetBrowser.h"
#include "editor/presets/PresetFlows.h"
#include "state/PresetManager.h"

// The editor's dialogs and presets: it keeps its dialogs in a DialogStack, leaves the
// preset file work and its dialogs to PresetFlows, and opens the preset browser.

void KorvaAudioProcessorEditor::wireDialogsAndPresets()
{
    // This is the same overlay that syncBypass fades in and out, so the dialog stack and the
    // bypass sync act on one shared component.
    dialogStack.bypassOverlay = &bypassOverlay;
    dialogStack.isBypassOn = [this]
    { return isReadingOn (bypassParameter); };
    dialogStack.restackOverlays = [this]
    { restackOverlays(); };

    PresetFlows::EditorLink link;
    link.dialogParent = this;
    link.dialogStack = &dialogStack;
    link.presetDisplay = &header.presetDisplay;
    link.presetFlashOverlay = &presetFlashOverlay;
    link.dismissPresetBrowser = [this]
    { dismissPresetCallouts(); };
    link.buildPresetListIfNeeded = [this]
    {
        if (! presetListBuilt)
            rebuildPresetList();
    };
    link.rebuildPresetList = [this]
    { rebuildPresetList(); };
    // The spelled-out return type keeps this a reference to the editor's own vector; without it
    // the lambda would return a copy of the list at each call. A rebuild replaces the vector's
    // contents, so references to single entries must not be kept across one.
    link.presetList = [this]() -> const std::vector<PresetEntry>&
    { return presetList; };
    link.currentPresetId = [this]
    { return processorRef.getSlotsView().presetId (shownSlot()); };
    link.refreshControls = [this]
    {
        // The sync redraws only what differs from the last values seen. The calls after it set the
        // buttons from the parameters in either case.
        syncUiFromParameters();
        updateLimiterButton();
        updateFilterAndPhaseButtons();
        updateChannelModeButton();
    };
    link.updatePresetLabel = [this]
    { updatePresetLabel(); };
    link.repaintEditor = [this]
    { repaint(); };

    // The link is moved from here, so every callback must be set above this line.
    presetFlows = std::make_unique<PresetFlows> (processorRef, presetManager, std::move (link));
}

//==============================================================================
std::vector<std::unique_ptr<ZovDialog::EmbeddedDialogHost>>& KorvaAudioProcessorEditor::getDialogHosts()
{
    return dialogStack.dialogHosts;
}

void KorvaAudioProcessorEditor::refreshDialogStack()
{
    // While the editor closes, the hosts go without a fade and the bypass dimming is not
    // brought back.
    if (isClosing)
    {
        dialogStack.closeAllAtOnce (true);
        return;
    }

    dialogStack.refreshDialogStack();
}

void KorvaAudioProcessorEditor::releaseDialogHost (juce::Component* host)
{
    dialogStack.releaseDialogHost (host);
}

void KorvaAudioProcessorEditor::destroyDialogHost (juce::Component* host)
{
    dialogStack.destroyDialogHost (host);
}

//==============================================================================
void KorvaAudioProcessorEditor::rebuildPresetList()
{
    // Without a manager presetListBuilt stays false, so the next caller that needs the list tries
    // again.
    if (presetManager == nullptr)
        return;

    // What a save killed half-way left behind goes first, once it is surely nobody's
    // write in progress.
    presetManager->removeStaleTemporaries();

    auto scanned = korva::presets::listPresetFolder (presetManager->presetsRoot);
    presetList = std::move (scanned.entries);
    presetListIncomplete = scanned.incomplete;
    presetListBuilt = true;
}

void KorvaAudioProcessorEditor::showPresetCalloutMenu()
{
    if (isClosing)
        return;

    dismissStateContextMenu();

    // The list must exist before the setup below is given it. Later openings reuse it without
    // scanning the folder again.
    if (! presetListBuilt)
        rebuildPresetList();

    korva::presets::PresetBrowserSetup setup (*this, header.previousPresetButton, header.presetDisplay, header.nextPresetButton, presetList);
    setup.currentPresetId = processorRef.getSlotsView().presetId (shownSlot());
    setup.presetListIncomplete = presetListIncomplete;
    // A pointer to the editor's own record of expanded categories, which outlives any single
    // browser box.
    setup.expandedState = &expandedPresetCategories;
    setup.calloutLookAndFeel = calloutLookAndFeel.get();
    setup.boxListener = this;
    setup.animator = &panelAnimator;

    // The browser calls these only while the editor lives.
    setup.onPresetChosen = [this] (const juce::String& presetId)
    { loadPresetByName (presetId); };
    setup.onSavePreset = [this]
    { doSavePreset(); };
    setup.onDeleteCurrent = [this]
    { confirmAndDeleteCurrent(); };
    setup.onDismiss = [this]
    { dismissPresetCallouts(); };

    // The holder is what dismissPresetCallouts closes and what clearMenuHoverLocks asks whether
    // the browser still shows, so it is set as soon as the box exists.
    presetCalloutHolder = &korva::presets::showPresetBrowser (setup);
    restackOverlays();
}

//==============================================================================
void KorvaAudioProcessorEditor::loadPresetByName (const juce::String& presetId)
{
    // The pointer is null until wireDialogsAndPresets has run, so an early call is dropped. The
    // other forwarding methods below use the same guard.
    if (presetFlows != nullptr && ! isClosing)
        presetFlows->loadPresetByName (presetId);
}

void KorvaAudioProcessorEditor::doSavePreset()
{
    if (presetFlows != nullptr && ! isClosing)
        presetFlows->doSavePreset();
}

void KorvaAudioProcessorEditor::savePresetWithName (const juce::String& name)
{
    if (presetFlows != nullptr && ! isClosing)
        presetFlows->savePresetWithName (name);
}

void KorvaAudioProcessorEditor::confirmAndDeleteCurrent()
{
    if (presetFlows != nullptr && ! isClosing)
        presetFlows->confirmAndDeleteCurrent();
}
