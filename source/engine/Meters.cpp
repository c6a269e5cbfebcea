// The meters' ballistics: written by the audio thread at the end of each block and let
// down by the processor's timer once the host stops calling.

#include "engine/Meters.h"
#include "engine/ChainMath.h"

namespace korva::engine
{
namespace
{
using namespace korva::chain;

void storeRelaxed (std::atomic<float>& field, float value) { field.store (value, std::memory_order_relaxed); }
float loadRelaxed (const std::atomic<float>& field) { return field.load (std::memory_order_relaxed); }

constexpr float silentPeak = 0.00001f;
} // namespace

void Meters::reset() noexcept
{
    for (auto* field : { &inputPeak, &outputPeak, &inputMeterLevel, &outputMeterLevel })
        storeRelaxed (*field, 0.0f);
}

void Meters::update (float inputBlockPeak, float leftOutputPeak, float rightOutputPeak, int numSamples,
                     double fs) noexcept
{
    if (fs != coefficientRate || numSamples != coefficientBlockLength)
    {
        coefficient = meterReleaseCoefficient (numSamples, fs);
        coefficientRate = fs;
        coefficientBlockLength = numSamples;
    }

    // A mono block reports no right peak (0), so the larger of the two is the left one.
    const float outputBlockPeak = std::max (leftOutputPeak, rightOutputPeak);

    const float in = followPeak (loadRelaxed (inputPeak), inputBlockPeak, coefficient);
    const float out = followPeak (loadRelaxed (outputPeak), outputBlockPeak, coefficient);
    storeRelaxed (inputPeak, in);
    storeRelaxed (outputPeak, out);
    storeRelaxed (inputMeterLevel, meterLevelFromPeak (in));
    storeRelaxed (outputMeterLevel, meterLevelFromPeak (out));
}

void Meters::releaseIdle (double dt) noexcept
{
    const float decay = idleMeterDecay (dt);
    const float in = loadRelaxed (inputPeak) * decay;
    const float out = loadRelaxed (outputPeak) * decay;

    if (in < silentPeak && out < silentPeak)
    {
        reset();
        return;
    }

    storeRelaxed (inputPeak, in);
    storeRelaxed (outputPeak, out);
    storeRelaxed (inputMeterLevel, meterLevelFromPeak (in));
    storeRelaxed (outputMeterLevel, meterLevelFromPeak (out));
}

} // namespace korva::engine
