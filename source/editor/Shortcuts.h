#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

/*  The keyboard-shortcut switch. Each processor holds it as an atomic int: bit 0 is
    "shortcuts on", bit 1 says the value came from this code (the per-user preference
    file or the user's toggle), so that a restored host state leaves it alone. The file is
    shared by every instance of the product on the machine; the process-wide subscription
    list lets every open editor of the product, in the same plug-in format, follow a toggle
    made in another.
*/
namespace zovUiShortcuts
{

/** Bits of the switch. */
inline constexpr int shortcutsOnBit = 1;
inline constexpr int setByEditorBit = 2;

/** The switch value the editor stores for on or off. */
constexpr int switchValue (bool enabled) noexcept { return (enabled ? shortcutsOnBit : 0) | setByEditorBit; }

/** One open editor's entry in the subscription list. */
struct Subscription
{
    Subscription() = default;
    /** Leaves the list when still in it. */
    ~Subscription();

    /** The processor's switch; null while the entry is not in the list. */
    std::atomic<int>* enabledFlag = nullptr;
    juce::String productName;
    int wrapperType = juce::AudioProcessor::wrapperType_Undefined;
    /** Called on the message thread when another editor changed the switch. */
    std::function<void()> onChanged;

    JUCE_DECLARE_NON_COPYABLE (Subscription)
};

/** The process-wide list. Walks, adds and removes hold its lock; a removal off the
    message thread takes the message-manager lock first (see removeShortcutSubscription). */
using SubscriptionList = juce::ListenerList<Subscription, juce::Array<Subscription*, juce::CriticalSection>>;

/** The list, made on first use; it lives until the plug-in is unloaded. */
SubscriptionList& subscriptionList();

/** The list when it has been made, else null. For callers that only remove or notify. */
SubscriptionList* subscriptionListIfReady() noexcept;

/** Fills the entry and adds it to the list, once. An editor of the Standalone wrapper
    joins no list: the call then leaves the entry empty and returns false. */
bool addShortcutSubscription (Subscription& subscription, std::atomic<int>& enabledFlag, const juce::String& productName,
                              juce::AudioProcessor::WrapperType wrapperType, std::function<void()> onChanged);

/** Takes an entry out of the list; absent entries are ignored. Safe on any thread: off
    the message thread it first takes the message-manager lock, so that it cannot cut into
    a walk, and waits for the list's own lock after it, in that order everywhere. */
void removeShortcutSubscription (Subscription* subscription);

//==============================================================================
/** The per-user preference file of the product ("Rescale-<product>-Shortcuts.pref"): on
    macOS in Application Support/zovrin, on Linux in ~/.config/zovrin. */
juce::File getShortcutPreferenceFile (const juce::String& productName);

/** Reads the preference file into the switch: exactly "1\n" stores 3 and "0\n" stores 2;
    anything else (no file, another length or content, something other than a regular
    file) leaves the switch as it is. Returns true when it stored a value. */
bool readShortcutPreference (std::atomic<int>& enabledFlag, const juce::String& productName);

/** The user's toggle: stores the new value in the switch, writes "1\n" or "0\n" to the
    preference file (silently keeping the old file when that fails), and sets the switch of
    every other open editor of the same product and plug-in format, calling its onChanged.
    The Standalone tells no other editor. Message thread. */
void setUiShortcutsEnabled (std::atomic<int>& enabledFlag, juce::AudioProcessor::WrapperType wrapperType,
                            const juce::String& productName, bool enabled);

} // namespace zovUiShortcuts
