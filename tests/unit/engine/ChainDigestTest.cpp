// The engine alone (no processor, no framework beyond the engine's own), every output bit
// against digests recorded on x86-64. This test needs neither a display nor an audio
// device, so the same file also runs where the processor is not built: cross-compiled for
// other processors (tests/engine-alone) and run under emulation, where the chain's
// portable build must give the bits the x86 builds give.
//
// The scenarios: random settings and automation every few blocks, mono, stereo and
// switching, odd block sizes, rates from 8 kHz to 192 kHz, the tuning values, and
// non-finite parameters and input. Each scenario's output samples and meter values are
// hashed bit for bit.
//
// One C library function the engine reaches differs between processors: glibc's tanf (in
// the framework's filter designs) rounds about 0.3 % of its inputs below pi / 2 one ulp
// apart on aarch64 and on x86-64, so a scenario whose cut-off meets one of them has other
// coefficient bits there. The stage that runs this file under emulation therefore gives the
// x86-64 outputs alongside (KORVA_CHAIN_WRITE_OUTPUTS=<folder> on x86-64, then
// KORVA_CHAIN_COMPARE_OUTPUTS=<folder> on the other processor): a scenario whose digest
// differs must then match those outputs within maxOutputDifference, sample for sample.
// Without the folder every digest must match.
//
// After a deliberate change to the sound, rewrite the digests by running the disabled
// ChainDigests.DISABLED_RecordDigests on purpose (scripts/record-references.sh does) and
// say why in the commit.

#include <gtest/gtest.h>

#include "EngineBuilds.h"
#include "engine/Engine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using korva::engine::BlockParameters;
using korva::engine::Engine;
using korva::params::Param;
using korva::test::engine::Build;
using korva::test::engine::choose;
using korva::test::engine::Digest;
using korva::test::engine::Random;

constexpr int numScenarios = 240;
constexpr const char* digestFileName = "chain_digests.txt";

/** Where a digest may differ (see above): the reference tolerance of the engine tests. */
constexpr float maxOutputDifference = 1.0e-5f;

/** The builds of the chain this processor can run: the portable one everywhere, and on
    x86 the AVX2 and AVX-512 ones where the processor has them. */
std::vector<Build> buildsOnThisProcessor()
{
    std::vector<Build> builds { Build::baseline };
    if (korva::chain::processorHasWideVectors())
        builds.push_back (Build::avx2);
    if (korva::chain::processorHasWidestVectors())
        builds.push_back (Build::widest);
    return builds;
}

const char* nameOf (Build build)
{
    switch (build)
    {
        case Build::baseline: return "baseline";
        case Build::avx2: return "AVX2";
        case Build::widest: return "AVX-512";
    }
    return "";
}

/** A tone near 250 Hz at 44.1 kHz, from plain arithmetic: the input must not depend on
    the C library's sine, which may round differently on another processor. */
float tone (float& phase, int channel)
{
    phase += 0.0371f + 0.013f * (float) channel;
    if (phase > 3.14159265f)
        phase -= 6.28318531f;
    return phase * (1.27323954f - 0.40528473f * std::abs (phase)); // a parabola through the sine's zeros and peaks
}

/** One scenario of blocks on a fresh engine; its digest covers every output sample and
    meter value, which go to `outputs` as well where it is given. */
std::uint64_t runScenario (int index, Build build, std::vector<float>* outputs = nullptr)
{
    Random random { 0x656e67696e65ull * 104729ull + (std::uint64_t) (unsigned) index };

    static const double rates[] { 44100.0, 48000.0, 96000.0, 8000.0, 22050.0, 192000.0, 44100.5, 0.0 };
    static const int blockSizes[] { 512, 256, 64, 1, 17, 100, 2048, 33, 480, 3 };
    static const float amplitudes[] { 0.001f, 0.05f, 0.3f, 0.5f, 0.9f, 2.0f, 8.0f };
    static const float padeFactors[] { 2.5f, 0.0f, 5.0f, 20.0f, 1.3f, 25.0f, -1.0f };
    static const float curveTops[] { 7.5f, 0.25f, 3.0f, 20.0f, 11.7f, 0.1f, 40.0f };
    static const float hostileValues[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity(), -50.0f, 25000.0f, 5.4f, 0.49f };
    static const float brokenSamples[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity(), 1.0e30f, -3.0e38f };

    const double rate = random.pick (rates);
    const int blockSize = random.pick (blockSizes);
    const int channelChoice = random.below (4); // 0 mono, 3 switching, else stereo
    const bool oddBlocks = random.chance (0.4f);
    const int automationInterval = 1 + random.below (6);
    const bool hostile = random.chance (0.2f);
    const float amplitude = random.pick (amplitudes);

    // Every parameter anywhere in its range, its ends often (the cut filters' off values,
    // the outer choices).
    const auto randomValue = [&random] (Param p)
    {
        const auto& row = korva::params::rowOf (p);
        const float roll = random.unit();
        const float unit = roll < 0.15f ? 0.0f : roll < 0.3f ? 1.0f
                                                             : random.unit();
        const float value = row.start + unit * (row.end - row.start);
        return row.step > 0.0f ? row.start + row.step * std::round ((value - row.start) / row.step) : value;
    };

    auto values = BlockParameters::defaults();
    for (const auto& row : korva::params::table)
        if (random.chance (0.7f))
            values[row.param] = randomValue (row.param);
    if (random.chance (0.3f))
    {
        values.padeDriveFactor = random.pick (padeFactors);
        values.driveCurveTop = random.pick (curveTops);
    }

    Engine engine;
    choose (engine, build);
    engine.prepare (rate, blockSize, values);

    const double fs = rate >= 8000.0 ? rate : 44100.0;
    const int totalSamples = std::min (24000, (int) (fs * (0.08 + 0.1 * random.unit())));
    std::vector<float> left, right;
    std::array<float, 2> phase {};
    Digest digest;

    for (int block = 0, done = 0; done < totalSamples; ++block)
    {
        if (block > 0 && block % automationInterval == 0)
        {
            for (int moves = 1 + random.below (4); moves > 0; --moves)
            {
                const auto p = korva::params::table[(std::size_t) random.below ((int) korva::params::numParameters)].param;
                values[p] = hostile && random.chance (0.1f) ? random.pick (hostileValues) : randomValue (p);
            }
            if (random.chance (0.05f))
            {
                values.padeDriveFactor = hostile ? std::numeric_limits<float>::quiet_NaN() : random.pick (padeFactors);
                values.driveCurveTop = random.pick (curveTops);
            }
        }

        const int length = std::min (oddBlocks ? 1 + random.below (2 * blockSize + 3) : blockSize, totalSamples - done);
        const bool stereo = channelChoice == 3 ? random.chance (0.7f) : channelChoice != 0;
        left.assign ((std::size_t) length, 0.0f);
        right.assign ((std::size_t) length, 0.0f);
        for (int i = 0; i < length; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                const float noise = random.unit() * 2.0f - 1.0f;
                (ch == 0 ? left : right)[(std::size_t) i] = amplitude * (0.6f * noise + 0.4f * tone (phase[(std::size_t) ch], ch));
            }
        if (hostile && random.chance (0.1f))
            (random.chance (0.5f) ? left : right)[(std::size_t) random.below (length)] = random.pick (brokenSamples);

        engine.process (left.data(), stereo ? right.data() : nullptr, length, rate, values);

        const auto add = [&] (float value)
        {
            digest.add (value);
            if (outputs != nullptr)
                outputs->push_back (value);
        };
        for (int i = 0; i < length; ++i)
        {
            add (left[(std::size_t) i]);
            if (stereo)
                add (right[(std::size_t) i]);
        }
        const auto& meters = engine.meters();
        for (auto* meter : { &meters.inputPeak, &meters.outputPeak, &meters.inputMeterLevel, &meters.outputMeterLevel })
            add (meter->load());
        done += length;
    }
    return digest.value;
}

std::string hex (std::uint64_t value)
{
    char text[17];
    std::snprintf (text, sizeof text, "%016llx", (unsigned long long) value);
    return text;
}

std::string digestFilePath() { return std::string (KORVA_SOURCE_DIR) + "/tests/unit/engine/data/" + digestFileName; }

/** Lines of "index digest". */
std::map<int, std::string> readDigests()
{
    std::map<int, std::string> digests;
    std::ifstream file (digestFilePath());
    std::string line;
    while (std::getline (file, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields (line);
        int index = -1;
        std::string digest;
        if (fields >> index >> digest)
            digests[index] = digest;
    }
    return digests;
}

std::string folderFrom (const char* variable)
{
    const char* folder = std::getenv (variable);
    return folder != nullptr ? folder : "";
}

std::string outputsFile (const std::string& folder, int index) { return folder + "/" + std::to_string (index) + ".f32"; }

void writeOutputs (const std::string& folder, int index, const std::vector<float>& outputs)
{
    std::ofstream file (outputsFile (folder, index), std::ios::binary);
    file.write (reinterpret_cast<const char*> (outputs.data()), (std::streamsize) (outputs.size() * sizeof (float)));
    ASSERT_TRUE (file.good()) << outputsFile (folder, index);
}

/** The largest difference from the outputs written on x86-64, or infinity where their
    number differs. */
float largestDifference (const std::string& folder, int index, const std::vector<float>& outputs)
{
    std::ifstream file (outputsFile (folder, index), std::ios::binary);
    std::vector<float> reference (outputs.size() + 1);
    file.read (reinterpret_cast<char*> (reference.data()), (std::streamsize) (reference.size() * sizeof (float)));
    if ((std::size_t) file.gcount() != outputs.size() * sizeof (float))
        return std::numeric_limits<float>::infinity();

    float largest = 0.0f;
    for (std::size_t i = 0; i < outputs.size(); ++i)
    {
        const float difference = std::abs (outputs[i] - reference[i]);
        largest = difference > largest || std::isnan (difference) ? difference : largest; // NaN stays
    }
    return largest;
}

TEST (ChainDigests, EveryBuildOnThisProcessorMatchesTheRecordedDigests)
{
#if ! defined(__linux__)
    GTEST_SKIP() << "the digests hold for glibc's libm, where they were recorded";
#endif

    const auto recorded = readDigests();
    ASSERT_EQ (recorded.size(), (std::size_t) numScenarios) << digestFilePath();
    const auto writeFolder = folderFrom ("KORVA_CHAIN_WRITE_OUTPUTS");
    const auto compareFolder = folderFrom ("KORVA_CHAIN_COMPARE_OUTPUTS");

    for (const auto build : buildsOnThisProcessor())
    {
        SCOPED_TRACE (nameOf (build));
        int toTheBit = 0, withinTolerance = 0;
        float largest = 0.0f;
        for (int index = 0; index < numScenarios; ++index)
        {
            std::vector<float> outputs;
            const auto digest = hex (runScenario (index, build, &outputs));
            if (! writeFolder.empty() && build == Build::baseline)
                writeOutputs (writeFolder, index, outputs);

            const auto found = recorded.find (index);
            ASSERT_NE (found, recorded.end()) << "scenario " << index;
            if (found->second == digest)
            {
                ++toTheBit;
                continue;
            }

            if (compareFolder.empty())
            {
                ADD_FAILURE() << "scenario " << index << ": " << digest << ", recorded " << found->second;
                continue;
            }

            const float difference = largestDifference (compareFolder, index, outputs);
            EXPECT_LE (difference, maxOutputDifference) << "scenario " << index << ": " << digest << ", recorded "
                                                        << found->second << "; outputs of x86-64 in " << compareFolder;
            ++withinTolerance;
            largest = std::max (largest, difference);
        }

        std::cout << nameOf (build) << ": " << toTheBit << " of " << numScenarios << " scenarios to the bit";
        if (withinTolerance > 0)
            std::cout << ", " << withinTolerance << " within the tolerance (largest difference " << largest << ")";
        std::cout << std::endl;
        if (compareFolder.empty())
        {
            EXPECT_EQ (toTheBit, numScenarios);
        }
    }
}

// Writes the digests instead of checking them. Disabled, so no test run ever records.
TEST (ChainDigests, DISABLED_RecordDigests)
{
    std::ofstream file (digestFilePath());
    file << "# scenario digest (FNV-1a 64 over the engine's output and meter bits), recorded on x86-64\n";
    for (int index = 0; index < numScenarios; ++index)
        file << index << " " << hex (runScenario (index, Build::baseline)) << "\n";
    ASSERT_TRUE (file.good());
}
} // namespace
