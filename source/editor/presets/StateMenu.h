#pragma once

#include "state/SlotId.h"
#include "ui/toolkit/BarButton.h"
#include "ui/toolkit/ClockedAnimator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

class KorvaAudioProcessor;

namespace korva::presets
{

/** A copied state slot, shared by every editor of every instance in the process, so that
    a slot can be carried from one instance to another. */
struct StateClipboard
{
    juce::CriticalSection lock; // guards every field; held only while copying in or out
    juce::MemoryBlock snapshot;
    juce::String presetId;
    bool dirty = false;
    bool hasBaseline = false;
    std::vector<float> values; // the slot's 15 tracked values, normalised
};

/** The process's clipboard, made on first use. */
StateClipboard& getStateClipboard();

/** What the editor shows for one slot: its preset id, edited flag and cached values. */
struct SlotCacheView
{
    juce::String presetId;
    bool dirty = false;
    bool hasBaseline = false;
    std::array<float, 15> values {};
};

/*  The four-row menu of a state slot: copy it onto the other slot, copy it to the
    clipboard, paste the clipboard into it, reset it to the defaults. It draws nothing
    itself (nor does its call-out): only the buttons show.
*/
class ZovStateMenu : public juce::Component
{
public:
    static constexpr int menuWidth = 160;
    static constexpr int menuHeight = 128;
    static constexpr int rowHeight = 32;

    explicit ZovStateMenu (korva::state::SlotId slot);

    void paint (juce::Graphics&) override {}
    void resized() override;

    /** Adds and styles a row; a click runs the action and then closes the menu. */
    void setupButton (BarButton& button, std::function<void()> action, bool roundTopLeft, bool roundTopRight,
                      bool roundBottomLeft, bool roundBottomRight);

    // Declared before the buttons, so that the buttons go first (last to first).
    std::function<void()> onClose;
    BarButton copyToOtherButton;
    BarButton copyStateButton;
    BarButton pasteStateButton;
    BarButton resetToDefaultButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZovStateMenu)
};

/** What the editor hands over to open a slot's menu. Every function is optional and is
    called only while the editor still exists. */
struct StateMenuSetup
{
    using SlotId = korva::state::SlotId;

    StateMenuSetup (juce::Component& editorToUse, KorvaAudioProcessor& processorToUse, SlotId slotToUse,
                    BarButton& anchorButton)
        : editor (editorToUse), processor (processorToUse), slot (slotToUse), anchor (anchorButton)
    {
    }

    juce::Component& editor; // the box's parent
    KorvaAudioProcessor& processor;
    SlotId slot;
    BarButton& anchor; // the slot's button

    juce::LookAndFeel* calloutLookAndFeel = nullptr;
    juce::ComponentListener* boxListener = nullptr;
    /** Fades the menu in; the owner ticks it. Without one the menu shows at once. */
    zovrin::ui::ClockedAnimator* animator = nullptr;

    std::function<SlotCacheView (SlotId slot)> readSlotCache;
    std::function<void (SlotId slot)> selectStateSlot;
    std::function<void (SlotId slot)> moveSlotHighlight;
    std::function<void (SlotId slot, float strength)> flashHighlightFrame;
    std::function<void()> closeMenu; // the editor's dismissal of the slot menu
};

/** Builds the slot's menu and shows it below the slot's button, modal, fading in over
    250 ms. Returns the box, which deletes itself once dismissed: keep only a weak
    reference to it. Message thread. */
juce::CallOutBox& showStateMenu (const StateMenuSetup& setup);

//==============================================================================
// The four actions, as the menu runs them. Each reports whether the slot changed.

/** Copies the slot onto the other one; on success selects and highlights the other. */
bool copySlotToOther (const StateMenuSetup& setup);
/** Puts the slot's snapshot and the editor's view of it on the clipboard. */
bool copySlotToClipboard (const StateMenuSetup& setup);
/** Replaces the slot with the clipboard's snapshot, preset id, edited flag and baseline. */
bool pasteClipboardIntoSlot (const StateMenuSetup& setup);
/** Sets the slot to the parameters' defaults, named "Factory/Default", unedited. */
bool resetSlotToDefaults (const StateMenuSetup& setup);

/** Whether the clipboard holds a snapshot that can be pasted. */
bool clipboardCanPaste (const KorvaAudioProcessor& processor);

} // namespace korva::presets
