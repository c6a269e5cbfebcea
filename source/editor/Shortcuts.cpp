#include "editor/Shortcuts.h"

#include "state/SafeInput.h"
#include "ui/toolkit/UserFiles.h"

#include <memory>

#if JUCE_WINDOWS
 #include <thread>
#else
 #include <sched.h>
 #include <sys/stat.h>
#endif

namespace zovUiShortcuts
{
namespace
{
//==============================================================================
/*  The list is made on first use by whichever editor comes first, possibly while another
    instance's editor opens on another thread of the host: a three-state flag (none, being
    made, ready) lets exactly one caller make it while the others wait. */
enum ListState : int
{
    none = 0,
    beingMade = 1,
    ready = 2
};

struct ListHolder
{
    std::atomic<int> state { none };
    std::unique_ptr<SubscriptionList> list;

    ~ListHolder() { state.store (none); }
};

ListHolder holder;

void yieldProcessor() noexcept
{
#if JUCE_WINDOWS
    std::this_thread::yield();
#else
    sched_yield();
#endif
}

//==============================================================================
constexpr char onBytes[] = "1\n";
constexpr char offBytes[] = "0\n";

/** A FIFO or device in place of the file would block the read (and the editor opening
    with it) until a writer appears. */
bool isRegularFile (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.existsAsFile();
#else
    struct stat info
    {
    };
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
#endif
}

/** Replaces the file through a temporary file beside it, only once both bytes are on
    the disk, so a failed or short write leaves the old content. Failures are silent: the
    switch has already changed. */
void writePreferenceFile (const juce::File& file, bool enabled)
{
    if (file.getParentDirectory().createDirectory().failed())
        return;

    const juce::TemporaryFile temporary (file); // deletes what is left of it in every case
    korva::state::writeFileDurably (temporary, enabled ? onBytes : offBytes, 2);
}
} // namespace

//==============================================================================
SubscriptionList& subscriptionList()
{
    for (;;)
    {
        auto current = holder.state.load (std::memory_order_acquire);

        if (current == ready)
            return *holder.list;

        if (current == none && holder.state.compare_exchange_strong (current, beingMade, std::memory_order_acq_rel))
        {
            holder.list = std::make_unique<SubscriptionList>();
            holder.state.store (ready, std::memory_order_release);
            return *holder.list;
        }

        yieldProcessor();
    }
}

SubscriptionList* subscriptionListIfReady() noexcept
{
    return holder.state.load (std::memory_order_acquire) == ready ? holder.list.get() : nullptr;
}

Subscription::~Subscription()
{
    if (enabledFlag != nullptr)
        removeShortcutSubscription (this);

    enabledFlag = nullptr;
}

bool addShortcutSubscription (Subscription& subscription, std::atomic<int>& enabledFlag, const juce::String& productName,
                              juce::AudioProcessor::WrapperType wrapperType, std::function<void()> onChanged)
{
    if (wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        return false;

    auto& list = subscriptionList();
    const juce::ScopedLock lock (list.getListeners().getLock());

    subscription.enabledFlag = &enabledFlag;
    subscription.productName = productName;
    subscription.wrapperType = wrapperType;
    subscription.onChanged = std::move (onChanged);
    list.add (&subscription);
    return true;
}

void removeShortcutSubscription (Subscription* subscription)
{
    auto* list = subscriptionListIfReady();

    if (subscription == nullptr || list == nullptr)
        return;

    // An editor may be destroyed on a host thread while the message thread walks the list
    // for another editor's toggle. The message-manager lock waits for the message thread
    // to finish what it is doing; the list lock is taken only after it, as the message
    // thread (which holds the message manager implicitly) takes it, so the two can never
    // wait for each other.
    std::unique_ptr<juce::MessageManagerLock> messageManagerLock;

    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && ! mm->currentThreadHasLockedMessageManager())
        messageManagerLock = std::make_unique<juce::MessageManagerLock>();

    list->remove (subscription);
}

//==============================================================================
juce::File getShortcutPreferenceFile (const juce::String& productName)
{
    // Beside the presets and the scale setting.
    return zovrin::ui::userFileOptions ("Rescale-" + productName + "-Shortcuts", "pref").getDefaultFile();
}

bool readShortcutPreference (std::atomic<int>& enabledFlag, const juce::String& productName)
{
    const auto file = getShortcutPreferenceFile (productName);

    if (! isRegularFile (file))
        return false;

    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return false;

    char bytes[3] {};
    const auto count = in.read (bytes, 3);

    if (count != 2 || bytes[1] != '\n' || (bytes[0] != '0' && bytes[0] != '1'))
        return false;

    enabledFlag.store (switchValue (bytes[0] == '1'));
    return true;
}

void setUiShortcutsEnabled (std::atomic<int>& enabledFlag, juce::AudioProcessor::WrapperType wrapperType,
                            const juce::String& productName, bool enabled)
{
    const auto value = switchValue (enabled);
    enabledFlag.store (value);

    writePreferenceFile (getShortcutPreferenceFile (productName), enabled);

    if (wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        return;

    auto* list = subscriptionListIfReady();

    if (list == nullptr)
        return;

    // The walk holds the list's lock and tolerates entries leaving during a callback.
    list->call ([&] (Subscription& other)
                {
        if (other.enabledFlag == nullptr || other.enabledFlag == &enabledFlag
            || other.productName != productName || other.wrapperType != wrapperType)
            return;

        other.enabledFlag->store (value);

        if (other.onChanged != nullptr)
            other.onChanged(); });
}

} // namespace zovUiShortcuts
