// Saves a project with slot B active through the VST3 and LV2 hosting APIs and restores
// it into a new instance: both slots, their preset names and the active slot survive.
//
// A host sees only parameters and the format's state blob, so the test reaches the
// plug-in's own state inside that blob (PluginStateCodec.h).

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "FormatHost.h"
#include "PluginStateCodec.h"

using korva::formattest::FormatKind;
using korva::formattest::loadPlugin;
using korva::formattest::PluginStateCodec;

namespace
{

std::unique_ptr<juce::XmlElement> decodeSlot (const juce::XmlElement& state, const char* childTag)
{
    auto* child = state.getChildByName (childTag);
    juce::MemoryBlock blob;
    if (child == nullptr || ! blob.fromBase64Encoding (child->getAllSubText().trim()))
        return {};
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
}

/** A slot snapshot with Drive and Tone set, all else as in the given one. */
juce::String snapshotText (const juce::XmlElement& templateSnapshot, double drive, double tone)
{
    juce::XmlElement snapshot (templateSnapshot);
    for (auto* param : snapshot.getChildWithTagNameIterator ("PARAM"))
    {
        if (param->getStringAttribute ("id") == "korvaDrive")
            param->setAttribute ("value", drive);
        if (param->getStringAttribute ("id") == "korvaTone")
            param->setAttribute ("value", tone);
    }

    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (snapshot, blob);
    return blob.toBase64Encoding();
}

double paramValue (const juce::XmlElement& snapshot, const char* id)
{
    for (auto* param : snapshot.getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == id)
            return param->getDoubleAttribute ("value");
    return -1.0;
}

/** Drive's normalised value as the host sees it. LV2 reports parameter changes from
    its audio callback, so one block is processed first. */
float driveSeenByHost (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);

    for (auto* p : instance.getParameters())
        if (p != instance.getBypassParameter() && p->getName (128) == "Drive")
            return p->getValue();
    return -1.0f;
}

class FormatStateTest : public ::testing::TestWithParam<FormatKind>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = loadPlugin (GetParam(), error);
        EXPECT_NE (instance, nullptr) << error;
        if (instance != nullptr)
            instance->prepareToPlay (48000.0, 256);
        return instance;
    }

    static juce::MemoryBlock save (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock block;
        instance.getStateInformation (block);
        return block;
    }
};

} // namespace

TEST_P (FormatStateTest, ProjectWithSlotBActiveRestoresIntoANewInstance)
{
    const PluginStateCodec codec (GetParam());

    auto first = load();
    ASSERT_NE (first, nullptr);

    // Put distinct settings into A and B, with B active, by restoring a crafted state.
    const auto initial = save (*first);
    juce::MemoryBlock pluginState;
    ASSERT_TRUE (codec.extract (initial, pluginState));
    auto document = juce::AudioProcessor::getXmlFromBinary (pluginState.getData(), (int) pluginState.getSize());
    ASSERT_NE (document, nullptr);
    ASSERT_EQ (document->getTagName(), "KORVAStateV1");
    const auto templateSnapshot = decodeSlot (*document, "STATE_A");
    ASSERT_NE (templateSnapshot, nullptr);

    document->setAttribute ("isStateA", "0");
    document->setAttribute ("slotPresetA", "User/Alpha");
    document->setAttribute ("slotPresetB", "User/Beta");
    for (const auto& [tag, drive, tone] : { std::make_tuple ("STATE_A", 2.0, 3.0), std::make_tuple ("STATE_B", 8.0, 7.0) })
    {
        auto* child = document->getChildByName (tag);
        child->deleteAllChildElements();
        child->addTextElement (snapshotText (*templateSnapshot, drive, tone));
    }

    juce::MemoryBlock crafted;
    juce::AudioProcessor::copyXmlToBinary (*document, crafted);
    const auto craftedFormatState = codec.replace (initial, crafted);
    ASSERT_FALSE (craftedFormatState.isEmpty());
    first->setStateInformation (craftedFormatState.getData(), (int) craftedFormatState.getSize());
    EXPECT_NEAR (driveSeenByHost (*first), 0.8f, 1.0e-4f); // slot B is live

    // The host saves the project, then opens it in a new instance.
    const auto project = save (*first);
    first->releaseResources();
    first.reset();

    auto second = load();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (project.getData(), (int) project.getSize());
    EXPECT_NEAR (driveSeenByHost (*second), 0.8f, 1.0e-4f);

    juce::MemoryBlock restoredState;
    ASSERT_TRUE (codec.extract (save (*second), restoredState));
    const auto restored = juce::AudioProcessor::getXmlFromBinary (restoredState.getData(), (int) restoredState.getSize());
    ASSERT_NE (restored, nullptr);

    EXPECT_EQ (restored->getStringAttribute ("isStateA"), "0");
    EXPECT_EQ (restored->getStringAttribute ("slotPresetA"), "User/Alpha");
    EXPECT_EQ (restored->getStringAttribute ("slotPresetB"), "User/Beta");

    const auto slotA = decodeSlot (*restored, "STATE_A");
    const auto slotB = decodeSlot (*restored, "STATE_B");
    ASSERT_NE (slotA, nullptr);
    ASSERT_NE (slotB, nullptr);
    EXPECT_DOUBLE_EQ (paramValue (*slotA, "korvaDrive"), 2.0);
    EXPECT_DOUBLE_EQ (paramValue (*slotA, "korvaTone"), 3.0);
    EXPECT_DOUBLE_EQ (paramValue (*slotB, "korvaDrive"), 8.0);
    EXPECT_DOUBLE_EQ (paramValue (*slotB, "korvaTone"), 7.0);

    // Nothing else was lost on the way: the new instance saves the same document.
    juce::MemoryBlock savedState;
    ASSERT_TRUE (codec.extract (project, savedState));
    EXPECT_EQ (restoredState, savedState);

    second->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, FormatStateTest,
                          ::testing::Values (FormatKind::vst3, FormatKind::lv2),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param == FormatKind::vst3 ? "VST3" : "LV2"); });
