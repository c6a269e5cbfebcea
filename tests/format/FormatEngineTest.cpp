// Audio through the built VST3 and LV2 plug-ins: finite output, the bypass returning
// the dry input, and sample-for-sample agreement with the in-process processor. This
// executable cannot link the processor, so the engine tests keep a stored reference
// output of the same fixed run (../unit/engine/FormatReferenceScenario.h), checked
// against the in-process processor there and against both plug-ins here; the two
// plug-ins, built from the same code, must also match each other exactly.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "FormatHost.h"
#include "../unit/engine/FormatReferenceScenario.h"

#include <cmath>

using korva::formattest::FormatKind;
using korva::formattest::loadPlugin;
namespace reference = korva::reference;

namespace
{
std::unique_ptr<juce::AudioPluginInstance> loadStereo (FormatKind kind)
{
    juce::String error;
    auto instance = loadPlugin (kind, error, reference::sampleRate, reference::blockSize);
    EXPECT_NE (instance, nullptr) << error;
    if (instance == nullptr)
        return {};

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (instance->setBusesLayout (layout));
    return instance;
}

std::vector<float> renderThrough (juce::AudioPluginInstance& instance)
{
    auto output = reference::render (instance, [&instance]
                                     { instance.prepareToPlay (reference::sampleRate, reference::blockSize); });
    instance.releaseResources();
    return output;
}

juce::File referenceFile()
{
    return juce::File (KORVA_SOURCE_DIR).getChildFile ("tests/unit/engine/data").getChildFile (reference::fileName);
}

/** The same scenario through the in-process processor, rendered by a separate program
    that links the plug-in's own library, so nothing of the hosted plug-ins is shared. */
std::vector<float> renderInProcess()
{
    juce::TemporaryFile output (".f32");
    juce::ChildProcess renderer;

    if (! renderer.start (juce::StringArray { KORVA_INPROCESS_RENDERER, output.getFile().getFullPathName() }))
        return {};

    renderer.waitForProcessToFinish (60000);
    if (renderer.getExitCode() != 0)
        return {};

    return reference::readReference (output.getFile());
}

const char* nameOf (FormatKind kind) { return kind == FormatKind::vst3 ? "VST3" : "LV2"; }
} // namespace

TEST (FormatEngine, BothFormatsMatchTheInProcessReferenceAndEachOther)
{
    const auto stored = reference::readReference (referenceFile());
    ASSERT_FALSE (stored.empty()) << referenceFile().getFullPathName();

    const auto inProcess = renderInProcess();
    ASSERT_EQ (inProcess.size(), stored.size());

    std::map<FormatKind, std::vector<float>> outputs;
    for (const auto kind : { FormatKind::vst3, FormatKind::lv2 })
    {
        SCOPED_TRACE (nameOf (kind));
        auto instance = loadStereo (kind);
        ASSERT_NE (instance, nullptr);
        outputs[kind] = renderThrough (*instance);

        const auto& output = outputs[kind];
        ASSERT_EQ (output.size(), stored.size());
        for (size_t i = 0; i < output.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (output[i])) << "sample " << i;
            ASSERT_NEAR (output[i], stored[i], 1.0e-5f) << "sample " << i;
            ASSERT_EQ (output[i], inProcess[i]) << "sample " << i << ": hosted and in-process differ";
        }
    }

    const auto& vst3 = outputs[FormatKind::vst3];
    const auto& lv2 = outputs[FormatKind::lv2];
    for (size_t i = 0; i < vst3.size(); ++i)
        ASSERT_EQ (vst3[i], lv2[i]) << "sample " << i;
}

TEST (FormatEngine, BypassReturnsTheDryInputExactly)
{
    for (const auto kind : { FormatKind::vst3, FormatKind::lv2 })
    {
        SCOPED_TRACE (nameOf (kind));
        auto instance = loadStereo (kind);
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (reference::sampleRate, reference::blockSize);

        for (const auto& s : reference::settings)
            if (auto* p = reference::findParameter (*instance, s.name))
                p->setValueNotifyingHost (s.normalised);
        auto* bypass = reference::findParameter (*instance, "Bypass");
        ASSERT_NE (bypass, nullptr);
        bypass->setValueNotifyingHost (1.0f);

        // The 20 ms fade ends within the second block; from the third on, dry comes out.
        juce::AudioBuffer<float> buffer (2, reference::blockSize), dry (2, reference::blockSize);
        juce::MidiBuffer midi;
        for (int block = 0; block < 6; ++block)
        {
            reference::fillInput (buffer, block);
            dry.makeCopyOf (buffer);
            instance->processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < reference::blockSize; ++i)
                {
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
                    if (block >= 2)
                    {
                        ASSERT_EQ (buffer.getSample (ch, i), dry.getSample (ch, i)) << "block " << block << ", sample " << i;
                    }
                }
        }
        instance->releaseResources();
    }
}
