// Writes the fuzz targets' starting corpora: for the state fuzzer valid host states (slot
// A and slot B active), their XML texts, a slot snapshot and its XML text, and a base-64
// slot text, and a scale settings file; for the preset fuzzer every factory preset, raw
// and as a structured seed.
// Usage: korva_fuzz_seeds <state corpus folder> [<preset corpus folder>]

#include "FuzzSupport.h"
#include "ui/rescale/ScaleSettingsFile.h"
#include "support/ScratchHome.h"

#include <BinaryData.h>

#include <cstring>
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

/** The preset fuzzer's seeds: mode byte 0 then a file's bytes, or mode byte 1, the
    factory preset's index and an empty edit script; and mode byte 2 then a file name
    (with folders) below User. */
void writePresetSeeds (const juce::File& folder)
{
    const char* const fileNames[] { "Mine.zov", "Bass/Fat.zov", "\xc3\x9cn\xc3\xaf\x63ode \xf0\x9f\x8e\xb8.zov" };

    for (size_t i = 0; i < sizeof (fileNames) / sizeof (fileNames[0]); ++i)
    {
        juce::MemoryBlock seed;
        seed.append ("\x02", 1);
        seed.append (fileNames[i], std::strlen (fileNames[i]));
        folder.getChildFile ("name-" + juce::String ((int) i)).replaceWithData (seed.getData(), seed.getSize());
    }

    int index = 0;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        if (! juce::String (BinaryData::namedResourceList[i]).endsWithIgnoreCase ("_zov"))
            continue;

        int size = 0;
        const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);

        if (data == nullptr || size < 1)
            continue;

        juce::MemoryBlock raw;
        raw.append ("\0", 1);
        raw.append (data, (size_t) size);
        folder.getChildFile ("preset-" + juce::String (index)).replaceWithData (raw.getData(), raw.getSize());

        const juce::uint8 structured[] { 1, (juce::uint8) index };
        folder.getChildFile ("edit-" + juce::String (index)).replaceWithData (structured, sizeof (structured));
        ++index;
    }
}

} // namespace

int main (int argc, char** argv)
{
    using namespace korva::fuzz;

    if (argc != 2 && argc != 3)
    {
        std::cerr << "usage: korva_fuzz_seeds <state corpus folder> [<preset corpus folder>]\n";
        return 2;
    }

    korva::test::useScratchHome();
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

    // The scale settings file as it is written.
    const auto settings = folder.getChildFile ("settings.tmp");
    if (zovRescale::writeScaleSettingsFile (settings, 150))
    {
        juce::MemoryBlock bytes;
        settings.loadFileAsData (bytes);
        writeSeed (folder, "scale-settings", scaleSettings, bytes.getData(), bytes.getSize());
    }
    settings.deleteFile();

    if (argc == 3)
    {
        const auto presetFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);

        if (! presetFolder.createDirectory())
            return 1;

        writePresetSeeds (presetFolder);
    }

    processor.reset();
    std::cout << "seeds written to " << folder.getFullPathName() << "\n";
    return 0;
}
