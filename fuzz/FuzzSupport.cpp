#include "FuzzSupport.h"

#include "support/ScratchHome.h"

using korva::state::SlotId;

namespace korva::fuzz
{

juce::MemoryBlock frameAsBinaryXml (const void* text, size_t numBytes)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) numBytes);
    out.write (text, numBytes);
    out.writeByte (0);
    return block;
}

std::unique_ptr<KorvaAudioProcessor> makeTwoSlotProcessor()
{
    auto processor = std::make_unique<KorvaAudioProcessor>();
    processor->prepareToPlay (48000.0, 256);

    const auto set = [&] (const char* id, float plain)
    {
        if (auto* p = processor->getParameterTree().getParameter (id))
            p->setValueNotifyingHost (p->convertTo0to1 (plain));
    };

    set ("korvaDrive", 2.0f);
    set ("hpfHz", 120.0f);
    processor->setSlotPresetName (SlotId::A, "User/Alpha");
    processor->captureSlotBaseline (SlotId::A);

    processor->switchToSlotB();
    set ("korvaDrive", 8.0f);
    set ("lpfHz", 3000.0f);
    processor->setSlotPresetName (SlotId::B, "User/Beta");
    processor->captureSlotBaseline (SlotId::B);
    set ("korvaTone", 9.0f);
    processor->handleAsyncUpdate();
    return processor;
}

} // namespace korva::fuzz

// libFuzzer calls this once, before the first input: the processor writes its preset
// folders under HOME, which must not be the user's however the fuzzer was started.
extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    korva::test::useScratchHome();
    return 0;
}
