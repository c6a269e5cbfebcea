// Saves a project with slot B active through the VST3 and LV2 hosting APIs and restores
// it into a new instance: both slots, their preset names and the active slot survive.
//
// A host sees only parameters and the format's state blob, so the test reaches the
// plug-in's own state inside that blob: for VST3 it is the start of the component
// state ("IComponent", base-64, followed by the wrapper's private data), for LV2 the
// base-64 literal of the "StateString" property in the Turtle text.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "FormatHost.h"

using korva::formattest::FormatKind;
using korva::formattest::loadPlugin;

namespace
{

/** Finds and replaces the plug-in's own state inside a format's state blob. */
struct PluginStateCodec
{
    explicit PluginStateCodec (FormatKind k) : kind (k) {}

    bool extract (const juce::MemoryBlock& formatState, juce::MemoryBlock& pluginState) const
    {
        return kind == FormatKind::vst3 ? extractVst3 (formatState, pluginState) : extractLv2 (formatState, pluginState);
    }

    juce::MemoryBlock replace (const juce::MemoryBlock& formatState, const juce::MemoryBlock& pluginState) const
    {
        return kind == FormatKind::vst3 ? replaceVst3 (formatState, pluginState) : replaceLv2 (formatState, pluginState);
    }

private:
    FormatKind kind;

    static size_t binaryXmlSize (const juce::MemoryBlock& block)
    {
        if (block.getSize() < 9)
            return 0;
        return 9 + (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4));
    }

    static bool componentState (const juce::MemoryBlock& formatState, juce::MemoryBlock& component)
    {
        const auto outer = juce::AudioProcessor::getXmlFromBinary (formatState.getData(), (int) formatState.getSize());
        if (outer == nullptr || outer->getChildByName ("IComponent") == nullptr)
            return false;
        return component.fromBase64Encoding (outer->getChildByName ("IComponent")->getAllSubText().trim());
    }

    static bool extractVst3 (const juce::MemoryBlock& formatState, juce::MemoryBlock& pluginState)
    {
        juce::MemoryBlock component;
        if (! componentState (formatState, component))
            return false;

        const auto size = binaryXmlSize (component);
        if (size == 0 || size > component.getSize())
            return false;

        pluginState = juce::MemoryBlock (component.getData(), size);
        return true;
    }

    static juce::MemoryBlock replaceVst3 (const juce::MemoryBlock& formatState, const juce::MemoryBlock& pluginState)
    {
        juce::MemoryBlock component;
        if (! componentState (formatState, component))
            return {};

        // Keep the wrapper's private data that follows the plug-in's own state.
        const auto oldSize = binaryXmlSize (component);
        juce::MemoryBlock newComponent (pluginState);
        newComponent.append (juce::addBytesToPointer (component.getData(), oldSize), component.getSize() - oldSize);

        auto outer = juce::AudioProcessor::getXmlFromBinary (formatState.getData(), (int) formatState.getSize());
        auto* child = outer->getChildByName ("IComponent");
        child->deleteAllChildElements();
        child->addTextElement (newComponent.toBase64Encoding());

        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*outer, result);
        return result;
    }

    /** The character range of the base-64 literal that follows "StateString". */
    static juce::Range<int> lv2Literal (const juce::String& turtle)
    {
        const auto property = turtle.indexOf ("StateString");
        if (property < 0)
            return {};
        const auto open = turtle.indexOfChar (property, '"');
        const auto close = open < 0 ? -1 : turtle.indexOfChar (open + 1, '"');
        return close < 0 ? juce::Range<int>() : juce::Range<int> (open + 1, close);
    }

    static bool extractLv2 (const juce::MemoryBlock& formatState, juce::MemoryBlock& pluginState)
    {
        const auto turtle = formatState.toString();
        const auto literal = lv2Literal (turtle);
        return ! literal.isEmpty() && pluginState.fromBase64Encoding (turtle.substring (literal.getStart(), literal.getEnd()));
    }

    static juce::MemoryBlock replaceLv2 (const juce::MemoryBlock& formatState, const juce::MemoryBlock& pluginState)
    {
        auto turtle = formatState.toString();
        const auto literal = lv2Literal (turtle);
        turtle = turtle.replaceSection (literal.getStart(), literal.getLength(), pluginState.toBase64Encoding());
        return juce::MemoryBlock (turtle.toRawUTF8(), turtle.getNumBytesAsUTF8());
    }
};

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
