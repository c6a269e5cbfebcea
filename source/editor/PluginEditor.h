#pragma once

#include "processor/PluginProcessor.h"
#include "ui/toolkit/BarButton.h"
#include "ui/toolkit/Clock.h"
#include "ui/toolkit/ClockedAnimator.h"
#include "ui/toolkit/DelayControl.h"
#include "ui/toolkit/Faders.h"
#include "ui/toolkit/Knobs.h"
#include "ui/toolkit/LevelMeter.h"
#include "ui/toolkit/LookAndFeels.h"
#include "ui/toolkit/Overlays.h"
#include "ui/toolkit/TeardownLock.h"
#include "ui/toolkit/ToggleImageButton.h"
#include "ui/toolkit/VBlankTimerAligner.h"
#include "editor/DialogStack.h"
#include "editor/GestureShield.h"
#include "editor/KeyCommands.h"
#include "editor/Shortcuts.h"
#include "editor/presets/PresetFlows.h"
#include "editor/presets/PresetList.h"
#include "editor/parts/ExtraControlsPanel.h"
#include "editor/parts/FaderPair.h"
#include "editor/parts/HeaderBar.h"
#include "editor/parts/InformationPanel.h"
#include "editor/parts/Pedal.h"
#include "editor/parts/Registrations.h"
#include "editor/parts/TuningPanel.h"
#include "ui/dialogs/EmbeddedDialogHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class PresetManager;

/** The plug-in's one editor window: the pedal with its header, the information, extra-
    controls and tuning panels, and the overlays that dim, flash and highlight.

    It reads and changes the processor only through the processor's editor-access block.
    Everything runs on the message thread, except the destructor, which may run on a host
    thread and then takes the message-manager lock first. While the destructor runs
    (isClosing) every handler returns at once. */
class KorvaAudioProcessorEditor : private zovrin::ui::TeardownLock,
                                  public zovAaxAutomation::Editor,
                                  public juce::Button::Listener,
                                  public juce::ChangeListener,
                                  public juce::AsyncUpdater,
                                  public juce::Timer,
                                  public juce::ComponentListener,
                                  public ZovDialog::DialogStackOwner
{
public:
    explicit KorvaAudioProcessorEditor (KorvaAudioProcessor&);
    ~KorvaAudioProcessorEditor() override;

    static constexpr int editorWidth = 512;
    static constexpr int editorHeight = 528;
    static constexpr int timerIntervalMs = 16;

    /** One entry of the editor's preset list. */
    using PresetEntry = korva::presets::PresetEntry;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void handleCommandMessage (int commandId) override;

    void buttonClicked (juce::Button*) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;
    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    //==============================================================================
    // Layout.
    void restackOverlays();

    // Refresh.
    void syncUiFromParameters();
    void updateChannelModeButton();
    void updateFilterAndPhaseButtons();
    void updateLimiterButton();
    void updatePresetLabel();
    void flashHighlightFrame (juce::Component& target, float strength);
    static bool splitPresetId (const juce::String& id, juce::String& category, juce::String& name);
    static std::pair<juce::Colour, juce::Colour> headerToggleColours (bool active, bool darkText);

    // Commands.
    static void cycleChoiceParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id);
    void updateShortcutsButton();

    // Menus and header hover.
    void dismissPresetCallouts();
    void dismissStateContextMenu();
    void clearMenuHoverLocks();
    void recheckHeaderHover();

    // Slots: the label and buttons read the processor's slots (getSlotsView).
    /** Shows a slot whose state a copy, paste or reset just replaced. */
    void selectStateSlot (korva::state::SlotId slot);

    // Panels.
    void toggleInfoPanel();
    void setExtraControlsOpen (bool open);
    void toggleTuningPanel();
    void moveSlotHighlight (int slot);

    // Dialog stack: the editor's side of the dialogs, kept by dialogStack.
    std::vector<std::unique_ptr<ZovDialog::EmbeddedDialogHost>>& getDialogHosts() override;
    void refreshDialogStack() override;
    void releaseDialogHost (juce::Component* host) override;
    void destroyDialogHost (juce::Component* host);

    // Preset list, browser and the load, save and delete flows (kept by presetFlows).
    void rebuildPresetList();
    void showPresetCalloutMenu();
    void loadPresetByName (const juce::String& presetId);
    void doSavePreset();
    void savePresetWithName (const juce::String& name);
    void confirmAndDeleteCurrent();

    // Slot menu: filled in by its own work.
    void showStateContextMenuForSlot (korva::state::SlotId slot, BarButton& button);

    //==============================================================================
    // For tests only: nothing in the plug-in calls these. They read what the editor shows
    // and holds, step it as its window, the desktop or the clock would, and set states it
    // otherwise reaches only as it goes.

    // What the panels, overlays and timers are doing.
    bool isInfoPanelOpen() const noexcept;
    bool isTuningPanelOpen() const noexcept;
    /** True while a panel or menu fade runs. */
    bool isFading() const noexcept;
    /** False while the transport stands, so the meters rest. */
    bool areMetersActive() const noexcept;
    /** True while a change message from the processor waits for the editor to show. */
    bool hasPendingProcessorChange() const noexcept;
    /** How often the timers were put into the window's vertical blanks since it was shown. */
    int timerRestartCount() const noexcept;
    /** True while the timers follow the window's vertical blanks (not const: JUCE's
        VBlankAttachment answers only to a non-const caller). */
    bool areTimersFollowingBlanks();

    // The dialogs, menus and the preset list.
    const DialogStack& dialogs() const noexcept;
    /** The open preset browser's holder, or nullptr. */
    juce::Component* presetBrowser() const noexcept;
    /** Until when (millisecond counter) the preset browser command does not reopen the
        browser it has just closed. */
    juce::uint32 presetBrowserReopenGuardUntilMs() const noexcept;
    /** The open slot menu's holder, or nullptr. */
    juce::Component* slotMenu() const noexcept;
    /** The presets the arrows step through and the browser lists, in order; empty until
        first needed. */
    const std::vector<PresetEntry>& presets() const noexcept;

    // Stepping the editor as its window, the desktop or the clock would.
    /** Sets the clock that every fade, hold and delay of the editor reads (the panels,
        menus, pop-ups, overlays and dialogs); they move on when the timer ticks. */
    void useClock (std::function<juce::uint32()> source);
    /** Ends every panel fade where it would end. */
    void finishPanelFades();
    /** Hands a mouse-down to the desktop-wide listener that closes the information
        panel, as the desktop does for a click anywhere while the panel is open. */
    void reportDesktopMouseDown (const juce::MouseEvent&);
    /** Hands a key to the editor's shortcuts, as the window does with a key it gets. */
    bool handleKey (const juce::KeyPress&);

    // States the editor reaches otherwise only as it goes, and another picture.
    /** Marks the editor as closing, as its destructor does first (or as live again). */
    void markClosing (bool closing) noexcept;
    /** Replaces the picture that paint() draws. */
    void setBackgroundImage (const juce::Image&);
    /** Takes a call-out opened elsewhere as the open preset browser, or slot menu. */
    void holdPresetBrowser (juce::Component* box);
    void holdSlotMenu (juce::Component* box);
    /** Opens or closes a group of the preset browser as a click on its heading would. */
    void setPresetCategoryExpanded (const juce::String& category, bool expanded);

private:
    //==============================================================================
    /** Closes the information panel on a mouse-down anywhere on the desktop. */
    class ZovrinGlobalMouseCloser : public juce::MouseListener
    {
    public:
        explicit ZovrinGlobalMouseCloser (KorvaAudioProcessorEditor& owner) : editor (&owner) {}
        void mouseDown (const juce::MouseEvent&) override;

    private:
        juce::Component::SafePointer<KorvaAudioProcessorEditor> editor;
    };

    //==============================================================================
    // Members, in the order they are built.
    juce::RangedAudioParameter* bypassParameter = nullptr;
    juce::RangedAudioParameter* filterParameter = nullptr;
    juce::RangedAudioParameter* polarityParameter = nullptr;
    juce::RangedAudioParameter* channelModeParameter = nullptr;
    juce::RangedAudioParameter* limiterParameter = nullptr;
    juce::AudioParameterChoice* limiterChoice = nullptr;
    bool lastBypassOn = true, lastFilterPost = true, lastPolarityInverted = true, lastDualMono = true;
    int lastLimiterIndex = -1;
    KorvaAudioProcessor& processorRef;
    BraxLookAndFeel braxLookAndFeel;
    korva::editor::ScopedLookAndFeel editorLook { *this, braxLookAndFeel };
    juce::Image backgroundImage;
    PresetManager* presetManager = nullptr;
    std::vector<PresetEntry> presetList;
    bool presetListBuilt = false;
    /** The last scan of the preset folder left presets out: the browser says so. */
    bool presetListIncomplete = false;
    std::map<juce::String, bool> expandedPresetCategories;
    std::atomic<bool> processorChangePending { false };
    int lastInputChannels = -1, lastOutputChannels = -1;
    juce::uint32 lastThrottledTickMs = 0;
    /** The open dialogs. */
    DialogStack dialogStack { *this };
    /** Set first in the destructor: every handler returns at once from then on. */
    bool isClosing = false;
    std::shared_ptr<TransparentCalloutLookAndFeel> calloutLookAndFeel;
    juce::WeakReference<juce::Component> presetCalloutHolder, stateMenuHolder;
    /** Holds calloutReopenGuardMs: the browser is not reopened within 220 ms of a close. */
    korva::commands::PresetBrowserToggleGuard presetBrowserGuard;
    bool metersActive = true;
    ZovrinGlobalMouseCloser globalMouseCloser { *this };
    juce::uint32 lastOutsideClickMs = 0;
    juce::Point<int> lastOutsideClickPosition;
    bool tuningPanelOpen = false;
    bool bypassOverlayShown = false;
    /** The editor's clock: the timer's ticks, the outside clicks of the information
        panel and every fade read it; tests replace it through useClock. */
    zovrin::ui::MillisecondClock panelClock;

    //==============================================================================
    // The parts, each owning its controls, their bindings, layout and teardown. Built in
    // this order, so the pedal lies behind the panels and the header in front of them.
    korva::editor::Pedal pedal;
    korva::editor::FaderPair faders;
    korva::editor::ExtraControlsPanel extraControlsPanel;
    korva::editor::TuningPanel tuningPanel;
    korva::editor::InformationPanel infoPanel;
    korva::editor::HeaderBar header;
    EphemeralOverlay bypassOverlay, presetFlashOverlay, highlightOverlay;
    /** Fades the panels and menus and runs their delayed steps, on panelClock and the
        timer's ticks. */
    zovrin::ui::ClockedAnimator panelAnimator { panelClock };
    /** The information panel's desktop-wide click listener, registered while it shows. */
    korva::editor::ScopedGlobalMouseListener outsideClicks { globalMouseCloser };

    /** Loads, saves and deletes presets and raises their dialogs; built last, as it
        works on the controls and overlays above. */
    std::unique_ptr<PresetFlows> presetFlows;
    /** Keeps the editor's and the processor's 16 ms timers in the wake-ups of the window's
        vertical blank, so that an open editor adds none of its own on a 60 Hz screen. */
    zovrin::ui::VBlankTimerAligner timerAligner { *this, timerIntervalMs, [this]
                                                  { restartTimersTogether(); } };

    //==============================================================================
    // What lets others reach the editor: registered by startListening at the end of the
    // constructor, when every member above is whole, and, declared last, withdrawn
    // first. (The parts' button clicks are registered there too, held by the parts.)
    /** Another editor's SHORTCUTS toggle restyles this one's button through it. */
    zovUiShortcuts::Subscription shortcutSubscription;
    std::optional<korva::editor::ScopedChangeListener> processorListening;
    std::optional<korva::editor::ScopedKeyListener> keyListener;

    void restartTimersTogether();
    bool handleOutsideClick (const juce::MouseEvent&);
    /** Lets the clicks, keys, the processor's changes and the other editors' shortcut
        switch reach the editor; the constructor's last step. */
    void startListening();
    void joinShortcutSubscription();
    void lookUpParameters();
    void seedSwitchStates();
    std::unique_ptr<juce::KeyListener> makeKeyListener();
    korva::editor::HeaderBar::Actions headerActions();
    korva::editor::FaderPair::LevelSources meterSources();
    void buildOverlays();
    void finishConstruction();
    void wireDialogsAndPresets();

    void tickAnimations (juce::uint32 now);
    void throttledTick (juce::uint32 now);
    void syncBypass (bool bypassOn);
    void followActiveSlot();
    /** The slot the A and B buttons show as active (the processor's, as last followed). */
    korva::state::SlotId shownSlot() const noexcept;
    void showActiveSlot (korva::state::SlotId slot);
    void afterSlotSwitch();
    void stepPreset (int step);
    void copyActiveSlotToOther();
    void targetHighlightAt (juce::Component& target);
    /** Pulses the highlight overlay where it was last targeted (60 ms in, 260 ms out). */
    void startHighlightPulses (float peakAlpha, int pulses);
    void resetHeaderHoverNow();
    /** Lets the header's preset buttons hover again once no menu holds them. */
    void releaseMenuHoverLocks();
    bool isReadingOn (const juce::RangedAudioParameter* parameter) const;
    int readLimiterIndex() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvaAudioProcessorEditor)
};
