#include "processor/PluginProcessor.h"
#include "processor/SignalChainState.h"
#include "state/PresetManager.h"
#include "editor/PluginEditor.h"

const juce::Identifier zovAaxAutomationParameter { "zovAaxAutomationParameter" };

namespace
{
namespace ids = korva::params;

const std::array<const char*, 16> rawParameterOrder {
    ids::inputGain, ids::korvaDrive, ids::korvaTone, ids::korvaLevel, ids::korvaBite, ids::korvaMode,
    ids::outputGain, ids::bypassOn, ids::limiterButton, ids::channelMode, ids::filterButton,
    ids::hpfHz, ids::lpfHz, ids::wetPolarity, ids::msDelayForPhase, ids::globalMix
};

const std::array<const char*, KorvaAudioProcessor::numTrackedParameters> trackedOrder {
    ids::inputGain, ids::outputGain, ids::korvaDrive, ids::korvaLevel, ids::korvaTone,
    ids::korvaBite, ids::korvaMode, ids::limiterButton, ids::filterButton, ids::hpfHz,
    ids::lpfHz, ids::wetPolarity, ids::msDelayForPhase, ids::globalMix, ids::channelMode
};

double nowSeconds() { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }
} // namespace

KorvaAudioProcessor::KorvaAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("KORVAParamsV1"), korva::params::createParameterLayout()),
      rtAsync ([this] { handleAsyncUpdate(); }),
      chain (std::make_unique<SignalChainState>())
{
    parameters.state.setProperty ("filterOffSentinelsVersion", 1, nullptr);

    for (size_t i = 0; i < rawParameterOrder.size(); ++i)
        rawParameterValues[i] = parameters.getRawParameterValue (rawParameterOrder[i]);

    for (size_t i = 0; i < trackedOrder.size(); ++i)
    {
        trackedParameterIds[i] = trackedOrder[i];
        trackedParameters[i] = parameters.getParameter (trackedOrder[i]);

        if (trackedParameters[i] != nullptr)
            parameters.addParameterListener (trackedOrder[i], this);
    }

    presetManager = std::make_unique<PresetManager> (
        parameters, "zovrin", "KORVA", &stateLoading, &dirtyTrackingMuted,
        [this] (const juce::String& presetId) { onPresetLoaded (presetId); }, &slotOperationLock);

    const auto defaultPreset = presetManager->getFactoryPresetFile ("Default");
    if (defaultPreset.existsAsFile())
        presetManager->loadPresetFile (defaultPreset);

    const auto now = nowSeconds();
    lastAudioBlockTime.store (now, std::memory_order_relaxed);
    lastTimerTickTime.store (now, std::memory_order_relaxed);

    rtAsync.startTimer (16);
    startTimer (16);
}

KorvaAudioProcessor::~KorvaAudioProcessor()
{
    rtAsync.stop();
    cancelPendingUpdate();

    for (auto& id : trackedParameterIds)
        if (id.isNotEmpty())
            parameters.removeParameterListener (id, this);

    stopTimer();
}

//==============================================================================
const juce::String KorvaAudioProcessor::getName() const { return "KORVA"; }

void KorvaAudioProcessor::releaseResources()
{
    preparedBlockSize.store (0, std::memory_order_relaxed);
    rtAsync.clearPending();
    cancelPendingUpdate();
    stateChanged.store (false, std::memory_order_relaxed);
}

double KorvaAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool KorvaAudioProcessor::acceptsMidi() const { return false; }
bool KorvaAudioProcessor::producesMidi() const { return false; }
bool KorvaAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* KorvaAudioProcessor::createEditor()
{
    return new KorvaAudioProcessorEditor (*this);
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
