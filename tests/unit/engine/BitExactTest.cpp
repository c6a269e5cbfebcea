// Every output bit of the chain against digests recorded from a trusted build. The chain
// is tuned for speed by reordering work (channels side by side, state held in registers,
// stages over whole chunks); none of that may change a single sample, and this test is
// what says so. It runs a few hundred generated scenarios: random settings including the
// off values of the cut filters and every choice, automation every block or every few
// blocks (so ramps, glides and the cut-off refresh run), mono and stereo, odd and split
// block sizes, sample rates from 8 kHz to 192 kHz, bypass, state loads, tuning values,
// non-finite parameters and input, and a damaged wet path. Each scenario's output samples
// and meter values are hashed bit for bit.
//
// The digests depend on libm's exp, pow and tan as well, so they are checked where they
// were recorded: glibc on x86-64. After a deliberate change to the sound, rewrite them
// with scripts/record-references.sh (never as part of a test run) and say why in the commit.

#include "EngineBuilds.h"
#include "EngineTestSupport.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>
#include <string>

using namespace korva::enginetest;

namespace
{
using korva::test::engine::Digest;
using korva::test::engine::Random;

// Kept in the source tree's tests/unit/engine/data, where readGolden reads it and the disabled
// recording test writes it.
constexpr const char* goldenFileName = "bitexact_digests.txt";
// allScenarios puts three benchmark cases ahead of these, so the digest file must hold 1003
// entries. Changing this number fails the count check in expectRecordedDigests until the digests
// are recorded again.
constexpr int numGeneratedScenarios = 1000;

// generateScenario casts a draw from 0 to 3 to this type and describe() uses the value as an index
// into its names. The order and number of the enumerators are therefore part of what was recorded.
enum class Blocks
{
    prepared,
    shorter,
    longer,
    mixed
};
// Cast from a draw of 0 to 3 in the same way as Blocks, so reordering these changes what the
// recorded scenarios do.
enum class Automation
{
    none,
    everyBlock,
    everyFewBlocks,
    rare
};
// The values index channelNames in describe(), so both must keep the same order.
enum class Channels
{
    mono,
    stereo,
    switching
};

// A plain description of one run. ScenarioRun derives everything it does from these values and the
// seed, which is what makes a digest repeatable.
struct Scenario
{
    int index = 0;
    // Starts the run's own random stream, which is separate from the one that chose the other
    // fields.
    std::uint64_t seed = 0;
    double rate = 48000.0;
    int preparedBlock = 512;
    Channels channels = Channels::stereo;
    Blocks blocks = Blocks::prepared;
    Automation automation = Automation::none;
    // Read only for everyFewBlocks, where it lies between 2 and 8; the other modes keep 1.
    int automationInterval = 1;
    bool settingsBeforePrepare = true;
    bool hostile = false; // non-finite parameters and input, damaged wet path
    float amplitude = 0.5f;
    int totalSamples = 0;

    /** The three benchmark cases, ahead of the generated ones. */
    enum class Fixed
    {
        none,
        defaultsSteady,
        everythingEngaged,
        rampingLevel
    } fixed = Fixed::none;

    // The text follows the digest in the recorded file and names the scenario in a failure.
    // readGolden ignores it, so rewording it does not invalidate the digests.
    std::string describe() const
    {
        static const char* blockNames[] { "prepared", "shorter", "longer", "mixed" };
        static const char* automationNames[] { "none", "every-block", "every-few", "rare" };
        static const char* channelNames[] { "mono", "stereo", "switching" };
        static const char* fixedNames[] { "", "benchmark: defaults steady", "benchmark: everything engaged",
                                          "benchmark: ramping Level" };
        if (fixed != Fixed::none)
            return fixedNames[(int) fixed];

        std::ostringstream s;
        s << "rate " << rate << ", prepared " << preparedBlock << ", " << channelNames[(int) channels]
          << ", blocks " << blockNames[(int) blocks] << ", automation " << automationNames[(int) automation]
          << "/" << automationInterval << (settingsBeforePrepare ? ", set before prepare" : ", set after prepare")
          << (hostile ? ", hostile" : "") << ", amplitude " << amplitude << ", " << totalSamples << " samples";
        return s.str();
    }
};

// The index alone determines the result, through a fixed sequence of draws. Adding, removing or
// reordering a draw, or editing one of the tables, changes scenarios that already have a recorded
// digest.
Scenario generateScenario (int index)
{
    Random r { 0x6b6f727661ull * 7919ull + static_cast<std::uint64_t> (static_cast<unsigned> (index)) };
    Scenario s;
    s.index = index;
    s.seed = r.next();

    static const double rates[] { 44100.0, 48000.0, 96000.0, 8000.0, 22050.0, 32000.0, 88200.0,
                                  192000.0, 44100.5, 11025.0, 0.0, 7999.0 };
    static const int preparedBlocks[] { 512, 256, 64, 1, 17, 100, 0, 2048, 33, 480, 3 };
    static const float amplitudes[] { 0.001f, 0.05f, 0.3f, 0.5f, 0.9f, 2.0f, 8.0f };

    s.rate = r.pick (rates);
    s.preparedBlock = r.pick (preparedBlocks);
    // The second draw happens only when the first one fails. That gives 25% mono, 0.75 * 0.1 =
    // 7.5% switching and 67.5% stereo.
    s.channels = r.chance (0.25f) ? Channels::mono : (r.chance (0.1f) ? Channels::switching : Channels::stereo);
    s.blocks = (Blocks) r.below (4);
    s.automation = (Automation) r.below (4);
    // Only everyFewBlocks takes this extra draw, so the fields below come from a different place
    // in the stream in that mode.
    s.automationInterval = s.automation == Automation::everyFewBlocks ? 2 + r.below (7) : 1;
    s.settingsBeforePrepare = r.chance (0.6f);
    s.hostile = r.chance (0.2f);
    s.amplitude = r.pick (amplitudes);

    // Long enough for the slowest ramps (50 ms) to run out and steady blocks to follow.
    const double fs = s.rate >= 8000.0 ? s.rate : 44100.0;
    const float seconds = 0.12f + 0.2f * r.unit();
    // At 48 kHz this gives about 5760 to 15360 samples. At 192 kHz the upper end would be 61440,
    // so the cap holds the run to 48000 samples, still a quarter of a second.
    s.totalSamples = std::min (48000, (int) (fs * seconds));
    return s;
}

std::vector<Scenario> allScenarios()
{
    std::vector<Scenario> scenarios;
    for (const auto fixed : { Scenario::Fixed::defaultsSteady, Scenario::Fixed::everythingEngaged,
                              Scenario::Fixed::rampingLevel })
    {
        Scenario s;
        s.index = (int) scenarios.size();
        s.fixed = fixed;
        // Forty blocks of 512 samples, the block size runFixed uses.
        s.totalSamples = 512 * 40;
        scenarios.push_back (s);
    }

    for (int i = 0; i < numGeneratedScenarios; ++i)
    {
        auto s = generateScenario (i);
        // Replaces the generator's index with the position in the whole list, after the seed has
        // been derived from i. Scenario 3 in a failure message is thus generateScenario (0), and
        // another fixed case would renumber the generated ones without altering them.
        s.index = (int) scenarios.size();
        scenarios.push_back (s);
    }
    return scenarios;
}

//==============================================================================
/** Runs one scenario on a fresh processor and hashes everything it puts out. */
class ScenarioRun
{
public:
    // Keeps a reference to the scenario, which must outlive this object. The vector path is chosen
    // here, before run() prepares the processor.
    ScenarioRun (const Scenario& s, bool wideVectors) : scenario (s), random { s.seed }
    {
        processor.getEngine().setWideVectorsAllowed (wideVectors);
    }

    // Meant to be called once per object, since the digest, the signal phases and the processor's
    // state all carry on from block to block. Parameters start from their defaults, so a scenario
    // that moves only some of them still has a known value for the rest.
    std::uint64_t run()
    {
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue());

        switch (scenario.fixed)
        {
            case Scenario::Fixed::none: return runGenerated();
            case Scenario::Fixed::defaultsSteady: return runFixed (false);
            case Scenario::Fixed::everythingEngaged: engageEverything(); return runFixed (false);
            case Scenario::Fixed::rampingLevel: return runFixed (true);
        }
        // Every enumerator returns above; this only gives the function a value on the remaining
        // path.
        return 0;
    }

private:
    void setPlain (const char* id, float plain) { korva::test::setPlainValue (processor.getParameterTree(), id, plain); }
    korva::engine::Engine& engine() { return processor.getEngine(); }

    void engageEverything()
    {
        setPlain (ids::hpfHz, 120.0f);
        setPlain (ids::lpfHz, 8000.0f);
        setPlain (ids::filterButton, 1.0f);
        setPlain (ids::limiterButton, 2.0f);
        setPlain (ids::channelMode, 1.0f);
        setPlain (ids::msDelayForPhase, 3.0f);
        setPlain (ids::korvaBite, 10.0f);
        setPlain (ids::korvaDrive, 10.0f);
    }

    std::uint64_t runFixed (bool rampLevel)
    {
        prepare (48000.0, 512);
        for (int block = 0; block * 512 < scenario.totalSamples; ++block)
        {
            // The target flips between +3 and -3 before each block, so the level has a new value
            // to move to every 512 samples, about 10.7 ms at 48 kHz.
            if (rampLevel)
                setPlain (ids::korvaLevel, block % 2 == 0 ? 3.0f : -3.0f);
            processBlock (2, 512);
        }
        return digest.value;
    }

    // Settings made before prepare are in place when the processor sets itself up, while those
    // made after it arrive as changes to a prepared processor. Both orders are covered because
    // their output may differ.
    std::uint64_t runGenerated()
    {
        if (scenario.settingsBeforePrepare)
            randomiseEverything();

        prepare (scenario.rate, scenario.preparedBlock);

        if (! scenario.settingsBeforePrepare)
            randomiseEverything();

        int blockIndex = 0;
        for (int done = 0; done < scenario.totalSamples; ++blockIndex)
        {
            // Must come before the length is drawn: it may prepare the processor again with
            // another block size, which nextBlockLength then follows.
            betweenBlocks (blockIndex);
            // The last block is trimmed so the run ends exactly on totalSamples. Every drawn
            // length is at least 1, so the loop always advances. Drawing the length in its own
            // statement also fixes its place ahead of the channel draw.
            const int length = std::min (nextBlockLength(), scenario.totalSamples - done);
            processBlock (nextChannelCount(), length);
            done += length;
        }
        return digest.value;
    }

    void prepare (double rate, int blockSize)
    {
        // A block size of 0 is passed on to the processor as it is, but the test counts it as 64
        // so that the ranges in nextBlockLength stay positive.
        preparedSize = blockSize < 1 ? 64 : blockSize;
        // prepareToPlay does not itself update what JUCE's getSampleRate and getBlockSize return,
        // so they are set first, as a host does.
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
    }

    // With 512 prepared, shorter gives 1 to 512, longer 1 to 1543, and mixed gives 512 half the
    // time and otherwise 1 to 1027. Blocks beyond the prepared size are intended, as they make the
    // engine split them.
    int nextBlockLength()
    {
        switch (scenario.blocks)
        {
            case Blocks::prepared: return preparedSize;
            case Blocks::shorter: return 1 + random.below (preparedSize);
            case Blocks::longer: return 1 + random.below (3 * preparedSize + 7);
            case Blocks::mixed: return random.chance (0.5f) ? preparedSize : 1 + random.below (2 * preparedSize + 3);
        }
        return preparedSize;
    }

    // Only switching draws a number; there about three blocks in ten are mono.
    int nextChannelCount()
    {
        switch (scenario.channels)
        {
            case Channels::mono: return 1;
            case Channels::stereo: return 2;
            case Channels::switching: return random.chance (0.3f) ? 1 : 2;
        }
        return 2;
    }

    //==============================================================================
    void setNormalised (juce::AudioProcessorParameter* parameter)
    {
        // The ends of every range often: the off values of the cut filters, the outer
        // choices, silence and full gain.
        const float roll = random.unit();
        // A roll of 0.1 gives the lower end and 0.2 the upper end. From 0.3 on a fresh number is
        // drawn, because reusing the roll would never reach the lowest part of the range.
        const float value = roll < 0.15f ? 0.0f : roll < 0.3f ? 1.0f
                                                              : random.unit();
        parameter->setValueNotifyingHost (value);
    }

    void randomiseEverything()
    {
        // Each parameter takes at least one draw, in the processor's own order. Adding or
        // reordering parameters therefore shifts the stream and changes generated digests even
        // when the sound is the same.
        for (auto* parameter : processor.getParameters())
            if (random.chance (0.7f))
                setNormalised (parameter);
        if (random.chance (0.3f))
            moveTuningValues();
    }

    void moveTuningValues()
    {
        static const float factors[] { 2.5f, 0.0f, 5.0f, 20.0f, 1.3f, 25.0f, -1.0f };
        static const float tops[] { 7.5f, 0.25f, 3.0f, 20.0f, 11.7f, 0.1f, 40.0f };
        float factor = random.pick (factors);
        float top = random.pick (tops);
        // The condition order matters: the chance is drawn only in hostile scenarios, so the
        // others keep their stream.
        if (scenario.hostile && random.chance (0.3f))
            factor = std::numeric_limits<float>::quiet_NaN();
        if (scenario.hostile && random.chance (0.3f))
            top = std::numeric_limits<float>::infinity();
        processor.setBiteDriveFactor (factor);
        processor.setDriveCurveTop (top);
    }

    // Stores straight into the atomic behind the parameter, past the range conversion that
    // setValueNotifyingHost goes through. The engine can so meet values no control could produce,
    // such as NaN or 5.4 for a choice.
    void writeHostileRawValue()
    {
        static const char* const rawIds[] { ids::inputGain, ids::outputGain, ids::korvaDrive, ids::korvaTone,
                                            ids::korvaLevel, ids::korvaBite, ids::korvaMode, ids::limiterButton,
                                            ids::channelMode, ids::hpfHz, ids::lpfHz, ids::filterButton,
                                            ids::wetPolarity, ids::msDelayForPhase, ids::globalMix, ids::bypassOn };
        static const float values[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity(), -50.0f, 25000.0f, 7.0f, 5.4f, 0.49f,
                                      -3.0f, 9.5f, 20000.4f, 20000.6f };
        // The two draws have a fixed order here, since C++17 evaluates the object a member is
        // called on before the call's arguments.
        processor.getParameterTree().getRawParameterValue (random.pick (rawIds))->store (random.pick (values));
    }

    // Plants a non-finite value directly in the engine's running state, so the next block starts
    // from damage that did not come in through its input or parameters.
    void damageWetPath()
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        switch (random.below (3))
        {
            case 0: engine().pedalFilter (PedalStage::toneLowPass).state[0][0] = std::numeric_limits<float>::infinity(); break;
            case 1: engine().limiterGains().left = nan; break;
            default: engine().pedalFilter (PedalStage::midPeak).state[1][1] = nan; break;
        }
    }

    // Runs ahead of every block. Each chance is drawn in a fixed order, so a new kind of change
    // inserted here moves all later draws of the run.
    void betweenBlocks (int blockIndex)
    {
        // Counts down on every block, automated or not, hence its place before the early return.
        // With 2 set ahead of block 5, blocks 5 and 6 run while loading and the counter is
        // released ahead of block 7.
        if (loadingBlocksLeft > 0 && --loadingBlocksLeft == 0)
            processor.getSlots().getLoadingCounter().fetch_sub (1);

        const bool automate = scenario.automation == Automation::everyBlock
                              || (scenario.automation == Automation::everyFewBlocks
                                  && blockIndex % scenario.automationInterval == 0)
                              || (scenario.automation == Automation::rare && random.chance (0.04f));
        // The first block plays the starting settings unchanged. Testing this only after automate
        // is computed matters: in rare mode the chance for block 0 has already been drawn.
        if (! automate || blockIndex == 0)
            return;

        const auto& parameters = processor.getParameters();
        // One to four moves; the same parameter may come up twice, and then the last value stands.
        for (int moves = 1 + random.below (4); moves > 0; --moves)
            setNormalised (parameters[random.below (parameters.size())]);

        // Flips whatever is set now. A raw NaN left by writeHostileRawValue compares false and so
        // turns bypass on.
        if (random.chance (0.1f))
            setPlain (ids::bypassOn, processor.getParameterTree().getRawParameterValue (ids::bypassOn)->load() > 0.5f ? 0.0f : 1.0f);
        if (random.chance (0.05f))
            moveTuningValues();
        // The zero check keeps this run from raising the counter a second time before it has
        // released the first.
        if (random.chance (0.03f) && loadingBlocksLeft == 0)
        {
            processor.getSlots().getLoadingCounter().fetch_add (1);
            loadingBlocksLeft = 1 + random.below (3);
        }
        if (random.chance (0.02f))
        {
            static const double hostRates[] { 44100.0, 48000.0, 44100.5, 96000.0, 0.0 };
            // Only the reported rate moves, with no prepareToPlay after it, so the processor meets
            // a rate it was not prepared for.
            processor.setRateAndBufferSizeDetails (random.pick (hostRates), preparedSize);
        }
        if (random.chance (0.01f))
        {
            static const double newRates[] { 44100.0, 48000.0, 96000.0, 22050.0 };
            static const int newBlocks[] { 512, 128, 37 };
            // One draw per statement: the order of argument evaluation differs between compilers.
            const double rate = random.pick (newRates);
            // Also resets preparedSize, so later lengths follow the new block: after 37, longer
            // blocks have 1 to 118 samples.
            prepare (rate, random.pick (newBlocks));
        }

        if (scenario.hostile)
        {
            if (random.chance (0.05f))
                writeHostileRawValue();
            if (random.chance (0.02f))
                damageWetPath();
        }
    }

    //==============================================================================
    float nextInputSample (int channel)
    {
        // The phase runs on across blocks, so block borders leave no step in the sine. Channel 0
        // advances by 0.0371 and channel 1 by 0.0501 radians per sample, which keeps left and
        // right different.
        phase[(size_t) channel] += 0.0371f + 0.013f * (float) channel;
        const float noise = random.unit() * 2.0f - 1.0f;
        // The weights add up to 1, so the signal stays within plus or minus the scenario's
        // amplitude.
        return scenario.amplitude * (0.6f * noise + 0.4f * std::sin (phase[(size_t) channel]));
    }

    void processBlock (int channels, int length)
    {
        juce::AudioBuffer<float> buffer (channels, length);
        // Silent blocks draw no noise and leave the phases where they were.
        const bool silent = random.chance (0.05f);
        // Channels alternate within each sample because they share one random stream; swapping the
        // loops would hand the noise to other samples.
        for (int i = 0; i < length; ++i)
            for (int ch = 0; ch < channels; ++ch)
                buffer.setSample (ch, i, silent ? 0.0f : nextInputSample (ch));

        // Overwrites one sample after the signal is complete, so the noise around it is
        // unaffected.
        if (scenario.hostile && random.chance (0.1f))
        {
            static const float broken[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                          -std::numeric_limits<float>::infinity(), 1.0e30f, -3.0e38f };
            const int channel = random.below (channels);
            const int position = random.below (length);
            buffer.setSample (channel, position, random.pick (broken));
        }

        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        // Hashed one channel after the other. The hash depends on order, so this loop order is
        // part of the recorded format.
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < length; ++i)
                digest.add (buffer.getSample (ch, i));

        // Read after every block, so a change to the metering alone also breaks the digests.
        const auto& meters = processor.getEngine().meters();
        for (auto* meter : { &meters.inputPeak, &meters.outputPeak, &meters.inputMeterLevel, &meters.outputMeterLevel })
            digest.add (meter->load());
    }

    const Scenario& scenario;
    // The one stream behind settings, automation, block sizes and noise alike; one extra draw
    // anywhere changes everything after it.
    Random random;
    KorvaAudioProcessor processor;
    Digest digest;
    // The block size the test works with, at least 1 after every prepare.
    int preparedSize = 512;
    int loadingBlocksLeft = 0;
    std::array<float, 2> phase {};
};

//==============================================================================
juce::File goldenFile()
{
    return juce::File (KORVA_SOURCE_DIR).getChildFile ("tests/unit/engine/data").getChildFile (goldenFileName);
}

std::string hex (std::uint64_t value)
{
    // Sixteen digits and the terminating null. The zero padding matters because digests are
    // compared as text.
    char text[17];
    std::snprintf (text, sizeof text, "%016llx", (unsigned long long) value);
    return text;
}

/** Lines of "index digest description". */
std::map<int, std::string> readGolden (const juce::File& file)
{
    // A missing file leaves this empty, which the caller's count check reports.
    std::map<int, std::string> digests;
    juce::StringArray lines;
    file.readLines (lines);
    for (const auto& line : lines)
    {
        const auto tokens = juce::StringArray::fromTokens (line, false);
        // The header line has enough tokens to pass for an entry, so the # test is what keeps it
        // out. Should an index occur twice, the later line wins.
        if (tokens.size() >= 2 && ! line.startsWith ("#"))
            digests[tokens[0].getIntValue()] = tokens[1].toStdString();
    }
    return digests;
}

/** Every scenario's digest; wideVectors chooses the engine's tanh code. */
std::vector<std::string> digestsOf (const std::vector<Scenario>& scenarios, bool wideVectors)
{
    // Each scenario gets a new ScenarioRun, so no processor state passes from one to the next and
    // the results line up with the scenarios by position.
    std::vector<std::string> digests;
    for (const auto& s : scenarios)
        digests.push_back (hex (ScenarioRun (s, wideVectors).run()));
    return digests;
}

void expectRecordedDigests (bool wideVectors)
{
    const auto scenarios = allScenarios();
    const auto digests = digestsOf (scenarios, wideVectors);
    const auto file = goldenFile();
    const auto golden = readGolden (file);
    // Catches a missing file or a changed number of scenarios before single digests are compared.
    // A failed ASSERT leaves only this helper.
    ASSERT_EQ (golden.size(), scenarios.size()) << file.getFullPathName();

    int mismatches = 0;
    for (size_t i = 0; i < scenarios.size(); ++i)
    {
        const auto found = golden.find (scenarios[i].index);
        ASSERT_NE (found, golden.end()) << "scenario " << scenarios[i].index;
        if (found->second != digests[i])
        {
            ++mismatches;
            // Not fatal, so one run lists every scenario that differs, which helps to see what
            // they have in common.
            ADD_FAILURE() << "scenario " << scenarios[i].index << " (" << scenarios[i].describe() << "): "
                          << digests[i] << ", recorded " << found->second;
        }
    }
    EXPECT_EQ (mismatches, 0);
}
} // namespace

TEST (BitExact, EveryScenarioMatchesItsRecordedDigest)
{
#if ! (defined(__linux__) && defined(__x86_64__))
    // Returns from the test body, so nothing below runs on other platforms.
    GTEST_SKIP() << "the digests hold for glibc's libm on x86-64, where they were recorded";
#endif

    expectRecordedDigests (true);
}

// Compares against the same file as the test above; there is no second set of digests for the
// narrow path.
TEST (BitExact, TheNarrowVectorPathMatchesTheRecordedDigestsToo)
{
#if ! (defined(__linux__) && defined(__x86_64__))
    GTEST_SKIP() << "the digests hold for glibc's libm on x86-64, where they were recorded";
#endif

    // The engine picks the wide tanh where the processor has AVX2; the narrow one must
    // sound the same on processors without it.
    expectRecordedDigests (false);
}

// Writes the digests instead of checking them. Disabled, so no test run ever records;
// scripts/record-references.sh runs it on purpose.
TEST (BitExact, DISABLED_RecordDigests)
{
    const auto scenarios = allScenarios();
    // Recorded with the wide path allowed; the narrow path is then held to the same values.
    const auto digests = digestsOf (scenarios, true);

    juce::String text ("# scenario digest description (FNV-1a 64 over output and meter bits)\n");
    for (size_t i = 0; i < scenarios.size(); ++i)
        text << scenarios[i].index << " " << digests[i] << " " << scenarios[i].describe() << "\n";
    // Written without a byte order mark and with plain line feeds, so the file does not depend on
    // the system that records it.
    ASSERT_TRUE (goldenFile().replaceWithText (text, false, false, "\n"));
}
