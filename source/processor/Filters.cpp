// The pedal's five biquad pairs and the four state-variable cut filters: coefficients,
// when they are recomputed and when their state is cleared.

#include "processor/SignalChainState.h"

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;
using Designs = juce::dsp::IIR::ArrayCoefficients<float>;
using FilterPair = KorvaAudioProcessor::FilterPair;
using namespace korva::chain;

constexpr float cutFilterResonance = 0.70710677f;
constexpr float midPeakHz = 1200.0f, midPeakQ = 0.8f, midPeakGain = 1.1885022f;        // +1.5 dB
constexpr float presencePeakHz = 2300.0f, presencePeakQ = 0.7f, presencePeakGain = 2.8183830f; // +9 dB
constexpr float pedalFilterQ = 0.7f;
constexpr float fixedLowPassHz = 5000.0f;
constexpr float vintageInputHighPassHz = 80.0f, modernInputHighPassHz = 300.0f;
constexpr int cutoffRefreshInterval = 31;

void resetFilterPair (FilterPair& pair)
{
    pair.reset();
}

void setFilterPairCoefficients (FilterPair& pair, Coefficients::Ptr shared)
{
    pair.coefficients = std::move (shared);
    resetFilterPair (pair);
}

/** Both channels of a pair share one coefficient object, and the new values are written
    into it (no new object, no allocation), so both change together. */
void writeCoefficients (FilterPair& pair, const std::array<float, 6>& values)
{
    *pair.coefficients = values;
}

float toneFrom (const KorvaAudioProcessor& p)
{
    return std::clamp (readParameter (p, rawTone), 0.0f, 10.0f);
}

bool vintageModeFrom (const KorvaAudioProcessor& p)
{
    return readParameter (p, rawMode) > 0.5f;
}
} // namespace

float korva::chain::readParameter (const KorvaAudioProcessor& p, RawParameter which) noexcept
{
    static constexpr float layoutDefaults[16] { 0, 5, 5, 0, 5, 0, 0, 0, 0, 0, 0, 0, 20001, 0, 0, 100 };

    const auto* raw = p.rawParameterValues[(size_t) which];
    if (raw == nullptr)
        return layoutDefaults[which];

    const float value = raw->load (std::memory_order_relaxed);
    if (std::isfinite (value))
        return value;

    if (which == rawDrive || which == rawTone || which == rawBite)
        return 5.0f;
    return which == rawMix ? 100.0f : 0.0f;
}

void KorvaAudioProcessor::updatePedalFilters (bool force, float fs)
{
    auto& c = *chain;

    if (! std::isfinite (fs) || fs < 8000.0f)
        fs = 44100.0f;

    const bool rateChanged = ! c.lastFilterRate || std::abs (fs - *c.lastFilterRate) > 1.0f;
    const bool rateDiffers = ! c.lastFilterRate || fs != *c.lastFilterRate;
    const bool mode = vintageModeFrom (*this);
    const float tone = toneFrom (*this);

    if (c.lastTone && ! force && ! rateChanged && mode == c.lastMode && std::abs (tone - *c.lastTone) <= 0.0001f)
        return;

    const double rate = fs;
    const bool fixedStagesChange = force || rateChanged;

    if (fixedStagesChange)
    {
        writeCoefficients (midPeakPair, Designs::makePeakFilter (rate, midPeakHz, midPeakQ, midPeakGain));
        writeCoefficients (fixedLowPassPair,
                           Designs::makeLowPass (rate, capBelowNyquist (fixedLowPassHz, fs), pedalFilterQ));
    }

    if (force || rateDiffers || mode != c.lastMode)
        writeCoefficients (inputHighPassPair,
                           Designs::makeHighPass (rate, mode ? vintageInputHighPassHz : modernInputHighPassHz, pedalFilterQ));

    // The tone sweep reaches 9 kHz, above Nyquist at the lowest rates: it is held below.
    const float toneHz = capBelowNyquist (300.0f + (tone / 10.0f) * 8700.0f, fs);
    const float toneQ = 0.7f + (tone / 10.0f) * 0.50000006f;
    writeCoefficients (toneLowPassPair, Designs::makeLowPass (rate, toneHz, toneQ));

    if (force || rateDiffers)
        writeCoefficients (bitePeakPair, Designs::makePeakFilter (rate, presencePeakHz, presencePeakQ, presencePeakGain));

    // A new rate makes the old state meaningless; a tone or mode change glides on it.
    if (fixedStagesChange)
        for (auto* pair : { &inputHighPassPair, &midPeakPair, &fixedLowPassPair, &toneLowPassPair, &bitePeakPair })
            resetFilterPair (*pair);

    c.lastFilterRate = fs;
    c.lastMode = mode;
    c.lastTone = tone;
}

void KorvaAudioProcessor::updateCutFilters (float highPassCutoff, float lowPassCutoff)
{
    if (highPassCutoff != chain->lastHighPassCutoff)
        chain->applyCutoff (*this, true, highPassCutoff);

    if (lowPassCutoff != chain->lastLowPassCutoff)
        chain->applyCutoff (*this, false, lowPassCutoff);
}

/** Gives each pedal pair a coefficient object of its own, shared by its two channels. */
void KorvaAudioProcessor::SignalChainState::preparePedalFilters (KorvaAudioProcessor& p)
{
    // A pass-through placeholder until the forced update writes the real designs; its
    // storage already fits a biquad, so those writes never allocate.
    for (auto* pair : { &p.inputHighPassPair, &p.midPeakPair, &p.fixedLowPassPair, &p.toneLowPassPair, &p.bitePeakPair })
        setFilterPairCoefficients (*pair, new Coefficients (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f));
}

void KorvaAudioProcessor::SignalChainState::prepareCutFilters (KorvaAudioProcessor& p,
                                                               double sampleRate, float fs)
{
    using Type = StateVariableFilter::Type;

    for (auto* filter : { &p.preHighPass, &p.preLowPass, &p.postHighPass, &p.postLowPass })
    {
        filter->prepare (sampleRate);
        filter->setResonance (cutFilterResonance);
    }

    p.preHighPass.setType (Type::highpass);
    p.postHighPass.setType (Type::highpass);
    p.preLowPass.setType (Type::lowpass);
    p.postLowPass.setType (Type::lowpass);

    const float v = std::round (readParameter (p, rawHighPassHz));
    const float w = std::round (readParameter (p, rawLowPassHz));
    const bool highPassOn = v >= 10.0f;
    const bool lowPassOn = w <= 20000.0f;
    const float highCutoff = highPassCutoffFor (highPassOn ? v : 10.0f, fs);
    const float lowCutoff = lowPassCutoffFor (lowPassOn ? w : 20000.0f, fs);

    applyCutoff (p, true, highCutoff);
    applyCutoff (p, false, lowCutoff);
    cutoffRefreshCountdown = 0;

    for (auto* filter : { &p.preHighPass, &p.preLowPass, &p.postHighPass, &p.postLowPass })
        filter->reset();

    p.hpfCutoffSmooth.setCurrentAndTargetValue (highCutoff);
    p.lpfCutoffSmooth.setCurrentAndTargetValue (lowCutoff);
    p.hpfOnSmooth.setCurrentAndTargetValue (highPassOn ? 1.0f : 0.0f);
    p.lpfOnSmooth.setCurrentAndTargetValue (lowPassOn ? 1.0f : 0.0f);
}

void KorvaAudioProcessor::SignalChainState::applyCutFilterControls (KorvaAudioProcessor& p, float fs)
{
    const float v = std::round (readParameter (p, rawHighPassHz));
    const float w = std::round (readParameter (p, rawLowPassHz));
    const bool highPassOn = v >= 10.0f;
    const bool lowPassOn = w <= 20000.0f;

    // A switched-off filter keeps gliding on its last cut-off and is faded out instead.
    const auto retarget = [this] (korva::LinearSmoother& smoother, float target)
    {
        if (! korva::LinearSmoother::nearlyEqual (smoother.getTargetValue(), target))
            cutoffRefreshCountdown = 0;
        smoother.setTargetValue (target);
    };

    if (highPassOn)
        retarget (p.hpfCutoffSmooth, highPassCutoffFor (v, fs));
    if (lowPassOn)
        retarget (p.lpfCutoffSmooth, lowPassCutoffFor (w, fs));

    p.hpfOnSmooth.setTargetValue (highPassOn ? 1.0f : 0.0f);
    p.lpfOnSmooth.setTargetValue (lowPassOn ? 1.0f : 0.0f);
}

void KorvaAudioProcessor::SignalChainState::applyCutoff (KorvaAudioProcessor& p, bool highPass, float cutoff)
{
    if (highPass)
    {
        p.preHighPass.setCutoffFrequency (cutoff);
        p.postHighPass.setCutoffFrequency (cutoff);
        lastHighPassCutoff = cutoff;
    }
    else
    {
        p.preLowPass.setCutoffFrequency (cutoff);
        p.postLowPass.setCutoffFrequency (cutoff);
        lastLowPassCutoff = cutoff;
    }
}

void KorvaAudioProcessor::SignalChainState::stepCutoffRefresh (KorvaAudioProcessor& p, float highPassCutoff,
                                                               float lowPassCutoff, bool glideEnded)
{
    // Recomputing the coefficients costs a tan() per filter, so a glide refreshes them
    // every 32 samples, and once more exactly where it lands.
    if (glideEnded)
    {
        applyCutoff (p, true, highPassCutoff);
        applyCutoff (p, false, lowPassCutoff);
        cutoffRefreshCountdown = cutoffRefreshInterval;
    }
    else if (cutoffRefreshCountdown <= 0)
    {
        p.updateCutFilters (highPassCutoff, lowPassCutoff);
        cutoffRefreshCountdown = cutoffRefreshInterval;
    }
    else
    {
        --cutoffRefreshCountdown;
    }
}
