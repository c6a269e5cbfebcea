#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "rt/MessageThreadPoller.h"
#include "rt/MessageThreadTimer.h"
#include "rt/MonotonicClock.h"
#include "processor/ParameterLayout.h"
#include "engine/Engine.h"
#include "state/HostStateCodec.h"
#include "state/Slots.h"
#include "state/SlotsView.h"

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

/** The plug-in: it owns the parameter tree, the signal chain, the two slots, the preset
    folders and the message-thread poller, and answers the host.

    The host may destroy it on any thread while the message thread runs. Its message-
    thread work therefore runs only through timers that any thread can stop for good (the
    poller and the processor timer, see MessageThreadTimer), and its change messages go
    out from inside the poller's callback; nothing of it is posted to the message thread. */
class KorvaAudioProcessor : public juce::AudioProcessor,
                            public juce::ChangeBroadcaster,
                            public juce::AsyncUpdater,
                            public juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int numTrackedParameters = korva::state::numTrackedParameters;
    static constexpr size_t maxSlotBlobBytes = korva::state::maxSlotSnapshotBytes;
    static constexpr int maxStateBytes = korva::state::maxHostStateBytes;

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
    /** The processor timer's tick (16 ms, message thread): the meters and the transport flag. */
    virtual void timerCallback();

    using SlotId = korva::state::SlotId;

    //==============================================================================
    // Editor access. The editor reads and changes the processor only through this block.

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept;
    const juce::AudioProcessorValueTreeState& getParameterTree() const noexcept;
    /** May be null; owned by the processor for its whole life. */
    PresetManager* getPresetManager() const noexcept;
    /** Installs a preset that was read from a file: it lands in the active slot, which
        takes the id and a fresh baseline (see korva::state::Slots::loadPreset). */
    bool loadPreset (const juce::ValueTree& preset, const juce::String& presetId);

    /** The slots' ids, edited flags and baselines, read-only. */
    korva::state::SlotsView getSlotsView() const noexcept { return korva::state::SlotsView (slots); }
    bool isSlotAActive() const noexcept;
    void switchToSlot (SlotId slot);
    bool copySlot (SlotId from, SlotId to);

    // The slot menu's clipboard: a slot's snapshot copied out, checked, and pasted whole.
    bool isValidSlotBlob (const void* data, size_t size) const;
    bool getSlotBlob (SlotId slot, juce::MemoryBlock& out);
    /** A slot's state pasted whole, in one slot operation (see korva::state::Slots::paste). */
    bool pasteIntoSlot (SlotId slot, const juce::MemoryBlock& blob, const korva::state::SlotMetadata& metadata);
    /** The slot set to the defaults whole, in one slot operation (Slots::resetToDefaults). */
    bool resetSlotToDefaults (SlotId slot);

    /** The keyboard-shortcut switch: bit 0 on, bit 1 set by the editor (file or toggle).
        The atomic itself is handed out for the process-wide subscription list, through
        which one editor updates the switch of another editor's processor. */
    std::atomic<int>& getUiShortcutsSwitch() noexcept;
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

    /** Restarts the processor's two 16 ms timers; message thread. JUCE's timer thread wakes
        the message thread once for each moment at which some timer is due, so timers of one
        period that were started at different moments cost a wake-up each. Called from inside
        another timer's callback, this puts the processor's timers into that timer's wake-ups,
        and they stay there, as every countdown moves by the same elapsed time. */
    void restartTimers();
    // End of editor access.

    //==============================================================================
    // For tests, fuzzers and benchmarks only: no product code outside the processor calls
    // what follows. They set up and read states in ways the editor and the host never
    // take (a slot's name or baseline set alone, the slots and the engine reached into)
    // and step the processor's clock. TestAccess.cpp defines what exists for them alone.

    /** The live parameter state as a slot snapshot. */
    void captureCurrentSlotBlob (juce::MemoryBlock& out);
    void captureSlotBaseline (SlotId slot);
    void setSlotPresetName (SlotId slot, const juce::String& presetId);
    juce::String getSlotPresetName (SlotId slot) const;
    void switchToSlotA();
    void switchToSlotB();
    SlotId getActiveSlot() const noexcept;
    /** Both slots' preset ids, A then B, copied under one hold of the names lock. */
    std::array<juce::String, 2> getSlotPresetIds() const;
    bool isSlotEdited (SlotId slot) const noexcept;
    bool slotHasBaseline (SlotId slot) const noexcept;
    /** The slot's baseline: normalised values in tracked-parameter order. */
    std::array<float, numTrackedParameters> getSlotBaseline (SlotId slot) const noexcept;
    /** The tracked parameters' ids, in the order slot baselines use. */
    const std::array<juce::String, numTrackedParameters>& getTrackedParameterIds() const noexcept;

    int getUiShortcutsFlags() const noexcept;
    void setUiShortcutsFlags (int flags) noexcept;

    /** Reads a preset file and installs it under its own id ("Factory/Heat"); the
        processor loads its default preset at start through it too. */
    bool loadPresetFile (const juce::File& file);

    /** The two slots and their operations, writable: a test raises the load counters,
        holds the slot lock or stores bytes no product path would. */
    korva::state::Slots& getSlots() noexcept { return slots; }
    const korva::state::Slots& getSlots() const noexcept { return slots; }

    /** Reads and writes the host state document. */
    const korva::state::HostStateCodec& getHostStateCodec() const noexcept { return hostStateCodec; }

    /** Tells the editor, on the message thread, that the state changed; any thread. */
    void notifyStateChanged() noexcept { slots.notifyStateChanged(); }

    /** Whether work for the message thread is waiting: a wake-up not served yet, a dirty
        recompute or a change not yet reported. */
    bool isMessageThreadWorkPending() const noexcept;

    /** The block size prepareToPlay settled on; 0 while unprepared. */
    int getPreparedBlockSize() const noexcept { return preparedBlockSize.load (std::memory_order_relaxed); }

    /** The parameters' values as the next block plays them, each read once (the
        processor's own read, for every block). */
    korva::engine::BlockParameters readBlockParameters() const noexcept;

    /** The signal chain and the meters. */
    korva::engine::Engine& getEngine() noexcept { return engine; }
    const korva::engine::Engine& getEngine() const noexcept { return engine; }

    /** The processor timer, which a test stops to drive the ticks by hand. */
    zovrin::rt::MessageThreadTimer& getProcessorTimer() noexcept { return processorTimer; }

    /** The time base of the audio-block and timer-tick stamps (seconds, monotonic), kept
        here so that a test can drive the timer's decisions without waiting. */
    zovrin::rt::SecondsClock clock;
    // End of what only tests use.
    //==============================================================================

private:
    enum class Announce
    {
        every,           ///< the host may know none of the values
        changedSinceLast ///< the host knows what was announced last
    };
    void announceParameterValuesToLv2Host (Announce which);

    /** True while a slot snapshot or preset replaces the parameter state. */
    bool isStateLoading() const noexcept { return slots.isStateLoading(); }

    // Declaration order matters for destruction: presetManager goes first, then the
    // engine, the slots and rtAsync, the parameter tree last.
    juce::AudioProcessorValueTreeState parameters;
    zovrin::rt::MessageThreadPoller rtAsync;
    zovrin::rt::MessageThreadTimer processorTimer;
    bool timersInPhase = false;

    /** Each parameter's raw value, at its position in the parameter table. */
    std::array<std::atomic<float>*, korva::params::numParameters> rawParameterValues {};
    const std::array<juce::String, numTrackedParameters> trackedParameterIds;

    korva::state::Slots slots;
    const korva::state::HostStateCodec hostStateCodec;

    std::atomic<int> uiShortcutsEnabled { 1 };

    std::atomic<float> padeDriveFactor { 2.5f };
    std::atomic<float> driveCurveTop { 7.5f };

    std::atomic<int> preparedBlockSize { 0 };

    std::atomic<double> lastAudioBlockTime { 0.0 }, lastTimerTickTime { 0.0 };
    std::atomic<bool> transportPlaying { false };

    /** What the LV2 host was last told of each parameter (normalised, in the processor's
        parameter order), and whether it has been told every value once. */
    std::array<std::atomic<float>, korva::params::numParameters> lastAnnouncedValues {};
    std::atomic<bool> everyValueAnnounced { false };

    korva::engine::Engine engine;

    /** Declared last so that it is destroyed first: it refers to the parameter tree. */
    std::unique_ptr<PresetManager> presetManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvaAudioProcessor)
};
