// Feeds outside bytes to everything that reads them: the host state reader, the slot
// snapshot check and store, the safe XML and base-64 readers, and the interface scale's
// settings file reader. Built with AddressSanitizer and UndefinedBehaviorSanitizer; any
// report or abort is a finding.

#include "FuzzSupport.h"
#include "state/SlotSnapshot.h"
#include "ui/rescale/ScaleSettingsFile.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

using korva::state::SlotId;

namespace
{

KorvaAudioProcessor& processor()
{
    // One instance for the whole run: building one per input would mostly fuzz the
    // preset folder set-up. The fuzzer's thread is the message thread. Both stay alive
    // until the process ends: JUCE's own statics may be gone by the time function
    // statics would be destroyed.
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = korva::fuzz::makeTwoSlotProcessor().release();
    juce::ignoreUnused (juce);
    return *instance;
}

void require (bool condition)
{
    if (! condition)
        std::abort();
}

/** The one scratch file the settings inputs are written to, in a folder of this run
    that is removed when the run ends. */
juce::File settingsFile()
{
    static const auto folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("korva-fuzz-settings", {}, false);
        f.createDirectory();

        static std::string path;
        path = f.getFullPathName().toStdString();
        std::atexit ([]
                     {
                         ::unlink ((path + "/Rescale-KORVA.settings").c_str());
                         ::rmdir (path.c_str()); });
        return f;
    }();
    return folder.getChildFile ("Rescale-KORVA.settings");
}

/** How deep the elements of a parsed document nest (text nodes are not elements). */
int elementDepth (const juce::XmlElement& root)
{
    int deepest = 0;
    std::vector<std::pair<const juce::XmlElement*, int>> pending { { &root, 1 } };

    while (! pending.empty())
    {
        const auto [element, depth] = pending.back();
        pending.pop_back();
        deepest = std::max (deepest, depth);

        for (const auto* child : element->getChildIterator())
            if (! child->isTextElement())
                pending.emplace_back (child, depth + 1);
    }

    return deepest;
}

void checkSettled (KorvaAudioProcessor& p)
{
    // Every load that started has ended, whatever the input did.
    require (p.getSlots().getLoadingCounter().load() == 0 && p.getSlots().getDirtyTrackingMuteCounter().load() == 0);

    // The processor's own state is always readable again.
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    require (saved.getSize() <= (size_t) KorvaAudioProcessor::maxStateBytes);
    const auto xml = korva::state::readBinaryXmlSafely (saved.getData(), saved.getSize());
    require (xml != nullptr && xml->hasTagName ("KORVAStateV1"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace korva::fuzz;

    if (size < 1)
        return 0;

    auto& p = processor();
    const auto mode = (Mode) (data[0] % numModes);
    const auto* rest = data + 1;
    const auto restSize = size - 1;

    switch (mode)
    {
        case hostStateBytes:
            p.setStateInformation (rest, (int) juce::jmin (restSize, (size_t) KorvaAudioProcessor::maxStateBytes + 1));
            break;

        case hostStateXml:
        {
            const auto block = frameAsBinaryXml (rest, restSize);
            p.setStateInformation (block.getData(), (int) block.getSize());
            break;
        }

        case slotBlobBytes:
        case slotBlobXml:
        {
            const auto block = mode == slotBlobBytes ? juce::MemoryBlock (rest, restSize) : frameAsBinaryXml (rest, restSize);

            // A block that passes the check is always stored (and applied when active).
            if (p.isValidSlotBlob (block.getData(), block.getSize()))
            {
                require (p.pasteIntoSlot (restSize % 2 == 0 ? SlotId::A : SlotId::B, block, {}));
                p.copySlot (SlotId::B, SlotId::A);
            }
            break;
        }

        case outsideText:
        {
            const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (rest), (int) restSize);
            // Whatever the guard lets through must really be as shallow as it measured.
            if (const auto xml = korva::state::parseXmlTextSafely (text))
                require (elementDepth (*xml) <= korva::state::maxXmlNestingDepth);

            korva::state::isXmlNestingWithinLimit (reinterpret_cast<const char*> (rest), restSize);

            juce::MemoryBlock decoded;
            if (korva::state::decodeBase64Safely (text, decoded, KorvaAudioProcessor::maxSlotBlobBytes))
                require (decoded.getSize() >= 1 && decoded.getSize() <= KorvaAudioProcessor::maxSlotBlobBytes);
            break;
        }

        case scaleSettings:
        {
            // Read back from a file, as the editor reads it: whatever the bytes, a stored
            // step or none, and never a crash, a hang or an exception.
            const auto file = settingsFile();
            require (file.replaceWithData (rest, restSize) || restSize == 0);
            juce::ignoreUnused (zovRescale::readScaleSettingsFile (file));
            break;
        }

        case numModes:
            break;
    }

    p.handleAsyncUpdate();
    checkSettled (p);
    return 0;
}
