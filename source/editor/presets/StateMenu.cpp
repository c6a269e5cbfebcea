/*
 * Builds the pop-up menu of a state slot and carries out its four actions on the processor.
 * showStateMenu wires each button to one of the free functions below, which take everything they
 * need from the StateMenuSetup. Each function asks the processor first and calls back into the
 * editor only after that succeeds, so a refused action leaves the display as it was. Copy and
 * paste meet in one shared clipboard, whose lock is held just long enough to move data between it
 * and local variables.
 */
#include "editor/presets/StateMenu.h"

#include "editor/presets/MenuCallOutBox.h"
#include "editor/presets/PresetList.h"
#include "processor/PluginProcessor.h"
#include "state/SlotSnapshot.h"
#include "ui/toolkit/Typefaces.h"

namespace korva::presets
{

// A function-local static is constructed once even if two threads make the first call together.
StateClipboard& getStateClipboard()
{
    static StateClipboard clipboard;
    return clipboard;
}

namespace
{
using korva::state::SlotId;

/** Calls one of the editor's functions when it is given. The menu's buttons check that
    the editor still exists before they run an action. */
template <typename Function, typename... Args>
void callEditor (const Function& function, Args... args)
{
    // Calling an empty std::function throws, so this test is what makes the setup's functions
    // optional.
    if (function)
        function (args...);
}
} // namespace

//==============================================================================
ZovStateMenu::ZovStateMenu (SlotId slot)
    : copyToOtherButton (slot == SlotId::B ? "Copy B to A" : "Copy A to B", makeMontserratFont (18.0f)),
      copyStateButton ("Copy state", makeMontserratFont (18.0f)),
      pasteStateButton ("Paste state", makeMontserratFont (18.0f)),
      resetToDefaultButton ("Reset to default", makeMontserratFont (18.0f))
{
    setOpaque (false);
}

void ZovStateMenu::resized()
{
    auto area = getLocalBounds();

    // Rows are cut from the top in this order: a height of 128 gives rows at 0, 32, 64 and 96. In
    // a shorter menu the later rows shrink, down to nothing: a height of 80 gives 32, 32, 16 and
    // 0.
    for (auto* button : { &copyToOtherButton, &copyStateButton, &pasteStateButton, &resetToDefaultButton })
        button->setBounds (area.removeFromTop (juce::jmin (rowHeight, area.getHeight())));
}

void ZovStateMenu::setupButton (BarButton& button, std::function<void()> action, bool roundTopLeft,
                                bool roundTopRight, bool roundBottomLeft, bool roundBottomRight)
{
    addAndMakeVisible (button);

    button.drawOutline = false;
    button.lightText = true;
    button.textJustification = juce::Justification::centredLeft;
    button.textInset = 16;
    button.hoverBlendsBackground = true;
    button.cornerRadius = 12.0f;
    button.roundTopLeft = roundTopLeft;
    button.roundTopRight = roundTopRight;
    button.roundBottomLeft = roundBottomLeft;
    button.roundBottomRight = roundBottomRight;
    button.repaint();

    // The action may destroy the menu, so the click holds it weakly and looks again before
    // closing.
    button.onClick = [action = std::move (action), weakMenu = juce::Component::SafePointer<ZovStateMenu> (this)]
    {
        if (action)
            action();

        // onClose is copied to a local first: closing may delete the menu, and with it the member
        // function object that would still be running.
        if (auto* menu = weakMenu.getComponent())
            if (auto close = menu->onClose)
                close();
    };
}

//==============================================================================
bool clipboardCanPaste (const KorvaAudioProcessor& processor)
{
    auto& clipboard = getStateClipboard();
    juce::MemoryBlock snapshot;
    {
        // Only the copy happens under the lock; the validity check works on the local block
        // afterwards.
        const juce::ScopedLock lock (clipboard.lock);
        korva::state::copyBlock (snapshot, clipboard.snapshot);
    }

    return processor.isValidSlotBlob (snapshot.getData(), snapshot.getSize());
}

bool copySlotToOther (const StateMenuSetup& setup)
{
    const auto from = setup.slot;
    const auto other = korva::state::otherSlot (from);

    // A failed copy changes nothing and shows nothing.
    if (! setup.processor.copySlot (from, other))
        return false;

    callEditor (setup.selectStateSlot, other);
    callEditor (setup.moveSlotHighlight, other);
    return true;
}

bool copySlotToClipboard (const StateMenuSetup& setup)
{
    const auto slot = setup.slot;

    // The slot is read into a local block before the clipboard is touched, so a failure keeps the
    // earlier clipboard contents.
    juce::MemoryBlock block;
    if (! setup.processor.getSlotBlob (slot, block))
        return false;

    // Without readSlotCache the view stays at its defaults: an empty id, which becomes the
    // fallback id below, both flags false and 15 zeros.
    SlotCacheView view;
    if (setup.readSlotCache)
        view = setup.readSlotCache (slot);

    auto& clipboard = getStateClipboard();
    {
        // One lock spans all the fields, so a paste elsewhere cannot pair this snapshot with
        // another copy's id or values.
        const juce::ScopedLock lock (clipboard.lock);
        korva::state::copyBlock (clipboard.snapshot, block);
        // The id as it stands: blanks at its ends belong to the file it names.
        clipboard.presetId = view.presetId.trim().isNotEmpty() ? view.presetId : fallbackPresetId;
        clipboard.dirty = view.dirty;
        clipboard.hasBaseline = view.hasBaseline;
        clipboard.values.assign (view.values.begin(), view.values.end());
    }

    callEditor (setup.moveSlotHighlight, slot);
    return true;
}

bool pasteClipboardIntoSlot (const StateMenuSetup& setup)
{
    const auto slot = setup.slot;

    juce::MemoryBlock snapshot;
    korva::state::SlotMetadata metadata;
    {
        auto& clipboard = getStateClipboard();
        const juce::ScopedLock lock (clipboard.lock);
        korva::state::copyBlock (snapshot, clipboard.snapshot);
        metadata = { clipboard.presetId, clipboard.dirty, clipboard.hasBaseline, clipboard.values };
    }

    // The processor is called without the clipboard's lock: another editor may want it.
    if (! setup.processor.pasteIntoSlot (slot, snapshot, metadata))
        return false;

    callEditor (setup.selectStateSlot, slot);
    callEditor (setup.flashHighlightFrame, slot, 0.35f);
    return true;
}

bool resetSlotToDefaults (const StateMenuSetup& setup)
{
    const auto slot = setup.slot;

    if (! setup.processor.resetSlotToDefaults (slot))
        return false;

    callEditor (setup.selectStateSlot, slot);
    callEditor (setup.flashHighlightFrame, slot, 0.3f);
    return true;
}

//==============================================================================
juce::CallOutBox& showStateMenu (const StateMenuSetup& setup)
{
    // Decided once, as the menu opens; a later change to the clipboard does not update the button.
    const bool canPaste = clipboardCanPaste (setup.processor);

    auto menu = std::make_unique<ZovStateMenu> (setup.slot);
    menu->onClose = [weakEditor = juce::WeakReference<juce::Component> (&setup.editor), close = setup.closeMenu]
    {
        if (weakEditor != nullptr && close)
            close();
    };

    // Each action keeps its own copy of the setup; the editor is checked before any use.
    const auto guarded = [&setup] (bool (*action) (const StateMenuSetup&))
    {
        // Copying the setup copies its references, not the editor, processor or anchor behind
        // them, hence the weak check before the action runs.
        return [setupCopy = setup, action, weakEditor = juce::WeakReference<juce::Component> (&setup.editor)]
        {
            if (weakEditor != nullptr)
                action (setupCopy);
        };
    };

    // Only the outer corners of the first and last rows are rounded, so the four buttons read as
    // one panel.
    menu->setupButton (menu->copyToOtherButton, guarded (&copySlotToOther), true, true, false, false);
    menu->setupButton (menu->copyStateButton, guarded (&copySlotToClipboard), false, false, false, false);
    menu->setupButton (menu->pasteStateButton, guarded (&pasteClipboardIntoSlot), false, false, false, false);
    menu->setupButton (menu->resetToDefaultButton, guarded (&resetSlotToDefaults), false, false, true, true);
    menu->pasteStateButton.setEnabled (canPaste);
    menu->setSize (ZovStateMenu::menuWidth, ZovStateMenu::menuHeight);

    // getBounds is relative to the anchor's parent, yet the box treats the result as editor
    // coordinates, so the two must share an origin. A button at y 100 gives a target at y 88.
    const auto target = setup.anchor.getBounds().translated (0, -12);
    auto* box = new MenuCallOutBox (std::move (menu), target, setup.editor);
    box->setLookAndFeel (setup.calloutLookAndFeel);
    box->setArrowSize (0.0f);
    // With no arrow and no border the box shrinks to the menu.
    box->updatePosition (target, setup.editor.getLocalBounds());
    // Added after the box is positioned, so the listener does not hear the moves of the initial
    // layout.
    if (setup.boxListener != nullptr)
        box->addComponentListener (setup.boxListener);

    // Made transparent before it turns modal, so the fade starts from nothing.
    box->setAlpha (0.0f);
    box->enterModalMenuState();
    fadeInCallout (*box, setup.animator);
    return *box;
}

} // namespace korva::presets
