// The pedal's five biquad pairs and the four state-variable cut filters: coefficients,
// when they are recomputed and when their state is cleared.

#include "engine/Engine.h"

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;
using Designs = juce::dsp::IIR::ArrayCoefficients<float>;
using korva::engine::FilterPair;
using namespace korva::chain;

constexpr float cutFilterResonance = 0.70710677f;
constexpr float midPeakHz = 1200.0f, midPeakQ = 0.8f, midPeakGain = 1.1885022f;                // +1.5 dB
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

} // namespace

namespace korva::engine
{
void Engine::updatePedalFilters (bool force, float fs, const BlockParameters& parameters)
{
    if (! std::isfinite (fs) || fs < 8000.0f)
        fs = 44100.0f;

    const bool rateChanged = ! lastFilterRate || std::abs (fs - *lastFilterRate) > 1.0f;
    const bool rateDiffers = ! lastFilterRate || fs != *lastFilterRate;
    const bool mode = sanitised (parameters, Param::korvaMode) > 0.5f;
    const float tone = params::clampToRange (Param::korvaTone, sanitised (parameters, Param::korvaTone));

    if (lastTone && ! force && ! rateChanged && mode == lastMode && std::abs (tone - *lastTone) <= 0.0001f)
        return;

    const double rate = fs;
    const bool fixedStagesChange = force || rateChanged;

    if (fixedStagesChange)
    {
        writeCoefficients (pedalFilter (PedalStage::midPeak), Designs::makePeakFilter (rate, midPeakHz, midPeakQ, midPeakGain));
        writeCoefficients (pedalFilter (PedalStage::fixedLowPass),
                           Designs::makeLowPass (rate, capBelowNyquist (fixedLowPassHz, fs), pedalFilterQ));
    }

    if (force || rateDiffers || mode != lastMode)
        writeCoefficients (pedalFilter (PedalStage::inputHighPass),
                           Designs::makeHighPass (rate, mode ? vintageInputHighPassHz : modernInputHighPassHz, pedalFilterQ));

    // The tone sweep reaches 9 kHz, above Nyquist at the lowest rates: it is held below.
    const float toneHz = capBelowNyquist (300.0f + (tone / 10.0f) * 8700.0f, fs);
    const float toneQ = 0.7f + (tone / 10.0f) * 0.50000006f;
    writeCoefficients (pedalFilter (PedalStage::toneLowPass), Designs::makeLowPass (rate, toneHz, toneQ));

    if (force || rateDiffers)
        writeCoefficients (pedalFilter (PedalStage::presencePeak), Designs::makePeakFilter (rate, presencePeakHz, presencePeakQ, presencePeakGain));

    // A new rate makes the old state meaningless; a tone or mode change glides on it.
    if (fixedStagesChange)
        for (auto& pair : pedal)
            resetFilterPair (pair);

    lastFilterRate = fs;
    lastMode = mode;
    lastTone = tone;
}

void Engine::updateCutFilters (float highPassCutoff, float lowPassCutoff)
{
    if (highPassCutoff != lastHighPassCutoff)
        applyCutoff (true, highPassCutoff);

    if (lowPassCutoff != lastLowPassCutoff)
        applyCutoff (false, lowPassCutoff);
}

/** Gives each pedal pair a coefficient object of its own, shared by its two channels. */
void Engine::preparePedalFilters()
{
    // A pass-through placeholder until the forced update writes the real designs; its
    // storage already fits a biquad, so those writes never allocate.
    for (auto& pair : pedal)
        setFilterPairCoefficients (pair, new Coefficients (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f));
}

void Engine::prepareCutFilters (double sampleRate, float fs, const BlockParameters& parameters)
{
    using Type = StateVariableFilter::Type;

    for (auto& filter : cut)
    {
        filter.prepare (sampleRate);
        filter.setResonance (cutFilterResonance);
    }

    cutFilter (CutStage::preHighPass).setType (Type::highpass);
    cutFilter (CutStage::postHighPass).setType (Type::highpass);
    cutFilter (CutStage::preLowPass).setType (Type::lowpass);
    cutFilter (CutStage::postLowPass).setType (Type::lowpass);

    const float v = std::round (sanitised (parameters, Param::hpfHz));
    const float w = std::round (sanitised (parameters, Param::lpfHz));
    const bool highPassOn = highPassIsOn (v);
    const bool lowPassOn = lowPassIsOn (w);
    const float highCutoff = highPassCutoffFor (highPassOn ? v : params::cutFilterLowestHz, fs);
    const float lowCutoff = lowPassCutoffFor (lowPassOn ? w : params::cutFilterHighestHz, fs);

    applyCutoff (true, highCutoff);
    applyCutoff (false, lowCutoff);
    cutoffRefreshCountdown = 0;

    for (auto& filter : cut)
        filter.reset();

    ramp (Ramp::highPassCutoff).setCurrentAndTargetValue (highCutoff);
    ramp (Ramp::lowPassCutoff).setCurrentAndTargetValue (lowCutoff);
    ramp (Ramp::highPassOn).setCurrentAndTargetValue (highPassOn ? 1.0f : 0.0f);
    ramp (Ramp::lowPassOn).setCurrentAndTargetValue (lowPassOn ? 1.0f : 0.0f);
}

void Engine::applyCutFilterControls (const BlockParameters& parameters, float fs)
{
    const float v = std::round (sanitised (parameters, Param::hpfHz));
    const float w = std::round (sanitised (parameters, Param::lpfHz));
    const bool highPassOn = highPassIsOn (v);
    const bool lowPassOn = lowPassIsOn (w);

    // A switched-off filter keeps gliding on its last cut-off and is faded out instead.
    const auto retarget = [this] (LinearSmoother& smoother, float target)
    {
        if (! LinearSmoother::nearlyEqual (smoother.getTargetValue(), target))
            cutoffRefreshCountdown = 0;
        smoother.setTargetValue (target);
    };

    if (highPassOn)
        retarget (ramp (Ramp::highPassCutoff), highPassCutoffFor (v, fs));
    if (lowPassOn)
        retarget (ramp (Ramp::lowPassCutoff), lowPassCutoffFor (w, fs));

    ramp (Ramp::highPassOn).setTargetValue (highPassOn ? 1.0f : 0.0f);
    ramp (Ramp::lowPassOn).setTargetValue (lowPassOn ? 1.0f : 0.0f);
}

void Engine::applyCutoff (bool highPass, float cutoff)
{
    if (highPass)
    {
        cutFilter (CutStage::preHighPass).setCutoffFrequency (cutoff);
        cutFilter (CutStage::postHighPass).setCutoffFrequency (cutoff);
        lastHighPassCutoff = cutoff;
    }
    else
    {
        cutFilter (CutStage::preLowPass).setCutoffFrequency (cutoff);
        cutFilter (CutStage::postLowPass).setCutoffFrequency (cutoff);
        lastLowPassCutoff = cutoff;
    }
}

void Engine::stepCutoffRefresh (float highPassCutoff, float lowPassCutoff, bool glideEnded)
{
    // Recomputing the coefficients costs a tan() per filter, so a glide refreshes them
    // every 32 samples, and once more exactly where it lands.
    if (glideEnded)
    {
        applyCutoff (true, highPassCutoff);
        applyCutoff (false, lowPassCutoff);
        cutoffRefreshCountdown = cutoffRefreshInterval;
    }
    else if (cutoffRefreshCountdown <= 0)
    {
        updateCutFilters (highPassCutoff, lowPassCutoff);
        cutoffRefreshCountdown = cutoffRefreshInterval;
    }
    else
    {
        --cutoffRefreshCountdown;
    }
}

} // namespace korva::engine
