// The input and output meters: peaks with a release, written by the audio thread at the
// end of each block and let down by the processor timer once the host stops calling.

#include "processor/SignalChainState.h"
#include "rt/MonotonicClock.h"

namespace
{
using namespace korva::chain;
using zovrin::rt::nowSeconds;

void storeRelaxed (std::atomic<float>& field, float value) { field.store (value, std::memory_order_relaxed); }
float loadRelaxed (const std::atomic<float>& field) { return field.load (std::memory_order_relaxed); }

constexpr double audioFlowingSeconds = 0.05;
constexpr double transportTimeoutSeconds = 0.2;
constexpr float silentPeak = 0.00001f;
} // namespace

void KorvaAudioProcessor::updateMeters (float inputBlockPeak, float leftOutputPeak, float rightOutputPeak,
                                        int numSamples, double fs)
{
    auto& c = *chain;

    if (fs != c.meterRate || numSamples != c.meterBlockLength)
    {
        c.meterCoefficient = meterReleaseCoefficient (numSamples, fs);
        c.meterRate = fs;
        c.meterBlockLength = numSamples;
    }

    // A mono block reports no right peak (0), so the larger of the two is the left one.
    const float outputBlockPeak = std::max (leftOutputPeak, rightOutputPeak);

    const float in = followPeak (loadRelaxed (inputPeak), inputBlockPeak, c.meterCoefficient);
    const float out = followPeak (loadRelaxed (outputPeak), outputBlockPeak, c.meterCoefficient);
    storeRelaxed (inputPeak, in);
    storeRelaxed (outputPeak, out);
    storeRelaxed (inputMeterLevel, meterLevelFromPeak (in));
    storeRelaxed (outputMeterLevel, meterLevelFromPeak (out));
}

void KorvaAudioProcessor::timerCallback()
{
    const double now = nowSeconds();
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

    const float decay = idleMeterDecay (dt);
    const float in = loadRelaxed (inputPeak) * decay;
    const float out = loadRelaxed (outputPeak) * decay;

    if (in < silentPeak && out < silentPeak)
    {
        for (auto* field : { &inputPeak, &outputPeak, &inputMeterLevel, &outputMeterLevel })
            storeRelaxed (*field, 0.0f);
        return;
    }

    storeRelaxed (inputPeak, in);
    storeRelaxed (outputPeak, out);
    storeRelaxed (inputMeterLevel, meterLevelFromPeak (in));
    storeRelaxed (outputMeterLevel, meterLevelFromPeak (out));
}
