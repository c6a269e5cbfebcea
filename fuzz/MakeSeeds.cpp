// Writes the fuzz target's starting corpus: valid host states (slot A and slot B
// active), their XML texts, a slot snapshot and its XML text, and a base-64 slot text.
// Usage: korva_fuzz_seeds <output folder>

#include "FuzzSupport.h"

#include <iostream>

namespace
{

void writeSeed (const juce::File& folder, const juce::String& name, korva::fuzz::Mode mode, const void* data, size_t size)
{
    juce::MemoryBlock seed;
    seed.append (&mode, 1);
    seed.append (data, size);
    folder.getChildFile (name).replaceWithData (seed.getData(), seed.getSize());
}

void writeStateSeeds (const juce::File& folder, KorvaAudioProcessor& processor, const juce::String& name)
{
    using namespace korva::fuzz;

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    writeSeed (folder, name, hostStateBytes, state.getData(), state.getSize());

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
    {
        const auto text = xml->toString (juce::XmlElement::TextFormat().singleLine());
        writeSeed (folder, name + "-xml", hostStateXml, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
}

} // namespace

int main (int argc, char** argv)
{
    using namespace korva::fuzz;

    if (argc != 2)
    {
        std::cerr << "usage: korva_fuzz_seeds <output folder>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (! folder.createDirectory())
        return 1;

    auto processor = makeTwoSlotProcessor();
    writeStateSeeds (folder, *processor, "state-b-active");
    processor->switchToSlotA();
    writeStateSeeds (folder, *processor, "state-a-active");

    juce::MemoryBlock snapshot;
    processor->captureCurrentSlotBlob (snapshot);
    writeSeed (folder, "snapshot", slotBlobBytes, snapshot.getData(), snapshot.getSize());

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (snapshot.getData(), (int) snapshot.getSize()))
    {
        const auto text = xml->toString (juce::XmlElement::TextFormat().singleLine());
        writeSeed (folder, "snapshot-xml", slotBlobXml, text.toRawUTF8(), text.getNumBytesAsUTF8());
        writeSeed (folder, "xml-text", outsideText, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    const auto base64 = snapshot.toBase64Encoding();
    writeSeed (folder, "slot-text", outsideText, base64.toRawUTF8(), base64.getNumBytesAsUTF8());

    processor.reset();
    std::cout << "seeds written to " << folder.getFullPathName() << "\n";
    return 0;
}
