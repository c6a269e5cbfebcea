#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "rt/MessageThreadPoller.h"
#include "processor/ParameterLayout.h"
#include "processor/LinearSmoother.h"
#include "processor/SignalChainDsp.h"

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

    /** True while a slot snapshot or preset replaces the parameter state. */
    bool isStateLoading() const noexcept { return stateLoading.load (std::memory_order_relaxed) > 0; }

    //==============================================================================
    // Fields shared with the editor and the preset code. Declaration order matters for
    // destruction: presetManager goes first, the slot fields and rtAsync after it,
    // parameters last.
    juce::AudioProcessorValueTreeState parameters;
    zovrin::rt::MessageThreadPoller rtAsync;

    std::array<std::atomic<float>*, 16> rawParameterValues {};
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

    std::atomic<float> inputPeak { 0.0f }, outputPeak { 0.0f };
    std::atomic<float> inputMeterLevel { 0.0f }, outputMeterLevel { 0.0f };
    std::atomic<double> lastAudioBlockTime { 0.0 }, lastTimerTickTime { 0.0 };
    std::atomic<bool> transportPlaying { false };

    //==============================================================================
    // Signal chain state, touched only by prepareToPlay and processBlock.
    /** A biquad design shared by the left and right channels, each channel with its own
        state. The sample loop runs both channels' biquads inline side by side (the same
        transposed direct form II arithmetic as juce::dsp::IIR::Filter), which is what
        keeps the chain fast; the coefficients are JUCE's designs. */
    struct FilterPair
    {
        juce::dsp::IIR::Coefficients<float>::Ptr coefficients;
        std::array<std::array<float, 2>, 2> state {};   // [channel][z1, z2]

        void reset() noexcept { state = {}; }
    };

    FilterPair inputHighPassPair, midPeakPair, fixedLowPassPair, toneLowPassPair, bitePeakPair;
    korva::chain::StateVariableFilter preHighPass, preLowPass, postHighPass, postLowPass;

    korva::LinearSmoother inputGainSmooth, outputGainSmooth, levelGainSmooth, driveGainSmooth,
        driveCompSmooth, biteAmountSmooth, padeGainSmooth, padeMakeupSmooth, padeBlendSmooth,
        mixSmooth, bypassFadeSmooth, postWeightSmooth, hpfCutoffSmooth, lpfCutoffSmooth,
        hpfOnSmooth, lpfOnSmooth, polaritySmooth, phaseDelaySmooth, limiterAmountSmooth,
        limiterReleaseSmooth, channelModeSmooth;

    korva::chain::PhaseDelayLine phaseDelayLine { 8192 + 8 };
    int maxPhaseDelaySamples = 0;

    float limiterGainLeft = 1.0f, limiterGainRight = 1.0f, limiterGainLinked = 1.0f;
    int limiterModeIndex = -1;
    int limiterDualMono = 0;

    void updatePedalFilters (bool force, float fs);
    void updateCutFilters (float highPassCutoff, float lowPassCutoff);

private:
    void prepareSignalChain (double sampleRate);
    void processSignalChain (juce::AudioBuffer<float>& buffer);
    void fillEmptySlotSnapshots();
    void seedEmptySlotSnapshots();
    void switchToSlot (int slot);
    /** Recomputes a slot's dirty mask from the live parameters; true when its edited
        flag changed. Does nothing for a slot without a baseline. */
    bool recomputeDirtyMask (int slot);
    void onPresetLoaded (const juce::String& presetId);
    void updateMeters (float inputBlockPeak, float leftOutputPeak, float rightOutputPeak,
                       int numSamples, double fs);

    // Implementation state of the signal chain, filters, limiter and meters is declared
    // in SignalChainState.h so it can grow without touching this interface.
    struct SignalChainState;
    std::unique_ptr<SignalChainState> chain;

public:
    /** Declared last so that it is destroyed first: it refers to the parameter tree. */
    std::unique_ptr<PresetManager> presetManager;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvaAudioProcessor)
};
