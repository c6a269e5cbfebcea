// How long the outside readers take on the worst inputs we can build within their size
// limits (a 1 MiB preset file or snapshot, a 4 MiB host state). Goal: every one is read
// or refused within 100 ms on one core. A measurement, never a pass/fail test.
// Run: build-dir/benchmarks/korva_outside_input_benchmarks

#include <benchmark/benchmark.h>

#include "BenchmarkSupport.h"

#include "processor/PluginProcessor.h"
#include "state/PresetManager.h"

#include <functional>
#include <stdlib.h>

using korva::state::SlotId;

namespace
{

constexpr int presetLimit = 1024 * 1024;
constexpr int stateLimit = KorvaAudioProcessor::maxStateBytes;

/** Repeats a piece until the text would pass the given size. */
juce::String filledTo (const juce::String& head, const juce::String& piece, const juce::String& tail, int limit)
{
    juce::MemoryOutputStream out;
    out << head;
    // The stream already holds the head when it is compared with room, so the text ends more than
    // 64 bytes plus the head's length below the limit. With no room for one piece, the head and
    // tail come back alone.
    const auto room = limit - (int) (head.getNumBytesAsUTF8() + tail.getNumBytesAsUTF8()) - 64;

    while ((int) out.getDataSize() + (int) piece.getNumBytesAsUTF8() < room)
        out << piece;

    out << tail;
    return out.toString();
}

juce::String manyAttributes (int limit, const juce::String& tag, const juce::String& children)
{
    juce::MemoryOutputStream out;
    out << "<" << tag;
    // The 32 spare bytes cover what may follow the check: a last attribute of up to 12 bytes
    // (a100000="0" and its space) and 17 bytes to close KORVAParamsV1, 29 in all. A longer tag
    // needs a larger reserve.
    for (int i = 0; out.getDataSize() + 32 + (size_t) children.length() < (size_t) limit; ++i)
        out << " a" << i << "=\"0\"";
    out << ">" << children << "</" << tag << ">";
    return out.toString();
}

// Wraps the text as binary: a four-byte marker, its length in bytes without the terminator, the
// UTF-8 text and a zero byte. That adds 9 bytes, which callers must leave free under a limit.
juce::MemoryBlock framed (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    // The stream grows the block ahead of what it writes; flushing trims it to the written size
    // before it is returned.
    out.flush();
    return block;
}

const juce::String paramsHead ("<KORVAParamsV1 filterOffSentinelsVersion=\"1\">");
const juce::String paramsTail ("</KORVAParamsV1>");

/** The largest snapshot: one known parameter repeated with an equal value, which the
    validator accepts and the sanitiser must thin out. */
juce::String repeatedParams (int limit, const juce::String& tag = "PARAM")
{
    return filledTo (paramsHead, "<" + tag + " id=\"korvaDrive\" value=\"5\"/>", paramsTail, limit);
}

/** The largest parameter document the readers accept: as many children and attributes
    as they allow, the attributes long enough to fill the limit. */
juce::String widestAcceptedParams (int limit)
{
    const int children = 256, extraAttributes = 62;
    // For 1 MiB: 1044480 / (256 * 62) is 65, less 8 leaves 57 characters. Names and quotes add up
    // to 7 bytes, so an attribute takes at most 64 and the document about 1,022,000 bytes. With id
    // and value, each PARAM has 64 attributes.
    const auto valueLength = (limit - 4096) / (children * extraAttributes) - 8;
    const auto filler = juce::String::repeatedString ("x", valueLength);
    juce::MemoryOutputStream out;
    out << paramsHead;

    for (int c = 0; c < children; ++c)
    {
        out << "<PARAM id=\"korvaDrive\" value=\"5\"";
        for (int a = 0; a < extraAttributes; ++a)
            out << " a" << a << "=\"" << filler << "\"";
        out << "/>";
    }

    out << paramsTail;
    return out.toString();
}

/** A host state whose two slots each carry the largest snapshot its text may hold. */
juce::String stateWithLargestSlots()
{
    // Base64 takes four characters for three bytes, so each slot grows to about 1.36 million
    // characters; the two together still fit in 4 MiB.
    const auto slot = framed (widestAcceptedParams (presetLimit - 16)).toBase64Encoding();
    return "<KORVAStateV1 isStateA=\"1\"><STATE_A>" + slot + "</STATE_A><STATE_B>" + slot + "</STATE_B></KORVAStateV1>";
}

struct Rig
{
    Rig()
    {
        processor.prepareToPlay (48000.0, 512);
    }

    KorvaAudioProcessor processor;
};

Rig& rig()
{
    // Built on first use, inside a benchmark, when HOME already points at the scratch folder; a
    // global would be constructed before main. All cases share this processor, so each starts from
    // what the previous one left.
    static Rig r;
    return r;
}

void runPreset (benchmark::State& state, const juce::String& text)
{
    auto& p = rig().processor;
    const auto file = p.getPresetManager()->userDir.getChildFile ("Bench.zov");
    // Written once, before timing starts; the null line ending keeps the text as it was built. The
    // loop times reading the file as well as parsing it.
    file.replaceWithText (text, false, false, nullptr);
    state.counters["bytes"] = (double) file.getSize();

    for (auto _ : state)
        benchmark::DoNotOptimize (p.loadPresetFile (file));
}

void runState (benchmark::State& state, const juce::String& text)
{
    auto& p = rig().processor;
    const auto block = framed (text);
    state.counters["bytes"] = (double) block.getSize();

    for (auto _ : state)
        p.setStateInformation (block.getData(), (int) block.getSize());
}

void runSnapshot (benchmark::State& state, const juce::String& text)
{
    auto& p = rig().processor;
    const auto block = framed (text);
    state.counters["bytes"] = (double) block.getSize();

    // The result is kept from the optimiser but not checked: a refusal is timed just like an
    // accepted paste.
    for (auto _ : state)
        benchmark::DoNotOptimize (p.pasteIntoSlot (SlotId::B, block, {}));
}

void registerAll()
{
    // Being constexpr, it can be used in the lambda below without a capture.
    constexpr auto unit = benchmark::kMillisecond;
    const auto add = [] (const char* name, std::function<void (benchmark::State&, const juce::String&)> run,
                         std::function<juce::String()> make)
    {
        // The library may call a benchmark several times while it looks for an iteration count.
        // The shared string outlives those calls, so the input is built once, and not at all for a
        // case that is filtered out.
        auto text = std::make_shared<juce::String>();
        benchmark::RegisterBenchmark (name, [run, make, text] (benchmark::State& state)
                                      {
            // Empty means not built yet, so make must return some text.
            if (text->isEmpty())
                *text = make();
            run (state, *text); })
            ->Unit (unit)
            ->MinTime (0.5);
    };

    add ("preset/root attributes to 1 MiB", runPreset, []
         { return manyAttributes (presetLimit, "KORVAParamsV1", {}); });
    add ("preset/PARAM repeated to 1 MiB", runPreset, []
         { return repeatedParams (presetLimit); });
    add ("preset/lower-case param repeated to 1 MiB", runPreset, []
         { return repeatedParams (presetLimit, "param"); });
    add ("preset/64 attributes of 16 KiB", runPreset, []
         {
        // 63 values of 16,000 characters come to 1,008,000, which leaves about 40,000 bytes for
        // names and markup.
        juce::String attributes;
        for (int i = 0; i < 63; ++i)
            attributes << " a" << i << "=\"" << juce::String::repeatedString ("x", 16000) << "\"";
        return "<KORVAParamsV1" + attributes + "><PARAM id=\"korvaDrive\" value=\"7\"/></KORVAParamsV1>"; });
    add ("preset/widest accepted document", runPreset, []
         { return widestAcceptedParams (presetLimit); });
    // Over 209,000 character references in one attribute, each five bytes that decode to a single
    // character.
    add ("preset/entities to 1 MiB", runPreset, []
         { return filledTo ("<KORVAParamsV1 filterOffSentinelsVersion=\"1\" note=\"", "&#60;", "\"/>", presetLimit); });

    add ("state/root attributes to 4 MiB", runState, []
         { return manyAttributes (stateLimit, "KORVAStateV1", {}); });
    add ("state/two largest slots", runState, []
         { return stateWithLargestSlots(); });
    // About a million four-byte elements come before the only slot.
    add ("state/children to 4 MiB", runState, []
         { return filledTo ("<KORVAStateV1>", "<X/>", "<STATE_A>1.A</STATE_A></KORVAStateV1>", stateLimit); });
    // One attribute value of about four million commas with nothing between them.
    add ("state/commas in a baseline to 4 MiB", runState, []
         { return filledTo ("<KORVAStateV1 slotHasBaselineA=\"1\" slotBaselineA01=\"", ",", "\"/>", stateLimit); });

    // The 16 bytes taken off leave room for the 9 that framed adds, so the whole block stays
    // within 1 MiB.
    add ("snapshot/PARAM repeated to 1 MiB", runSnapshot, []
         { return repeatedParams (presetLimit - 16); });
    add ("snapshot/widest accepted document", runSnapshot, []
         { return widestAcceptedParams (presetLimit - 16); });
    add ("snapshot/unknown ids to 1 MiB", runSnapshot, []
         { return filledTo (paramsHead, "<PARAM id=\"x\" value=\"1\"/>", paramsTail, presetLimit - 16); });
    add ("snapshot/root attributes to 1 MiB", runSnapshot, []
         { return manyAttributes (presetLimit - 16, "KORVAParamsV1", {}); });
}

} // namespace

int main (int argc, char** argv)
{
    // registerAll has to run before the library picks which benchmarks to run, so it is passed in
    // rather than called afterwards.
    return korva::bench::runBenchmarksInScratchHome (argc, argv, registerAll);
}
