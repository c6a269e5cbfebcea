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

/** Product version, stored in the host state and shown by the editor: the CMake
    project's version, which JUCE passes to the code. */
inline constexpr const char* korvaPluginVersion = JucePlugin_VersionString;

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

    //==============================================================================
    // Editor access. The editor reads and changes the processor only through this block
    // (and the slot operations above: switchToSlotA, switchToSlotB, copySlot,
    // captureSlotBaseline, getSlotBlob, setSlotBlob, setSlotMetadata, setSlotPresetName).
    // Slot indices are ints as everywhere in the slot code: 0 is A, anything above 0 is B.

    enum class SlotId { A, B };
    static constexpr int slotIndex (SlotId slot) noexcept { return slot == SlotId::A ? 0 : 1; }

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept;
    const juce::AudioProcessorValueTreeState& getParameterTree() const noexcept;
    /** The tracked parameters' ids, in the order slot baselines use. */
    const std::array<juce::String, numTrackedParameters>& getTrackedParameterIds() const noexcept;
    /** May be null; owned by the processor for its whole life. */
    PresetManager* getPresetManager() const noexcept;

    SlotId getActiveSlot() const noexcept;
    bool isSlotAActive() const noexcept;
    /** Both slots' preset ids, copied under one hold of the names lock. */
    std::array<juce::String, 2> getSlotPresetIds() const;
    bool isSlotEdited (int slot) const noexcept;
    bool slotHasBaseline (int slot) const noexcept;
    /** The slot's baseline: normalised values in tracked-parameter order. */
    std::array<float, numTrackedParameters> getSlotBaseline (int slot) const noexcept;
    void switchToSlot (SlotId slot);
    bool copySlot (SlotId from, SlotId to);

    /** The keyboard-shortcut switch: bit 0 on, bit 1 set by the editor (file or toggle).
        The atomic itself is handed out for the process-wide subscription list, through
        which one editor updates the switch of another editor's processor. */
    std::atomic<int>& getUiShortcutsSwitch() noexcept;
    int getUiShortcutsFlags() const noexcept;
    void setUiShortcutsFlags (int flags) noexcept;
    bool areUiShortcutsOn() const noexcept;

    /** The two tuning values of the drive stage (bite soft-clip drive, top of the drive curve). */
    float getBiteDriveFactor() const noexcept;
    void setBiteDriveFactor (float value) noexcept;
    float getDriveCurveTop() const noexcept;
    void setDriveCurveTop (float value) noexcept;
    void resetTuningValues() noexcept;

    bool isTransportPlaying() const noexcept;
    float getInputMeterLevel() const noexcept;
    float getOutputMeterLevel() const noexcept;
    // End of editor access.
    //==============================================================================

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
