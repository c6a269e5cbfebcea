/*
 * Turns key presses into command ids and checks which are accepted, first with the plain mapping
 * function, then through the listener that runs a command and reports whether the key was
 * consumed. The outcome depends on a KeyContext, whose three values are whether shortcuts are
 * enabled, whether the user is typing, and how many dialogs are open. The fixture's listener gets
 * that context from one callback and hands the command id to another, which records it. The last
 * test steps a small guard through given times, with no real clock.
 */
#include "editor/KeyCommands.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace commands = korva::commands;
using commands::KeyContext;

namespace
{
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int alt = juce::ModifierKeys::altModifier;
// Given as a raw flag because JUCE defines commandModifier as the same flag as ctrlModifier on
// platforms other than macOS, where that name would merely repeat the ctrl cases.
constexpr int macCommand = 0x08;

// The key code is upper-cased while the text character keeps its case, so letter ('a') has key
// code 'A' and text 'a', and letter ('A') differs from it in the text alone. A digit passes
// through unchanged.
juce::KeyPress letter (char c, int mods = 0)
{
    return juce::KeyPress (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) c), juce::ModifierKeys (mods), (juce::juce_wchar) c);
}

juce::KeyPress arrow (int keyCode, int mods = 0)
{
    return juce::KeyPress (keyCode, juce::ModifierKeys (mods), 0);
}

const KeyContext on { true, false, 0 };
const KeyContext off { false, false, 0 };

// Ten presses that must each map to a command while shortcuts are on. A and G come in both cases,
// and the arrows carry Shift because without it they map to nothing.
std::vector<juce::KeyPress> everyShortcutKey()
{
    std::vector<juce::KeyPress> keys;
    for (auto c : { 'a', 'A', 'b', 'c', 'i', 'p', 'g', 'G' })
        keys.push_back (letter (c));
    keys.push_back (arrow (juce::KeyPress::rightKey, shift));
    keys.push_back (arrow (juce::KeyPress::leftKey, shift));
    return keys;
}
} // namespace

// The numbers are written out as literals, so an id that shifts when another is added or moved
// fails here. 47009 to 47021 spans thirteen ids; 47013 to 47017 are not checked.
TEST (KeyCommands, IdsAreThirteenFromTheBase)
{
    EXPECT_EQ (commands::base, 47009);
    EXPECT_EQ (commands::toggleExtraControls, 47009);
    EXPECT_EQ (commands::switchSlot, 47010);
    EXPECT_EQ (commands::toggleBypass, 47011);
    EXPECT_EQ (commands::copySlotToOther, 47012);
    EXPECT_EQ (commands::presetBrowser, 47018);
    EXPECT_EQ (commands::nextPreset, 47019);
    EXPECT_EQ (commands::previousPreset, 47020);
    EXPECT_EQ (commands::toggleTuningPanel, 47021);
}

TEST (KeyCommands, KeysMapToCommands)
{
    struct Case
    {
        const char* what;
        juce::KeyPress key;
        KeyContext context;
        // std::nullopt means the key has no command in that context and must be left for others.
        std::optional<int> command;
    };

    const Case cases[] = {
        { "I", letter ('I'), on, commands::toggleExtraControls },
        { "A", letter ('A'), on, commands::switchSlot },
        { "a, lower case", letter ('a'), on, commands::switchSlot },
        { "B", letter ('b'), on, commands::toggleBypass },
        { "C", letter ('c'), on, commands::copySlotToOther },
        { "P", letter ('p'), on, commands::presetBrowser },
        { "G", letter ('g'), on, commands::toggleTuningPanel },
        { "Shift+A", letter ('A', shift), on, commands::switchSlot },
        { "Shift+Right", arrow (juce::KeyPress::rightKey, shift), on, commands::nextPreset },
        { "Shift+Left", arrow (juce::KeyPress::leftKey, shift), on, commands::previousPreset },
        { "Right without Shift", arrow (juce::KeyPress::rightKey), on, std::nullopt },
        { "Left without Shift", arrow (juce::KeyPress::leftKey), on, std::nullopt },
        { "Shift+Up", arrow (juce::KeyPress::upKey, shift), on, std::nullopt },
        { "another letter", letter ('x'), on, std::nullopt },
        { "a digit", letter ('1'), on, std::nullopt },
        { "space", juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '), on, std::nullopt },
        { "'!' folds onto no letter", juce::KeyPress ('!', {}, '!'), on, std::nullopt },

        // Shortcuts off: only G.
        { "G, shortcuts off", letter ('G'), off, commands::toggleTuningPanel },
        { "g, shortcuts off", letter ('g'), off, commands::toggleTuningPanel },
        { "A, shortcuts off", letter ('a'), off, std::nullopt },
        { "B, shortcuts off", letter ('b'), off, std::nullopt },
        { "C, shortcuts off", letter ('c'), off, std::nullopt },
        { "I, shortcuts off", letter ('i'), off, std::nullopt },
        { "P, shortcuts off", letter ('p'), off, std::nullopt },
        { "Shift+Right, shortcuts off", arrow (juce::KeyPress::rightKey, shift), off, std::nullopt },

        // Host and system combinations are left alone.
        { "Ctrl+C", letter ('c', ctrl), on, std::nullopt },
        { "Ctrl+Shift+C", letter ('c', ctrl | shift), on, std::nullopt },
        { "Alt+A", letter ('a', alt), on, std::nullopt },
        { "Command+B", letter ('b', macCommand), on, std::nullopt },
        { "Ctrl+G", letter ('g', ctrl), on, std::nullopt },
        { "Alt+G, shortcuts off", letter ('g', alt), off, std::nullopt },
        { "Ctrl+Shift+Right", arrow (juce::KeyPress::rightKey, ctrl | shift), on, std::nullopt },
        { "Alt+Shift+Left", arrow (juce::KeyPress::leftKey, alt | shift), on, std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (commands::commandForKey (c.key, c.context), c.command);
    }
}

TEST (KeyCommands, NoShortcutWhileTypingOrAnsweringADialog)
{
    // The confirmation asks "overwrite?": 'A' must not switch slots under it.
    for (const auto& key : everyShortcutKey())
    {
        SCOPED_TRACE (key.getTextDescription());
        // The key has to work in the plain context first. Otherwise the refusals below could pass
        // just because the key maps to nothing.
        ASSERT_TRUE (commands::commandForKey (key, on).has_value());

        // Typing or one open dialog is enough to refuse a key, and a count above one must act like
        // one. Both settings of shortcutsEnabled are tried because G still works with shortcuts
        // off and so needs the same refusal there.
        for (bool shortcutsEnabled : { true, false })
        {
            EXPECT_FALSE (commands::commandForKey (key, { shortcutsEnabled, true, 0 }).has_value());
            EXPECT_FALSE (commands::commandForKey (key, { shortcutsEnabled, false, 1 }).has_value());
            EXPECT_FALSE (commands::commandForKey (key, { shortcutsEnabled, false, 3 }).has_value());
            EXPECT_FALSE (commands::commandForKey (key, { shortcutsEnabled, true, 2 }).has_value());
        }

        for (int held : { ctrl, alt, macCommand, ctrl | alt })
        {
            // The held flag is added to the key's own modifiers, so Shift+Right with ctrl becomes
            // Ctrl+Shift+Right and the arrows are tested with the Shift they need.
            const juce::KeyPress withModifier (key.getKeyCode(), key.getModifiers().withFlags (held), key.getTextCharacter());
            EXPECT_FALSE (commands::commandForKey (withModifier, on).has_value()) << held;
        }
    }
}

//==============================================================================
namespace
{
// Member order matters: the listener takes a reference to the editor and its callbacks use context
// and ran, so it is declared last, built after them and destroyed before them.
struct ListenerFixture : public ::testing::Test
{
    std::unique_ptr<juce::Component> editor = std::make_unique<juce::Component>();
    KeyContext context = on;
    std::vector<int> ran;
    commands::InfoKeyListener listener { *editor, [this]
                                         { return context; },
                                         [this] (int id)
                                         { ran.push_back (id); } };
};
} // namespace

TEST_F (ListenerFixture, RunsTheCommandAndConsumesTheKey)
{
    EXPECT_TRUE (listener.keyPressed (letter ('a'), editor.get()));
    EXPECT_TRUE (listener.keyPressed (arrow (juce::KeyPress::leftKey, shift), editor.get()));
    EXPECT_EQ (ran, (std::vector<int> { commands::switchSlot, commands::previousPreset }));

    // Keys it does not take go on to the host.
    EXPECT_FALSE (listener.keyPressed (letter ('c', ctrl), editor.get()));
    EXPECT_FALSE (listener.keyPressed (letter ('z'), editor.get()));

    // The context changes after the listener was built, so this passes only if the listener asks
    // its callback again for each key.
    context.shortcutsEnabled = false;
    EXPECT_FALSE (listener.keyPressed (letter ('a'), editor.get()));
    EXPECT_TRUE (listener.keyPressed (letter ('g'), editor.get()));

    // Shortcuts are still off here. G worked in that state a moment ago, so the open dialog alone
    // is what stops it.
    context.openDialogCount = 1;
    EXPECT_FALSE (listener.keyPressed (letter ('g'), editor.get()));

    EXPECT_EQ (ran, (std::vector<int> { commands::switchSlot, commands::previousPreset, commands::toggleTuningPanel }));
}

TEST_F (ListenerFixture, DoesNothingOnceTheEditorIsGone)
{
    // The listener was built from a reference to this editor and now has to notice that it is
    // gone, without running the command callback.
    editor.reset();
    EXPECT_FALSE (listener.keyPressed (letter ('g'), nullptr));
    EXPECT_TRUE (ran.empty());
}

TEST_F (ListenerFixture, AFocusedTextFieldTakesEveryKey)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "keyboard focus needs a display (run under Xvfb)";

    // A window holding the editor and a name field, as the preset name dialog does.
    juce::TextEditor nameField;
    editor->setSize (300, 200);
    editor->addAndMakeVisible (nameField);
    nameField.setBounds (10, 10, 200, 24);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    editor->toFront (true);

    // Focus arrives through the message loop, not within this call, so the test pumps messages for
    // up to 5000 ms before relying on it.
    nameField.grabKeyboardFocus();
    ASSERT_TRUE (korva::test::pumpMessagesUntil ([&]
                                                 { return nameField.hasKeyboardFocus (false); },
                                                 5000));
    EXPECT_TRUE (commands::isTextFieldFocused());

    // The fixture's context still says that nobody is typing, so these refusals must come from the
    // listener's own look at the focused component.
    for (const auto& key : everyShortcutKey())
        EXPECT_FALSE (listener.keyPressed (key, &nameField)) << key.getTextDescription();

    EXPECT_TRUE (ran.empty());

    // Focus elsewhere: the keys work again.
    nameField.giveAwayKeyboardFocus();
    // Without this flag JUCE would pass the grabbed focus on to a child that wants it, which here
    // is the name field again.
    editor->setWantsKeyboardFocus (true);
    editor->grabKeyboardFocus();
    ASSERT_TRUE (korva::test::pumpMessagesUntil ([&]
                                                 { return ! nameField.hasKeyboardFocus (false); },
                                                 5000));
    EXPECT_FALSE (commands::isTextFieldFocused());
    EXPECT_TRUE (listener.keyPressed (letter ('g'), editor.get()));

    editor->removeFromDesktop();
}

//==============================================================================
TEST (PresetBrowserToggleGuard, AClickThatClosesTheBrowserCannotReopenItWithin220ms)
{
    using Action = commands::PresetBrowserToggleGuard::Action;

    struct Step
    {
        bool browserOpen;
        juce::uint32 now;
        Action expected;
    };

    // A close at time t blocks opening until t + 220. Closing at 1000 sets the guard to 1220, so
    // 1219 gives none and 1220 opens. Closing at 2000 sets 2220, but the close at 2100 moves it to
    // 2320, so 2319 is still refused. An open browser can be closed at any of these times, guarded
    // or not.
    const Step steps[] = {
        { false, 5, Action::open },    // the first toggle opens at once
        { true, 1000, Action::close }, // closed by a click on the display ...
        { false, 1000, Action::none }, // ... whose own click arrives next
        { false, 1219, Action::none }, // 'P' within 220 ms
        { false, 1220, Action::open },
        { true, 2000, Action::close },
        { true, 2100, Action::close }, // a second close restarts the guard
        { false, 2319, Action::none },
        { false, 2320, Action::open },
    };

    commands::PresetBrowserToggleGuard guard;
    EXPECT_EQ (guard.guardUntilMs(), 0u);

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.now);
        EXPECT_EQ (guard.next (step.browserOpen, step.now), step.expected);
    }

    // Opening at 2320 leaves the guard as it was: the value is still 2100 + 220 from the last
    // close.
    EXPECT_EQ (guard.guardUntilMs(), 2320u);
}
