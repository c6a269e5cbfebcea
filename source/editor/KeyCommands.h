#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace korva::commands
{

/*  The editor's command ids: thirteen consecutive ids from 0xB7A1. The keyboard listener
    and the buttons both end in the editor's handleCommandMessage with one of them; the
    ids from base + 4 to base + 8 do nothing. */
inline constexpr int base = 0xB7A1;
inline constexpr int count = 13;

inline constexpr int toggleExtraControls = base + 0;
inline constexpr int switchSlot = base + 1;
inline constexpr int toggleBypass = base + 2;
inline constexpr int copySlotToOther = base + 3;
inline constexpr int presetBrowser = base + 9;
inline constexpr int nextPreset = base + 10;
inline constexpr int previousPreset = base + 11;
inline constexpr int toggleTuningPanel = base + 12;

static_assert (base == 47009 && toggleTuningPanel == base + count - 1);

/** What the shortcut keys depend on besides the key itself. */
struct KeyContext
{
    /** Bit 0 of the processor's shortcut switch. */
    bool shortcutsEnabled = true;
    /** A text field, or a component inside one, has the keyboard focus. */
    bool textFieldFocused = false;
    /** In-editor dialogs open (confirmations, the preset name). */
    int openDialogCount = 0;
};

/** The command a key press stands for, if any:
    G: the tuning panel, also with shortcuts off; with shortcuts on I: extra controls,
    A: switch slot, B: bypass, C: copy the slot to the other, P: preset browser (letters
    in either case; Shift allowed), Shift+Right / Shift+Left: next / previous preset.
    Nothing while a text field has the focus or a dialog is open, and nothing with Control,
    Command or Alt held: those combinations belong to the host and the system (Ctrl+C is
    the host's copy, not "copy slot"). */
std::optional<int> commandForKey (const juce::KeyPress& key, const KeyContext& context);

/** True when the component with the keyboard focus is a text field or inside one. */
bool isTextFieldFocused();

//==============================================================================
/** The editor's keyboard shortcuts, registered on the editor with addKeyListener. It
    maps each key to a command and hands the command to the editor; a key it does not
    take goes on to the host. Does nothing once the editor is gone. */
class InfoKeyListener : public juce::KeyListener
{
public:
    /** readContext supplies the switch and the dialog count (the focus is looked up here);
        runCommand is the editor's command handler. */
    InfoKeyListener (juce::Component& editor, std::function<KeyContext()> readContext,
                     std::function<void (int)> runCommand);

    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

private:
    juce::Component::SafePointer<juce::Component> editor;
    std::function<KeyContext()> readContext;
    std::function<void (int)> runCommand;

    JUCE_DECLARE_NON_COPYABLE (InfoKeyListener)
};

//==============================================================================
/** The preset browser's toggle: a click on the preset display that closes the browser
    arrives again as the display's own click, so the browser is not reopened within
    220 ms of being closed by it. */
class PresetBrowserToggleGuard
{
public:
    static constexpr juce::uint32 reopenGuardMs = 220;

    enum class Action
    {
        close,
        open,
        none
    };

    /** What the toggle does now; a close starts the guard time. */
    Action next (bool browserOpen, juce::uint32 nowMs) noexcept;

    juce::uint32 guardUntilMs() const noexcept { return calloutReopenGuardMs; }

private:
    juce::uint32 calloutReopenGuardMs = 0;
};

} // namespace korva::commands
