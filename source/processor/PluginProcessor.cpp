#include "processor/PluginProcessor.h"
#include "rt/MonotonicClock.h"
#include "state/PresetManager.h"
#include "editor/PluginEditor.h"
#include "ui/rescale/RescaleEditor.h"
#include "ui/toolkit/Typefaces.h"

const juce::Identifier zovAaxAutomationParameter { "zovAaxAutomationParameter" };

namespace
{
using korva::params::Param;

constexpr double audioFlowingSeconds = 0.05;
constexpr double transportTimeoutSeconds = 0.2;
constexpr int rtAsyncIntervalMs = 16;
constexpr int timerIntervalMs = 16;

/** Holds dirty tracking's mute counter raised for its lifetime. */
class MutedDirtyTracking
{
public:
    explicit MutedDirtyTracking (std::atomic<int>& c) : counter (c) { counter.fetch_add (1); }
    ~MutedDirtyTracking() { counter.fetch_sub (1); }

private:
    std::atomic<int>& counter;

    JUCE_DECLARE_NON_COPYABLE (MutedDirtyTracking)
};

/** The parameter tree writes the parameters' values into its value tree from a timer of
    its own, a private base of the framework's class: nothing outside it can stop that
    timer in a way that waits for a running callback, so a host destroying the processor
    on its own thread could free the tree under it. Every reader here takes the tree
    through copyState(), which writes the values first, so the timer is stopped for good
    as soon as the tree is built. The cast names the private base, as static_cast may not. */
void stopParameterTreeTimer (juce::AudioProcessorValueTreeState& tree) { ((juce::Timer&) tree).stopTimer(); }

/** The tracked parameters' ids, in the table's tracked order. */
std::array<juce::String, korva::state::numTrackedParameters> trackedIdsOfTable()
{
    std::array<juce::String, korva::state::numTrackedParameters> ids;

    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = korva::params::rowOf (korva::params::trackedOrder[i]).id;

    return ids;
}
} // namespace

KorvaAudioProcessor::KorvaAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("KORVAParamsV1"), korva::params::createParameterLayout()),
      rtAsync ([this]
               { handleAsyncUpdate(); }),
      processorTimer ([this]
                      { timerCallback(); }),
      trackedParameterIds (trackedIdsOfTable()),
      slots (parameters, trackedParameterIds, [this]
             { rtAsync.trigger(); }),
      hostStateCodec (parameters, trackedParameterIds)
{
    stopParameterTreeTimer (parameters);
    parameters.state.setProperty ("filterOffSentinelsVersion", 1, nullptr);

    for (const auto& row : korva::params::table)
        rawParameterValues[korva::params::indexOf (row.param)] = parameters.getRawParameterValue (row.id);

    for (const auto& id : trackedParameterIds)
        if (parameters.getParameter (id) != nullptr)
            parameters.addParameterListener (id, this);

    presetManager = std::make_unique<PresetManager> (parameters, "zovrin", "KORVA", [this]
                                                     { return slots.copyStateForPreset(); });

    const auto defaultPreset = presetManager->getFactoryPresetFile ("Default");
    if (defaultPreset.existsAsFile())
        loadPresetFile (defaultPreset);

    const auto now = clock();
    lastAudioBlockTime.store (now, std::memory_order_relaxed);
    lastTimerTickTime.store (now, std::memory_order_relaxed);

    rtAsync.startTimer (rtAsyncIntervalMs);
    processorTimer.startTimer (timerIntervalMs);
}

KorvaAudioProcessor::~KorvaAudioProcessor()
{
    // The host may destroy the processor on any thread while the message thread is inside
    // one of its callbacks. Each stop waits for a callback that is running and lets none
    // start, and neither callback waits on a host thread, so this never deadlocks. The
    // processor timer goes first: its callback may start the poller's timer again.
    processorTimer.stop();
    rtAsync.stop();
    cancelPendingUpdate();

    for (const auto& id : trackedParameterIds)
        if (id.isNotEmpty())
            parameters.removeParameterListener (id, this);
}

//==============================================================================
const juce::String KorvaAudioProcessor::getName() const { return "KORVA"; }

void KorvaAudioProcessor::releaseResources()
{
    preparedBlockSize.store (0, std::memory_order_relaxed);
    rtAsync.clearPending();
    cancelPendingUpdate();
    slots.clearStateChanged();
}

//==============================================================================
void KorvaAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    preparedBlockSize.store (0, std::memory_order_relaxed);

    const int preparedSize = samplesPerBlock < 1 ? 64 : samplesPerBlock;

    slots.initialiseOnce();

    const auto now = clock();
    lastAudioBlockTime.store (now, std::memory_order_relaxed);
    lastTimerTickTime.store (now, std::memory_order_relaxed);

    engine.prepare (sampleRate, preparedSize, readBlockParameters());

    preparedBlockSize.store (preparedSize, std::memory_order_relaxed);

    // A host prepares again whenever its settings change, and the values it was told at
    // the first activation still stand: only a value that moved unheard is news then.
    announceParameterValuesToLv2Host (everyValueAnnounced.load() ? Announce::changedSinceLast : Announce::every);
}

void KorvaAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int prepared = preparedBlockSize.load (std::memory_order_relaxed);
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    if (prepared <= 0 || numSamples <= 0 || numChannels <= 0)
    {
        if (! buffer.hasBeenCleared())
            buffer.clear();
        return;
    }

    juce::ScopedNoDenormals noDenormals;

    // Longer blocks than prepared for run in slices; each slice refers to the caller's
    // channel memory, so nothing is copied or allocated.
    const int maxBlock = std::max (1, prepared);
    if (numSamples > maxBlock)
    {
        for (int start = 0; start < numSamples; start += maxBlock)
        {
            juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), numChannels, start,
                                            std::min (maxBlock, numSamples - start));
            processBlock (slice, midi);
        }
        return;
    }

    bool playing = true;
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            playing = position->getIsPlaying() || position->getIsRecording();
    transportPlaying.store (playing, std::memory_order_relaxed);

    float* left = buffer.getWritePointer (0);
    float* right = numChannels >= 2 ? buffer.getWritePointer (1) : nullptr;
    const auto block = readBlockParameters();

    if (isStateLoading())
        engine.passThrough (left, right, numSamples, getSampleRate(), block);
    else
        engine.process (left, right, numSamples, getSampleRate(), block);

    lastAudioBlockTime.store (clock(), std::memory_order_relaxed);
}

korva::engine::BlockParameters KorvaAudioProcessor::readBlockParameters() const noexcept
{
    auto block = korva::engine::BlockParameters::defaults();

    for (size_t i = 0; i < rawParameterValues.size(); ++i)
        if (const auto* raw = rawParameterValues[i])
            block.plain[i] = raw->load (std::memory_order_relaxed);

    block.padeDriveFactor = padeDriveFactor.load (std::memory_order_relaxed);
    block.driveCurveTop = driveCurveTop.load (std::memory_order_relaxed);
    return block;
}

void KorvaAudioProcessor::timerCallback()
{
    // The poller and this timer share one period; started one after the other they can
    // land a millisecond apart, and each would then wake the message thread on its own.
    // Restarted from inside this callback, the poller fires in this timer's wake-ups.
    if (! timersInPhase)
    {
        timersInPhase = true;
        rtAsync.startTimer (rtAsyncIntervalMs);
    }

    const double now = clock();
    const double sinceLastBlock = now - lastAudioBlockTime.load (std::memory_order_relaxed);

    if (sinceLastBlock >= transportTimeoutSeconds)
        transportPlaying.store (false, std::memory_order_relaxed);

    // While blocks arrive, only the audio thread moves the meters.
    if (sinceLastBlock < audioFlowingSeconds)
    {
        lastTimerTickTime.store (now, std::memory_order_relaxed);
        return;
    }

    const double lastTick = lastTimerTickTime.load (std::memory_order_relaxed);
    const double dt = lastTick > 0.0 ? now - lastTick : 1.0 / 60.0;
    lastTimerTickTime.store (now, std::memory_order_relaxed);

    engine.meters().releaseIdle (dt);
}

void KorvaAudioProcessor::restartTimers()
{
    rtAsync.startTimer (rtAsyncIntervalMs);
    processorTimer.startTimer (timerIntervalMs);
    timersInPhase = true;
}

void KorvaAudioProcessor::announceParameterValuesToLv2Host (Announce which)
{
    // JUCE 7's LV2 wrapper sends the host a parameter's value (a patch:Set on the notify
    // port) only when the parameter changes, and does not answer a host's patch:Get, so a
    // host that keeps its own copy of the values for its controls never learns the ones
    // that did not move: those the instance started with, and those a restored state left
    // as they were. The wrapper listens to the processor, not to the values: telling it of
    // each parameter at its unchanged value queues a patch:Set for every one, sent with the
    // next block. The VST3 wrapper would pass the same call to its host as an edit by the
    // user (an automation write, a changed project), so only the LV2 wrapper hears it.
    //
    // Every value after the first activation and after a restored state; after that only
    // a value that differs from what was announced last. Each announcement is a message
    // the host queues, and an instance prepared again and again must not flood it with
    // values it has. (JUCE 7's LV2 wrapper prepares an instance once, when the host makes
    // it; a host that wants other settings makes a new instance, which announces anew.)
    //
    // Called from prepareToPlay and after a restored state: host threads, never the audio
    // thread, as the editor's attachments may post a message from here.
    if (wrapperType != wrapperType_LV2)
        return;

    // No value changes, so dirty tracking has nothing to compare: muted, each call only
    // asks for the recompute, which gives the slots the edited flags they had.
    const MutedDirtyTracking muted (slots.getDirtyTrackingMuteCounter());
    const auto& all = getParameters();

    for (int i = 0; i < all.size() && i < (int) lastAnnouncedValues.size(); ++i)
    {
        auto* parameter = all[i];
        const float value = parameter->getValue();
        auto& last = lastAnnouncedValues[(size_t) i];

        if (which == Announce::changedSinceLast && last.load (std::memory_order_relaxed) == value)
            continue;

        last.store (value, std::memory_order_relaxed);
        parameter->sendValueChangedMessageToListeners (value);
    }

    everyValueAnnounced.store (true);
}

double KorvaAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool KorvaAudioProcessor::acceptsMidi() const { return false; }
bool KorvaAudioProcessor::producesMidi() const { return false; }
bool KorvaAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* KorvaAudioProcessor::createEditor()
{
    // The host holds the scale wrapper; the editor itself is its content.
    return new zovRescale::Editor (*this, std::make_unique<KorvaAudioProcessorEditor> (*this), "KORVA",
                                   makeMontserratFont (18.0f));
}

bool KorvaAudioProcessor::hasEditor() const { return true; }
int KorvaAudioProcessor::getNumPrograms() { return 1; }
int KorvaAudioProcessor::getCurrentProgram() { return 0; }
void KorvaAudioProcessor::setCurrentProgram (int) {}
const juce::String KorvaAudioProcessor::getProgramName (int) { return {}; }
void KorvaAudioProcessor::changeProgramName (int, const juce::String&) {}

bool KorvaAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.outputBuses.isEmpty() || layouts.inputBuses.isEmpty())
        return false;

    const auto& out = layouts.getMainOutputChannelSet();
    const auto& in = layouts.getMainInputChannelSet();

    if (out.size() < 1 || out.size() > 2)
        return false;

    return in == out;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KorvaAudioProcessor();
}
