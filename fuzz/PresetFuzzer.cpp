// Feeds outside preset files to the preset loader, in two modes chosen by the first byte:
// raw bytes as the file, or a factory preset edited by a small script (the structured
// mode, which keeps most inputs close to a real preset so the fuzzer reaches the checks
// past the parser). After every input it checks what must always hold: nothing is left
// half-loaded, a refused file changes nothing, the bypass never moves, audio stays
// finite, and the state and a preset saved now both read back. Built with AddressSanitizer
// and UndefinedBehaviorSanitizer; any report or abort is a finding.

#include "FuzzSupport.h"
#include "state/PresetManager.h"

#include <BinaryData.h>

#include <cstdlib>

namespace
{

struct Instances
{
    KorvaAudioProcessor* processor = nullptr; // the one under test
    KorvaAudioProcessor* restored = nullptr;  // reads back what the first one saves
};

Instances& instances()
{
    // Built once and kept until the process ends (see the state fuzzer).
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static Instances both { korva::fuzz::makeTwoSlotProcessor().release(), new KorvaAudioProcessor() };
    juce::ignoreUnused (juce);
    return both;
}

void require (bool condition)
{
    if (! condition)
        std::abort();
}

/** The preset that the structured mode edits: one of the embedded factory presets. */
juce::String factoryPresetText (int index)
{
    juce::StringArray texts;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        if (! juce::String (BinaryData::namedResourceList[i]).endsWithIgnoreCase ("_zov"))
            continue;

        int size = 0;
        if (const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size))
            texts.add (juce::String::fromUTF8 (data, size));
    }

    return texts.isEmpty() ? juce::String() : texts[index % texts.size()];
}

/** Pieces the edits splice in: what the readers must refuse or bound. */
const char* const tokens[] {
    " base64:x=\"-1.\"",
    " base64:value=\"1000000000.\"",
    " value=\"nan\"",
    " value=\"30\"",
    " id=\"bypassOn\"",
    "<param id=\"bypassOn\" value=\"0\"/>",
    "<Param id=\"korvaDrive\" value=\"9\"/>",
    "PARAM",
    "param",
    " note=\"",
    "\"",
    "e999999999",
    "e-2147483649",
    "&#60;",
    "&amp;",
    "<!--",
    "-->",
    "<![CDATA[",
    "]]>",
    " filterOffSentinelsVersion=\"1\"",
    " a=\"0\"",
    "<PARAM id=\"inputGain\" value=\"45\"/>",
    "\xb1",
    "\xc2\xa0",
};

/** Applies an edit script to text: each edit is a kind byte, a 16-bit position and a
    length byte, then (for inserts) that many bytes. Growth is capped just past the
    preset size limit, so the size check is reached as well. */
juce::MemoryBlock editedText (const juce::String& original, const uint8_t* script, size_t size)
{
    constexpr size_t maxBytes = (size_t) PresetManager::maxPresetFileBytes + 64;
    juce::MemoryBlock text (original.toRawUTF8(), original.getNumBytesAsUTF8());

    for (size_t i = 0; i + 4 <= size;)
    {
        const auto kind = script[i] % 4;
        const auto position = juce::jmin ((size_t) (script[i + 1] | (script[i + 2] << 8)), text.getSize());
        const auto length = (size_t) script[i + 3];
        i += 4;

        switch (kind)
        {
            case 0: // insert raw bytes
            {
                const auto n = juce::jmin (length, size - i);
                if (text.getSize() + n <= maxBytes)
                    text.insert (script + i, n, position);
                i += n;
                break;
            }

            case 1: // delete
                text.removeSection (position, juce::jmin (length, text.getSize() - position));
                break;

            case 2: // splice in a token
            {
                const auto* token = tokens[length % (sizeof (tokens) / sizeof (tokens[0]))];
                if (text.getSize() + std::strlen (token) <= maxBytes)
                    text.insert (token, std::strlen (token), position);
                break;
            }

            case 3: // repeat a stretch many times (bloat, many attributes, many children)
            {
                const auto stretch = juce::jmin ((size_t) 1 + length % 64, text.getSize() - position);

                if (stretch == 0 || text.getSize() >= maxBytes)
                    break;

                const auto wanted = (size_t) 1 << juce::jmin ((size_t) 16, (size_t) (length / 64) * 5 + 1);
                const auto times = juce::jmin (wanted, (maxBytes - text.getSize()) / stretch);
                juce::MemoryBlock copies (times * stretch); // sized once: appending piece by piece is quadratic
                const auto* source = static_cast<const char*> (text.getData()) + position;

                for (size_t k = 0; k < times; ++k)
                    copies.copyFrom (source, (int) (k * stretch), stretch);

                if (! copies.isEmpty())
                    text.insert (copies.getData(), copies.getSize(), position);
                break;
            }

            default:
                break;
        }
    }

    return text;
}

std::vector<float> liveValues (KorvaAudioProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

float bypassOf (KorvaAudioProcessor& p)
{
    return p.getParameterTree().getParameter ("bypassOn")->getValue();
}

bool processesFiniteAudio (KorvaAudioProcessor& p)
{
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 0.7f * std::sin (0.03f * (float) i));

    p.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}

void checkInvariants (Instances& both, const std::vector<float>& before, float bypassBefore, bool loaded)
{
    auto& p = *both.processor;

    require (p.getSlots().getLoadingCounter().load() == 0 && p.getSlots().getDirtyTrackingMuteCounter().load() == 0);
    require (bypassOf (p) == bypassBefore);

    if (! loaded)
        require (liveValues (p) == before);

    for (auto value : liveValues (p))
        require (std::isfinite (value));

    require (processesFiniteAudio (p));

    // What the plug-in saves now is of its own size and restores whole.
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    require (saved.getSize() < 64 * 1024);
    both.restored->setStateInformation (saved.getData(), (int) saved.getSize());
    require (liveValues (*both.restored) == liveValues (p));

    // And a preset saved now loads again.
    const auto preset = p.getPresetManager()->userDir.getChildFile ("Fuzz Saved.zov");
    require (p.getPresetManager()->savePresetFile (preset).code == 0);
    require (both.restored->getPresetManager()->loadPresetFile (preset));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    auto& both = instances();
    auto& p = *both.processor;

    // The bypass flips from input to input, so a preset that moved it shows either way.
    if (auto* bypass = p.getParameterTree().getParameter ("bypassOn"))
        bypass->setValueNotifyingHost ((size % 2) == 0 ? 1.0f : 0.0f);

    const bool structured = (data[0] % 2) == 1;
    const auto text = structured && size >= 2
                          ? editedText (factoryPresetText (data[1]), data + 2, size - 2)
                          : juce::MemoryBlock (data + 1, size - 1);

    const auto file = p.getPresetManager()->userDir.getChildFile ("Fuzz.zov");
    require (file.replaceWithData (text.getData(), text.getSize()) || text.isEmpty());

    const auto before = liveValues (p);
    const auto bypassBefore = bypassOf (p);
    const bool loaded = p.getPresetManager()->loadPresetFile (file);

    p.handleAsyncUpdate();
    checkInvariants (both, before, bypassBefore, loaded);
    return 0;
}
