#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "rt/MessageThreadPoller.h"
#include "processor/ParameterLayout.h"
#include "engine/Engine.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class PresetManager;

/** The component property that the gesture shield reads on parameter controls. */
extern const juce::Identifier zovAaxAutomationParameter;

/** Product version, stored in the host state and shown by the editor. */
inline constexpr const char* korvaPluginVersion = "1.5.4";

/** One slot read back from a host state (see readSlotFromState). */
struct ParsedSlotState
{
    juce::MemoryBlock blob;
    juce::String presetName;
    std::array<float, 15> baseline {};
    int dirtyMask = 0;
    bool dirty = false;
    bool valid = false;
};

class KorvaAudioProcessor : public juce::AudioProcessor,
                            public juce::ChangeBroadcaster,
                            public juce::Timer,
                            public juce::AsyncUpdater,
                            public juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int numTrackedParameters = 15;
    static constexpr size_t maxSlotBlobBytes = 1048576;
    static constexpr int maxStateBytes = 4194304;

    KorvaAudioProcessor();
    ~KorvaAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    //==============================================================================
    // Slot snapshots and slots.
    void captureCurrentSlotBlob (juce::MemoryBlock& out);
    bool isValidSlotBlob (const void* data, size_t size) const;
    ParsedSlotState readSlotFromState (const juce::XmlElement& root, int slot);
    bool applySlotBlob (const juce::MemoryBlock& blob);

    void captureSlotBaseline (int slot);
    bool copySlot (int from, int to);
    bool getSlotBlob (int slot, juce::MemoryBlock& out);
    bool setSlotBlob (int slot, const juce::MemoryBlock& blob);
    void setSlotMetadata (int slot, const juce::String& presetId, bool dirty, bool hasBaseline,
                          const std::vector<float>& baseline);
    void setSlotPresetName (int slot, const juce::String& presetId);
    juce::String getSlotPresetName (int slot) const;
    void switchToSlotA();
    void switchToSlotB();

    /** True while a slot snapshot or preset replaces the parameter state. */
    bool isStateLoading() const noexcept { return stateLoading.load (std::memory_order_relaxed) > 0; }

    //==============================================================================
    // Fields shared with the editor and the preset code. Declaration order matters for
    // destruction: presetManager goes first, the slot fields and rtAsync after it,
    // parameters last.
    juce::AudioProcessorValueTreeState parameters;
    zovrin::rt::MessageThreadPoller rtAsync;

    /** Each parameter's raw value, at its position in the parameter table. */
    std::array<std::atomic<float>*, korva::params::numParameters> rawParameterValues {};
    std::array<juce::String, numTrackedParameters> trackedParameterIds;
    std::array<juce::RangedAudioParameter*, numTrackedParameters> trackedParameters {};

    /** Serialises whole slot operations (state save and restore, switch, copy, blob set,
        preset load and save) across the host's threads and the message thread. Never
        taken by the audio thread or by parameterChanged. */
    juce::CriticalSection slotOperationLock;

    std::atomic<bool> isStateA { true };
    bool slotsInitialised = false;
    /** Counts the state replacements in progress, so overlapping loads cannot end
        each other; the signal chain passes audio through while it is above 0. */
    std::atomic<int> stateLoading { 0 };
    std::atomic<int> dirtyTrackingMuted { 0 };

    mutable juce::SpinLock slotNamesLock;
    juce::String slotPresetA { "Factory/Default" }, slotPresetB { "Factory/Default" };

    std::atomic<bool> slotDirtyA { false }, slotDirtyB { false };
    std::atomic<int> slotDirtyMaskA { 0 }, slotDirtyMaskB { 0 };
    std::array<std::atomic<float>, numTrackedParameters> slotBaselineA {}, slotBaselineB {};
    std::atomic<bool> slotHasBaselineA { false }, slotHasBaselineB { false };

    juce::SpinLock slotBlobsLock;
    juce::MemoryBlock storedBlobA, storedBlobB;

    std::atomic<bool> dirtyRecomputeRequested { false };
    std::atomic<bool> stateChanged { false };
    std::atomic<juce::uint32> captureGuardUntilMs { 0 };
    std::atomic<int> uiShortcutsEnabled { 1 };

    std::atomic<float> padeDriveFactor { 2.5f };
    std::atomic<float> driveCurveTop { 7.5f };

    std::atomic<int> preparedBlockSize { 0 };

    std::atomic<double> lastAudioBlockTime { 0.0 }, lastTimerTickTime { 0.0 };
    std::atomic<bool> transportPlaying { false };

    //==============================================================================
    /** The signal chain and the meters. */
    korva::engine::Engine& getEngine() noexcept { return engine; }
    const korva::engine::Engine& getEngine() const noexcept { return engine; }

private:
    /** The parameters' values as this block plays them, each read once. */
    korva::engine::BlockParameters readBlockParameters() const noexcept;
    void fillEmptySlotSnapshots();
    void seedEmptySlotSnapshots();
    void switchToSlot (int slot);
    /** Recomputes a slot's dirty mask from the live parameters; true when its edited
        flag changed. Does nothing for a slot without a baseline. */
    bool recomputeDirtyMask (int slot);
    void onPresetLoaded (const juce::String& presetId);

    korva::engine::Engine engine;

public:
    /** Declared last so that it is destroyed first: it refers to the parameter tree. */
    std::unique_ptr<PresetManager> presetManager;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvaAudioProcessor)
};
