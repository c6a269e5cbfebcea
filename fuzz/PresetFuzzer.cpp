// Feeds outside preset files to the preset loader, in three modes chosen by the first
// byte (its value modulo 4): 0, raw bytes as the file; 1 and 3, a factory preset edited
// by a small script (the structured mode, which keeps most inputs close to a real preset
// so the fuzzer reaches the checks past the parser); 2, the bytes as a preset id,
// resolved as they stand, then as the file's name and folders below User (a preset
// folder's names are outside input too: they come from other file systems, archives and
// sync tools), scanned as the editor scans the folder, with every listed user preset
// resolved and loaded. After every input it checks what must always hold: nothing is
// left half-loaded, a refused file changes nothing, the bypass never moves, audio stays
// finite, and the state and a preset saved now both read back. Built with
// AddressSanitizer and UndefinedBehaviorSanitizer; any report or abort is a finding.

#include "FuzzSupport.h"
#include "editor/presets/PresetList.h"
#include "state/PresetFolderScan.h"
#include "state/PresetManager.h"

#include <BinaryData.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

/** The file-name mode's names: the input split at "/" and cut at the first NUL, as the
    system would take them (no empty, "." or ".." name, none past 255 bytes), so that
    every file it makes lies below User. */
std::vector<std::string> namesFrom (const uint8_t* bytes, size_t size)
{
    std::vector<std::string> names;
    std::string name;

    const auto finish = [&]
    {
        if (! name.empty() && name != "." && name != ".." && name.size() <= 255)
            names.push_back (name);
        name.clear();
    };

    for (size_t i = 0; i < size && bytes[i] != 0; ++i)
    {
        if (bytes[i] == '/')
            finish();
        else
            name += (char) bytes[i];
    }

    finish();
    return names;
}

/** The bytes, up to the first NUL, as a preset id kept byte for byte: ids arrive from
    host states and other instances too, and the resolver is the gate for every one. It
    names no file, or one inside the preset folders that the list would show. */
void resolveAsId (const PresetManager& manager, const uint8_t* bytes, size_t size)
{
    const auto* text = reinterpret_cast<const char*> (bytes);
    const auto length = (size_t) (std::find (bytes, bytes + size, 0) - bytes);
    const auto file = resolvePresetFile (manager, juce::String::fromUTF8 (text, (int) length));

    require (file == juce::File()
             || (korva::state::isStrictUtf8 (text, length) && manager.isInsidePresetFolders (file)
                 && korva::state::isPresetFileName (file.getFileName(), ".zov")));
}

/** Writes a factory preset under the given names below User, scans the preset folder
    and resolves every listed id, loading the user presets. Returns whether one loaded.
    The files are removed again afterwards. */
bool loadThroughFileName (KorvaAudioProcessor& processor, const uint8_t* bytes, size_t size)
{
    const auto names = namesFrom (bytes, size);

    if (names.empty())
        return false;

    const auto& manager = *processor.getPresetManager();
    const auto user = manager.userDir.getFullPathName().toStdString();
    auto path = user;

    for (size_t i = 0; i + 1 < names.size(); ++i)
    {
        path += "/" + names[i];
        ::mkdir (path.c_str(), 0755);
    }

    path += "/" + names.back();

    const auto text = factoryPresetText (0);
    const auto* preset = text.toRawUTF8();
    const auto presetBytes = (ssize_t) std::strlen (preset);

    if (const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644); fd >= 0)
    {
        require (::write (fd, preset, (size_t) presetBytes) == presetBytes);
        ::close (fd);
    }

    // The path as text, when it is text: it counts as inside exactly when every name in
    // it is one the list would show.
    if (korva::state::isStrictUtf8 (path.data(), path.size()))
    {
        const juce::File file (juce::String::fromUTF8 (path.data(), (int) path.size()));
        bool usable = true;

        for (const auto& name : names)
            usable = usable && korva::state::isUsablePresetName (juce::String::fromUTF8 (name.data(), (int) name.size()));

        require (manager.isInsidePresetFolders (file) == usable);
    }

    bool loaded = false;

    for (const auto& entry : korva::presets::scanPresetFolder (manager.presetsRoot))
    {
        juce::StringArray parts;
        parts.addTokens (entry.id, "/", {});

        for (const auto& part : parts)
            require (part.isEmpty() || korva::state::isUsablePresetName (part));

        // Every row the list shows names its own file, inside the preset folders.
        const auto file = resolvePresetFile (manager, entry.id);
        require (file != juce::File() && manager.isInsidePresetFolders (file) && file.existsAsFile());

        if (file != juce::File() && entry.id.startsWith ("User/"))
            loaded = processor.loadPresetFile (file) || loaded;
    }

    std::error_code ignored;
    std::filesystem::remove_all (user + "/" + names.front(), ignored);
    return loaded;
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
    require (both.restored->loadPresetFile (preset));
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

    const auto mode = data[0] % 4;
    const auto before = liveValues (p);
    const auto bypassBefore = bypassOf (p);
    bool loaded = false;

    if (mode == 2)
    {
        resolveAsId (*p.getPresetManager(), data + 1, size - 1);
        loaded = loadThroughFileName (p, data + 1, size - 1);
    }
    else
    {
        const bool structured = (mode % 2) == 1;
        const auto text = structured && size >= 2
                              ? editedText (factoryPresetText (data[1]), data + 2, size - 2)
                              : juce::MemoryBlock (data + 1, size - 1);

        const auto file = p.getPresetManager()->userDir.getChildFile ("Fuzz.zov");
        require (file.replaceWithData (text.getData(), text.getSize()) || text.isEmpty());

        loaded = p.loadPresetFile (file);
    }

    p.handleAsyncUpdate();
    checkInvariants (both, before, bypassBefore, loaded);
    return 0;
}
