// What the processor tells the format wrapper after it is prepared and after a restored
// state. JUCE 7's LV2 wrapper turns each processor-listener call into a patch:Set for the
// host; the VST3 wrapper turns it into an edit the host records. So an LV2 instance tells
// its listeners of every parameter at its unchanged value, an instance of any other format
// tells them nothing, and neither changes a value or a slot's edited flags.

#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "support/TestHelpers.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

using korva::test::pumpMessagesUntil;

namespace
{

/** Records the parameter calls a format wrapper's processor listener receives. */
struct WrapperListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        values[index] = value;
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    /** The last value heard for each parameter index. */
    std::map<int, float> values;
};

struct ScopedWrapperType
{
    explicit ScopedWrapperType (juce::AudioProcessor::WrapperType type)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    }
    ~ScopedWrapperType() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }
};

std::vector<float> normalisedValuesOf (const KorvaAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

struct EditedFlags
{
    bool edited = false;
    int mask = 0;

    bool operator== (const EditedFlags& other) const { return edited == other.edited && mask == other.mask; }
};

std::ostream& operator<< (std::ostream& out, const EditedFlags& flags)
{
    return out << (flags.edited ? "edited" : "unedited") << " mask " << flags.mask;
}

/** Slot A's and slot B's edited flag and mask. */
std::array<EditedFlags, 2> editedFlagsOf (KorvaAudioProcessor& processor)
{
    std::array<EditedFlags, 2> flags;
    for (const auto slot : { KorvaAudioProcessor::SlotId::A, KorvaAudioProcessor::SlotId::B })
        flags[(size_t) korva::state::indexOf (slot)] = { processor.getSlots().isEdited (slot),
                                                         processor.getSlots().getEditedMask (slot) };
    return flags;
}

/** A processor made as the given format's wrapper makes it, with Drive moved off its
    baseline so that slot A is edited. */
struct Rig
{
    explicit Rig (juce::AudioProcessor::WrapperType type) : processor (makeProcessor (type))
    {
        auto* drive = processor->getParameterTree().getParameter ("korvaDrive");
        drive->setValueNotifyingHost (drive->convertTo0to1 (drive->convertFrom0to1 (drive->getValue()) + 1.5f));
        settle();
        processor->addListener (&listener);
    }

    ~Rig() { processor->removeListener (&listener); }

    static std::unique_ptr<KorvaAudioProcessor> makeProcessor (juce::AudioProcessor::WrapperType type)
    {
        const ScopedWrapperType wrapper (type);
        return std::make_unique<KorvaAudioProcessor>();
    }

    void settle() const
    {
        ASSERT_TRUE (pumpMessagesUntil ([this]
                                        { return ! processor->isMessageThreadWorkPending(); }));
    }

    std::unique_ptr<KorvaAudioProcessor> processor;
    WrapperListener listener;
};

} // namespace

TEST (HostAnnounce, OnlyAnLv2InstanceAnnouncesEveryValueWhenPreparedAndRestored)
{
    struct Case
    {
        const char* format;
        juce::AudioProcessor::WrapperType type;
        bool announces;
    };
    const Case cases[] {
        { "LV2", juce::AudioProcessor::wrapperType_LV2, true },
        { "VST3", juce::AudioProcessor::wrapperType_VST3, false },
        { "Standalone", juce::AudioProcessor::wrapperType_Standalone, false },
        { "in-process", juce::AudioProcessor::wrapperType_Undefined, false },
    };

    for (const auto& c : cases)
    {
        Rig rig (c.type);
        auto& processor = *rig.processor;
        const auto values = normalisedValuesOf (processor);
        const int numParameters = (int) values.size();
        const int bypassIndex = processor.getParameterTree().getParameter ("bypassOn")->getParameterIndex();
        ASSERT_NE (editedFlagsOf (processor)[0].mask, 0) << c.format;

        // Each step restores the state the instance has just before it.
        juce::MemoryBlock state;
        const struct
        {
            const char* when;
            std::function<void()> run;
        } steps[] { { "prepared", [&]
                      { processor.prepareToPlay (48000.0, 256); } },
                    { "restored", [&]
                      { processor.setStateInformation (state.getData(), (int) state.getSize()); } } };

        for (const auto& step : steps)
        {
            processor.getStateInformation (state);
            const auto edited = editedFlagsOf (processor);
            rig.listener.values.clear();
            step.run();

            // The state restored is the one the instance has: no value changes, so the
            // wrapper hears of a parameter only through the announcement, except for the
            // bypass, which a restore always sets again.
            const auto& heard = rig.listener.values;
            if (c.announces)
                EXPECT_EQ ((int) heard.size(), numParameters) << c.format << " " << step.when;
            else
                for (const auto& entry : heard)
                    EXPECT_EQ (entry.first, bypassIndex) << c.format << " " << step.when;

            for (const auto& [index, value] : heard)
                EXPECT_EQ (value, values[(size_t) index]) << c.format << " " << step.when << " parameter " << index;

            EXPECT_EQ (normalisedValuesOf (processor), values) << c.format << " " << step.when;

            rig.settle();
            EXPECT_EQ (editedFlagsOf (processor), edited) << c.format << " " << step.when;
        }
    }
}

TEST (HostAnnounce, AnLv2InstancePreparedAgainAnnouncesOnlyWhatMovedUnheard)
{
    // A host that prepares again and again (at every change of its rate or block size)
    // already holds every value it was told: announcing them all each time only fills its
    // queue. What it may not know is a value that moved without the wrapper hearing of it,
    // and, after a restored state, every value.
    Rig rig (juce::AudioProcessor::wrapperType_LV2);
    auto& processor = *rig.processor;
    auto& heard = rig.listener.values;
    const int numParameters = processor.getParameters().size();

    processor.prepareToPlay (48000.0, 256);
    EXPECT_EQ ((int) heard.size(), numParameters) << "first activation";

    const double rates[] { 44100.0, 96000.0, 48000.0 };
    for (int i = 0; i < 14; ++i)
    {
        heard.clear();
        processor.prepareToPlay (rates[i % 3], 64 << (i % 4));
        EXPECT_TRUE (heard.empty()) << "prepared again, " << i + 2 << " times in all";
    }

    auto* tone = processor.getParameterTree().getParameter ("korvaTone");
    tone->setValue (0.3f); // no listener hears this
    heard.clear();
    processor.prepareToPlay (48000.0, 256);
    ASSERT_EQ (heard.size(), 1u);
    EXPECT_EQ (heard.begin()->first, tone->getParameterIndex());
    EXPECT_EQ (heard.begin()->second, 0.3f);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    heard.clear();
    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ ((int) heard.size(), numParameters) << "after a restored state";

    heard.clear();
    processor.prepareToPlay (44100.0, 512);
    EXPECT_TRUE (heard.empty()) << "prepared after the restore";
}
