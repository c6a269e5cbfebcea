// Feeds outside bytes to everything that reads them: the host state reader, the slot
// snapshot check and store, and the safe XML and base-64 readers. Built with
// AddressSanitizer and UndefinedBehaviorSanitizer; any report or abort is a finding.

#include "FuzzSupport.h"
#include "state/SlotSnapshot.h"

#include <cstdlib>

namespace
{

KorvaAudioProcessor& processor()
{
    // One instance for the whole run: building one per input would mostly fuzz the
    // preset folder set-up. The fuzzer's thread is the message thread.
    static juce::ScopedJuceInitialiser_GUI juce;
    static auto instance = korva::fuzz::makeTwoSlotProcessor();
    return *instance;
}

void require (bool condition)
{
    if (! condition)
        std::abort();
}

void checkSettled (KorvaAudioProcessor& p)
{
    // Every load that started has ended, whatever the input did.
    require (p.stateLoading.load() == 0 && p.dirtyTrackingMuted.load() == 0);

    // The processor's own state is always readable again.
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    require (saved.getSize() <= (size_t) KorvaAudioProcessor::maxStateBytes);
    const auto xml = korva::state::readBinaryXmlSafely (saved.getData(), saved.getSize());
    require (xml != nullptr && xml->hasTagName ("KORVAStateV1"));
}

} // namespace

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
                require (p.setSlotBlob (restSize % 2 == 0 ? 0 : 1, block));
                p.copySlot (1, 0);
            }
            break;
        }

        case outsideText:
        {
            const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (rest), (int) restSize);
            korva::state::parseXmlTextSafely (text);
            korva::state::isXmlNestingWithinLimit (reinterpret_cast<const char*> (rest), restSize);

            juce::MemoryBlock decoded;
            if (korva::state::decodeBase64Safely (text, decoded, KorvaAudioProcessor::maxSlotBlobBytes))
                require (decoded.getSize() >= 1 && decoded.getSize() <= KorvaAudioProcessor::maxSlotBlobBytes);
            break;
        }

        case numModes:
            break;
    }

    p.handleAsyncUpdate();
    checkSettled (p);
    return 0;
}
