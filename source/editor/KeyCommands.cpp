#include "editor/KeyCommands.h"

namespace korva::commands
{
namespace
{
// Control, Alt and Command (0x08, which only macOS sets; elsewhere Command is Control).
constexpr int hostModifiers = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier | 0x08;

std::optional<int> commandForLetter (juce::juce_wchar letter)
{
    switch (letter)
    {
        case 'I': return toggleExtraControls;
        case 'A': return switchSlot;
        case 'B': return toggleBypass;
        case 'C': return copySlotToOther;
        case 'P': return presetBrowser;
        default: return std::nullopt;
    }
}
} // namespace

std::optional<int> commandForKey (const juce::KeyPress& key, const KeyContext& context)
{
    // Typing in a field, or answering a dialog, is never a shortcut.
    if (context.textFieldFocused || context.openDialogCount > 0)
        return std::nullopt;

    const auto mods = key.getModifiers();

    if ((mods.getRawFlags() & hostModifiers) != 0)
        return std::nullopt;

    // Clearing bit 0x20 folds lower-case letters onto upper-case ones.
    const auto letter = static_cast<juce::juce_wchar> (key.getTextCharacter() & ~0x20);

    // The tuning panel is there whether shortcuts are on or off.
    if (letter == 'G')
        return toggleTuningPanel;

    if (! context.shortcutsEnabled)
        return std::nullopt;

    if (auto command = commandForLetter (letter))
        return command;

    if (mods.isShiftDown())
    {
        if (key.isKeyCode (juce::KeyPress::rightKey))
            return nextPreset;

        if (key.isKeyCode (juce::KeyPress::leftKey))
            return previousPreset;
    }

    return std::nullopt;
}

bool isTextFieldFocused()
{
    for (auto* c = juce::Component::getCurrentlyFocusedComponent(); c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<juce::TextEditor*> (c) != nullptr)
            return true;

    return false;
}

//==============================================================================
InfoKeyListener::InfoKeyListener (juce::Component& editorToServe, std::function<KeyContext()> contextReader,
                                  std::function<void (int)> commandRunner)
    : editor (&editorToServe), readContext (std::move (contextReader)), runCommand (std::move (commandRunner))
{
}

bool InfoKeyListener::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (editor == nullptr)
        return false;

    auto context = readContext != nullptr ? readContext() : KeyContext {};
    context.textFieldFocused = context.textFieldFocused || isTextFieldFocused();

    const auto command = commandForKey (key, context);

    if (! command.has_value())
        return false;

    if (runCommand != nullptr)
        runCommand (*command);

    return true;
}

//==============================================================================
PresetBrowserToggleGuard::Action PresetBrowserToggleGuard::next (bool browserOpen, juce::uint32 nowMs) noexcept
{
    if (browserOpen)
    {
        calloutReopenGuardMs = nowMs + reopenGuardMs;
        return Action::close;
    }

    // A plain unsigned comparison: the guard starts at 0, so the first toggle always opens.
    return nowMs >= calloutReopenGuardMs ? Action::open : Action::none;
}

} // namespace korva::commands
