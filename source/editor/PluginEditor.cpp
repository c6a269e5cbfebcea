#include "editor/PluginEditor.h"

#include "editor/presets/MenuCallOutBox.h"
#include "ui/toolkit/Typefaces.h"

#include <BinaryData.h>

#include <cmath>

namespace ids = korva::params;

namespace
{
constexpr const char* productName = "KORVA";

bool isParameterOn (juce::AudioProcessorValueTreeState& state, const char* id)
{
    auto* parameter = state.getParameter (id);
    return parameter != nullptr && parameter->getValue() > 0.5f;
}
} // namespace

//==============================================================================
KorvaAudioProcessorEditor::KorvaAudioProcessorEditor (KorvaAudioProcessor& p)
    : zovAaxAutomation::Editor (p),
      processorRef (p),
      backgroundImage (juce::ImageCache::getFromMemory (BinaryData::PEDALS_BG_png, BinaryData::PEDALS_BG_pngSize)),
      presetManager (p.getPresetManager()),
      calloutLookAndFeel (getSharedCalloutLookAndFeel()),
      pedal (*this, p.getParameterTree(), isParameterOn (p.getParameterTree(), ids::bypassOn)),
      faders (*this, p.getParameterTree(), meterSources()),
      extraControlsPanel (p.getParameterTree(), panelClock),
      tuningPanel (p),
      header (*this, p.isSlotAActive())
{
    preloadEmbeddedTypefaces();

    zovUiShortcuts::readShortcutPreference (processorRef.getUiShortcutsSwitch(), productName);

    lookUpParameters();
    seedSwitchStates();

    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);

    for (juce::Component* panel : { static_cast<juce::Component*> (&extraControlsPanel),
                                    static_cast<juce::Component*> (&tuningPanel), static_cast<juce::Component*> (&infoPanel) })
        addChildComponent (*panel);

    updateShortcutsButton();

    buildOverlays();
    wireDialogsAndPresets();
    finishConstruction();

    // Every member is built and set: only now may a click, a key, the processor's change
    // messages or another editor's shortcut switch reach any of them.
    startListening();
}

void KorvaAudioProcessorEditor::startListening()
{
    header.sendClicksTo (*this, headerActions());
    infoPanel.sendClicksTo (*this);
    extraControlsPanel.sendClicksTo (*this);

    keyListener.emplace (*this, makeKeyListener());
    processorListening.emplace (processorRef, *this);
    joinShortcutSubscription();
}

std::unique_ptr<juce::KeyListener> KorvaAudioProcessorEditor::makeKeyListener()
{
    return std::make_unique<korva::commands::InfoKeyListener> (
        *this,
        [this]
        {
            korva::commands::KeyContext context;
            context.shortcutsEnabled = processorRef.areUiShortcutsOn();
            context.openDialogCount = dialogStack.openDialogCount;
            return context;
        },
        [this] (int command)
        { handleCommandMessage (command); });
}

korva::editor::HeaderBar::Actions KorvaAudioProcessorEditor::headerActions()
{
    korva::editor::HeaderBar::Actions actions;
    actions.toggleInfoPanel = [this]
    { toggleInfoPanel(); };
    actions.setExtraControlsOpen = [this] (bool open)
    { setExtraControlsOpen (open); };
    actions.showSlotMenu = [this] (korva::state::SlotId slot, BarButton& anchor)
    { showStateContextMenuForSlot (slot, anchor); };
    return actions;
}

korva::editor::FaderPair::LevelSources KorvaAudioProcessorEditor::meterSources()
{
    korva::editor::FaderPair::LevelSources sources;
    sources.input = [this]
    { return processorRef.getInputMeterLevel(); };
    sources.output = [this]
    { return processorRef.getOutputMeterLevel(); };
    sources.active = [this]
    { return metersActive; };
    return sources;
}

void KorvaAudioProcessorEditor::joinShortcutSubscription()
{
    // The Standalone joins no list (the call leaves the entry empty there).
    zovUiShortcuts::addShortcutSubscription (shortcutSubscription, processorRef.getUiShortcutsSwitch(), productName,
                                             processorRef.wrapperType, [this]
                                             { updateShortcutsButton(); });
}

void KorvaAudioProcessorEditor::lookUpParameters()
{
    auto& state = processorRef.getParameterTree();

    bypassParameter = state.getParameter (ids::bypassOn);
    filterParameter = state.getParameter (ids::filterButton);
    polarityParameter = state.getParameter (ids::wetPolarity);
    channelModeParameter = state.getParameter (ids::channelMode);
    limiterParameter = state.getParameter (ids::limiterButton);
    limiterChoice = dynamic_cast<juce::AudioParameterChoice*> (limiterParameter);
}

void KorvaAudioProcessorEditor::seedSwitchStates()
{
    // Each seed is the opposite of what the first synchronisation reads, so that it
    // applies every dependent visual once.
    const auto seed = [] (const juce::RangedAudioParameter* parameter)
    { return parameter == nullptr || parameter->getValue() <= 0.5f; };

    lastBypassOn = seed (bypassParameter);
    lastFilterPost = seed (filterParameter);
    lastPolarityInverted = seed (polarityParameter);
    lastDualMono = seed (channelModeParameter);
}

void KorvaAudioProcessorEditor::buildOverlays()
{
    // Added last, they lie above the other children until the first restacking.
    for (auto [overlay, id] : { std::pair { &bypassOverlay, "bypassOverlay" }, std::pair { &presetFlashOverlay, "presetFlashOverlay" },
                                std::pair { &highlightOverlay, "highlightOverlay" } })
    {
        overlay->setComponentID (id);
        addChildComponent (*overlay);
    }

    bypassOverlay.setInterceptsMouseClicks (false, false);
    bypassOverlay.setWantsKeyboardFocus (true);
    bypassOverlay.fillColour = juce::Colour (0xff000000);
    bypassOverlay.cornerRadius = 0.0f;

    presetFlashOverlay.fillColour = juce::Colour (0xffffffff);
    presetFlashOverlay.cornerRadius = 0.0f;
    presetFlashOverlay.roundedCorners = { false, false, false, false };
}

void KorvaAudioProcessorEditor::finishConstruction()
{
    updatePresetLabel();

    const auto layout = processorRef.getBusesLayout();
    lastInputChannels = layout.inputBuses.isEmpty() ? 0 : layout.getMainInputChannels();
    lastOutputChannels = layout.outputBuses.isEmpty() ? 0 : layout.getMainOutputChannels();
    updateChannelModeButton();

    setSize (editorWidth, editorHeight);
    syncUiFromParameters();

    lastThrottledTickMs = panelClock();
    startTimer (timerIntervalMs);
    timerAligner.start();
    timerCallback();
}

//==============================================================================
// The parts undo their own registrations as they go (button listeners, attachments,
// look-and-feels, meter sources, the delay control's gesture). What stays here is the
// order that the members' destruction cannot give.
KorvaAudioProcessorEditor::~KorvaAudioProcessorEditor()
{
    // A host may destroy the editor on a thread of its own: hold the message thread
    // still for the whole teardown, members and bases included (the lock is released by
    // the editor's first base, which goes last).
    holdMessageThreadForTeardown();

    // From here every handler returns at once: the dismissals below and the parts' own
    // teardown move focus, visibility and values, and none of that may reach back into
    // an editor that is going.
    isClosing = true;

    const bool uiAccess = korva::editor::mayTouchComponents();

    if (! uiAccess)
    {
        // No message manager: the tree goes as a whole; only what the editor owns is let go.
        presetCalloutHolder = nullptr;
        stateMenuHolder = nullptr;
        dialogStack.closeAllAtOnce (false);
        return;
    }

    // Nothing may tick into the parts while they go; a panel mid-fade lands where it ends.
    stopTimer();
    timerAligner.stop();
    cancelPendingUpdate();
    panelAnimator.cancelAllAnimations (true);

    // The call-outs hang from the editor with the editor as their listener, anchored to the
    // header: they close (without a fade) while both are still whole.
    dismissPresetCallouts();
    dismissStateContextMenu();

    // Whatever the dismissals left hanging from the editor (a box fading out, or one left
    // open because nothing is posted off the message thread while closing) is closed and
    // let go, so it deletes itself instead of being left to a parent that is going.
    korva::presets::closeHangingCallouts (*this, this);
    presetCalloutHolder = nullptr;
    stateMenuHolder = nullptr;

    // The dialog hosts are children the dialog stack owns: out of the tree and gone
    // without a fade, before the look-and-feel they draw with.
    dialogStack.closeAllAtOnce (true);
}
