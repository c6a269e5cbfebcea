#pragma once

#include "processor/PluginProcessor.h"
#include "state/SlotSnapshot.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <map>

namespace korva::statetest
{

using ParamValues = std::map<juce::String, float>;

/** The framework's binary XML framing around an element, as hosts store it. */
inline juce::MemoryBlock toBinary (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

/** Binary XML framing around arbitrary text (which need not parse). */
inline juce::MemoryBlock frameText (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    out.flush();
    return block;
}

inline std::unique_ptr<juce::XmlElement> fromBinary (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

inline juce::MemoryBlock saveState (KorvaAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline void restoreState (KorvaAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

/** The snapshot stored in a host state's "STATE_A" or "STATE_B" child, decoded. */
inline std::unique_ptr<juce::XmlElement> slotSnapshotOf (const juce::XmlElement& state, const char* childTag)
{
    auto* child = state.getChildByName (childTag);
    if (child == nullptr)
        return {};

    juce::MemoryBlock blob;
    if (! blob.fromBase64Encoding (child->getAllSubText().trim()))
        return {};

    return fromBinary (blob);
}

/** The plain value of one "PARAM" in a snapshot element, or NaN when it is missing. */
inline double paramValueIn (const juce::XmlElement& snapshot, const juce::String& id)
{
    for (auto* param : snapshot.getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == id)
            return param->getDoubleAttribute ("value");
    return std::numeric_limits<double>::quiet_NaN();
}

inline void setPlain (KorvaAudioProcessor& processor, const juce::String& id, float plain)
{
    korva::test::setPlainValue (processor.getParameterTree(), id, plain);
}

inline float plainOf (KorvaAudioProcessor& processor, const juce::String& id)
{
    return korva::test::getPlainValue (processor.getParameterTree(), id);
}

inline void setAll (KorvaAudioProcessor& processor, const ParamValues& values)
{
    for (const auto& [id, plain] : values)
        setPlain (processor, id, plain);
}

inline void resetToDefaults (KorvaAudioProcessor& processor)
{
    for (auto* p : processor.getParameters())
        p->setValueNotifyingHost (p->getDefaultValue());
}

/** A snapshot of the given values (all others at their defaults), made by a scratch
    processor so that the processor under test is not touched. */
inline juce::MemoryBlock snapshotOf (const ParamValues& values)
{
    KorvaAudioProcessor scratch;
    resetToDefaults (scratch);
    setAll (scratch, values);
    juce::MemoryBlock blob;
    scratch.captureCurrentSlotBlob (blob);
    return blob;
}

/** A host state document with both slots, for crafting damaged variants. */
inline juce::XmlElement stateDocument (const juce::MemoryBlock& blobA, const juce::MemoryBlock& blobB)
{
    juce::XmlElement root ("KORVAStateV1");
    root.setAttribute ("isStateA", "1");
    root.setAttribute ("slotPresetA", "User/Alpha");
    root.setAttribute ("slotPresetB", "User/Beta");
    root.createNewChildElement ("STATE_A")->addTextElement (blobA.toBase64Encoding());
    root.createNewChildElement ("STATE_B")->addTextElement (blobB.toBase64Encoding());
    return root;
}

/** Counts the change messages a processor sends while the test pumps messages. */
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

/** True when the processor has nothing left to do on the message thread: no poller
    request, no dirty recompute asked for, no change message waiting to be sent. */
inline bool hasNothingPending (KorvaAudioProcessor& processor)
{
    return ! processor.isMessageThreadWorkPending();
}

/** Runs the message loop until the processor has nothing pending (or the time is up),
    then delivers a change message it has sent but the loop has not dispatched yet. */
inline bool settle (KorvaAudioProcessor& processor, int timeoutMs = 2000)
{
    const bool settled = korva::test::pumpMessagesUntil ([&]
                                                         { return hasNothingPending (processor); },
                                                         timeoutMs);
    processor.dispatchPendingMessages();
    return settled;
}

/** A processor with every parameter at its default and nothing pending, so that
    each case starts from the same place whatever the default preset holds. */
class ProcessorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<KorvaAudioProcessor>();
        resetToDefaults (*processor);
        ASSERT_TRUE (settle (*processor));
    }

    void TearDown() override { processor.reset(); }

    KorvaAudioProcessor& proc() { return *processor; }

    std::unique_ptr<KorvaAudioProcessor> processor;
};

} // namespace korva::statetest
