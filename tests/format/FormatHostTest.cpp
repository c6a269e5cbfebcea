// Loads the built VST3 and LV2 bundles through JUCE's plug-in hosting and drives them
// the way a host does.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "FormatHost.h"

#include <cmath>
#include <map>

using korva::formattest::FormatKind;
using korva::formattest::loadPlugin;

namespace
{

struct ExpectedParameter
{
    const char* name;
    const char* group;
};

// The host sees the parameters in this order, with these names and groups.
const std::vector<ExpectedParameter> expectedParameters {
    { "Bypass", "General" },
    { "Input", "General" },
    { "Output", "General" },
    { "Drive", "Pedal" },
    { "Tone", "Pedal" },
    { "Level", "Pedal" },
    { "Bite", "Pedal" },
    { "Mode", "Pedal" },
    { "Limiter Mode", "Advanced" },
    { "Channel Mode (ignored in mono)", "Advanced" },
    { "HPF", "Advanced" },
    { "LPF", "Advanced" },
    { "Filters Placement", "Advanced" },
    { "Phase Flip", "Advanced" },
    { "Delay (ms)", "Advanced" },
    { "Global Mix", "Advanced" },
};

juce::String groupNameOf (const juce::AudioPluginInstance& instance, juce::AudioProcessorParameter* parameter)
{
    if (auto* group = instance.getParameterTree().getGroupsForParameter (parameter).getLast())
        return group->getName();
    return {};
}

juce::AudioProcessorParameter* findByName (juce::AudioPluginInstance& instance, const juce::String& name)
{
    // The format's own bypass (VST3 wrapper parameter, LV2 "enabled" port) may carry the
    // same name as the processor's "Bypass"; it is not one of the sixteen.
    for (auto* p : instance.getParameters())
        if (p != instance.getBypassParameter() && p->getName (128) == name)
            return p;
    return nullptr;
}

class FormatHostTest : public ::testing::TestWithParam<FormatKind>
{
protected:
    void SetUp() override
    {
        instance = loadPlugin (GetParam(), error);
        ASSERT_NE (instance, nullptr) << error;
    }

    void TearDown() override
    {
        if (instance != nullptr)
            instance->releaseResources();
        instance.reset();
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
};

} // namespace

TEST_P (FormatHostTest, ShowsTheSixteenParametersWithNamesAndGroups)
{
    const auto& parameters = instance->getParameters();

    // The VST3 wrapper adds a bypass parameter of its own when the processor offers none;
    // the LV2 host offers the bundle's "enabled" port as one.
    const int extra = 1;
    juce::StringArray names;
    for (auto* p : parameters)
        names.add (p->getName (128));
    ASSERT_EQ (parameters.size(), (int) expectedParameters.size() + extra) << names.joinIntoString (", ");

    for (size_t i = 0; i < expectedParameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        auto* p = findByName (*instance, expected.name);
        ASSERT_NE (p, nullptr) << expected.name;
        EXPECT_EQ (groupNameOf (*instance, p), juce::String (expected.group)) << expected.name;

        // VST3 keeps the processor's order; LV2 hosts list the parameters by URI.
        if (GetParam() == FormatKind::vst3)
        {
            EXPECT_EQ (parameters[(int) i], p) << expected.name;
        }
    }

    auto* hostBypass = instance->getBypassParameter();
    ASSERT_NE (hostBypass, nullptr);
    EXPECT_NE (findByName (*instance, "Bypass"), hostBypass);
}

TEST_P (FormatHostTest, SetsValuesAndReadsTheirTexts)
{
    // VST3 shows the plug-in's own texts. LV2 carries plain values on a linear port
    // range, and the host prints the number.
    struct Case
    {
        const char* name;
        float normalised;
        const char* vst3Text;
        const char* lv2Text;
    };
    const Case cases[] {
        { "Input", 0.5f, "0.00 dB", "0" },
        { "Output", 0.25f, "-15.00 dB", "-15" },
        { "Global Mix", 1.0f, "100%", "100" },
        { "HPF", 0.0f, "Off", "0" },
        { "HPF", 0.51f, "200 Hz", "10200" },
        { "LPF", 1.0f, "Off", "20001" },
        { "LPF", 0.49f, "2000 Hz", "9805.59" },
        { "Mode", 1.0f, "Vintage", "Vintage" },
        { "Mode", 0.0f, "Modern", "Modern" },
        { "Limiter Mode", 1.0f, "Aggro", "Aggro" },
        { "Delay (ms)", 0.5f, "3.00 ms", "3" },
        { "Bypass", 1.0f, "On", "On" },
    };

    for (const auto& c : cases)
    {
        auto* p = findByName (*instance, c.name);
        ASSERT_NE (p, nullptr) << c.name;
        p->setValueNotifyingHost (c.normalised);
        const auto* expected = GetParam() == FormatKind::vst3 ? c.vst3Text : c.lv2Text;
        EXPECT_EQ (p->getCurrentValueAsText(), juce::String (expected)) << c.name << " at " << c.normalised;
    }
}

TEST_P (FormatHostTest, ProcessesMonoAndStereoBlocks)
{
    // An LV2 bundle fixes its ports when it is built (stereo here); VST3 hosts may
    // also ask for mono.
    for (const int channels : { 2, 1 })
    {
        SCOPED_TRACE (channels);
        if (channels == 1 && GetParam() == FormatKind::lv2)
            continue;

        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        ASSERT_TRUE (instance->setBusesLayout (layout));

        instance->prepareToPlay (48000.0, 256);

        juce::AudioBuffer<float> buffer (channels, 256);
        juce::MidiBuffer midi;

        for (int block = 0; block < 8; ++block)
        {
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, 0.25f * std::sin (0.05f * (float) (block * 256 + i)));

            instance->processBlock (buffer, midi);

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
        }

        instance->releaseResources();
    }
}

TEST_P (FormatHostTest, RefusesMismatchedLayouts)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layout));
}

INSTANTIATE_TEST_SUITE_P (Formats, FormatHostTest,
                          ::testing::Values (FormatKind::vst3, FormatKind::lv2),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param == FormatKind::vst3 ? "VST3" : "LV2"); });
