/*
 * Backs the preset tests with a parameter host and with the expected values they compare the disk
 * against. Preset managers built on the host take their state from its slots, and a loaded preset
 * goes back into those same slots. Expected file names come from the source tree, expected bytes
 * from the resources embedded in the build, and the expected list text is derived from the names.
 * The lock helper stands apart and uses a second thread to show whether an operation blocks.
 */
#include "PresetTestSupport.h"

#include "processor/ParameterLayout.h"

#include <BinaryData.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

namespace korva::test
{

//==============================================================================
namespace
{
// Entry i is the id of the parameter at trackedOrder[i], so the ids follow the tracked order.
std::array<juce::String, korva::state::numTrackedParameters> trackedIds()
{
    std::array<juce::String, korva::state::numTrackedParameters> ids;

    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = korva::params::rowOf (korva::params::trackedOrder[i]).id;

    return ids;
}
} // namespace

ParameterHost::ParameterHost()
    : slots (parameters, trackedIds(), {})
{
    parameters.state.setProperty ("filterOffSentinelsVersion", 1, nullptr);
}

std::unique_ptr<PresetManager> ParameterHost::makePresetManager()
{
    // The callback captures this host and copies the slots when it is called, so the host must
    // outlive the manager.
    return std::make_unique<PresetManager> (parameters, "zovrin", "KORVA", [this]
                                            { return slots.copyStateForPreset(); });
}

bool ParameterHost::load (const PresetManager& manager, const juce::File& file)
{
    const auto content = manager.readPresetFile (file);

    // An unreadable file stops here before the slots are touched, and a refused load leaves
    // loadedIds unchanged.
    if (! content.has_value() || ! slots.loadPreset (content->state, content->presetId))
        return false;

    loadedIds.add (content->presetId);
    return true;
}

//==============================================================================
bool waitsForTheLock (juce::CriticalSection& lock, const std::function<void()>& operation)
{
    std::atomic<bool> holding { false }, started { false }, returned { false };
    bool returnedWhileHeld = false;

    std::thread holder ([&]
                        {
        const juce::ScopedLock held (lock);
        holding = true;

        // Starts the half second only once the operation is about to run, so thread start-up does
        // not use it up.
        while (! started)
            std::this_thread::yield();

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (500);
        while (! returned && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        // Read while the lock is still held; after the release, a correct operation could have
        // returned too.
        returnedWhileHeld = returned.load(); });

    // Without this wait the operation could take the lock before the holder does.
    while (! holding)
        std::this_thread::yield();

    started = true;
    operation();
    returned = true;
    holder.join();

    return ! returnedWhileHeld;
}

//==============================================================================
juce::File presetsRootIn (const juce::File& home)
{
    return home.getChildFile (".config/zovrin/KORVA/Presets");
}

//==============================================================================
void setMode (const juce::File& file, int mode)
{
    ::chmod (file.getFullPathName().toRawUTF8(), (mode_t) mode);
}

//==============================================================================
juce::MemoryBlock embeddedPreset (const juce::String& fileName)
{
    // The match is exact, including case, and an unknown name yields an empty block.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (fileName == BinaryData::originalFilenames[i])
        {
            int size = 0;
            auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
            return { data, (size_t) size };
        }

    return {};
}

const juce::StringArray& shippedPresetFileNames()
{
    // Every preset file in the tree's resources/presets, whether or not the build embeds it.
    static const juce::StringArray names = []
    {
        juce::StringArray result;
        const auto folder = juce::File (KORVA_SOURCE_DIR).getChildFile ("resources/presets");
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.zov"))
            result.add (file.getFileName());
        // Directory order is unspecified; sorting keeps the derived list text stable.
        result.sort (false);
        return result;
    }();
    return names;
}

juce::String expectedShippedListText()
{
    // Heat.zov, for example, becomes "Factory/Heat.zov\n"; the last line ends in a newline too.
    juce::String text;
    for (auto& name : shippedPresetFileNames())
        text << "Factory/" << name << "\n";
    return text;
}

juce::StringArray fileNamesIn (const juce::File& folder, const juce::String& suffix)
{
    // The default empty suffix matches every name, and the sorted result can be compared directly
    // with a literal array.
    juce::StringArray names;
    for (auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (f.getFileName().endsWith (suffix))
            names.add (f.getFileName());
    names.sort (false);
    return names;
}

} // namespace korva::test
