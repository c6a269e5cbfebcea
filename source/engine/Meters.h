#pragma once

#include <atomic>

namespace korva::engine
{

/** The input and output meters: a linear peak with a release and a meter position 0..1
    for each. The audio thread moves them at the end of every block; the processor's timer
    lets them fall once blocks stop. Every value is an atomic read and written relaxed,
    so the editor may read them at any time. */
class Meters
{
public:
    /** Everything to 0 (prepare). */
    void reset() noexcept;

    /** End of a block of numSamples at rate fs: instant rise, 0.1 s release per block. */
    void update (float inputBlockPeak, float leftOutputPeak, float rightOutputPeak, int numSamples,
                 double fs) noexcept;

    /** The timer's fall while no audio arrives, dt seconds after its last tick: peaks
        decay with a 0.15 s time constant and are cleared once both are near silence. */
    void releaseIdle (double dt) noexcept;

    std::atomic<float> inputPeak { 0.0f }, outputPeak { 0.0f };
    std::atomic<float> inputMeterLevel { 0.0f }, outputMeterLevel { 0.0f };

private:
    // The per-block release coefficient, cached with what it was computed for. Only the
    // audio thread's update touches it.
    double coefficientRate = 0.0;
    int coefficientBlockLength = -1;
    float coefficient = 1.0f;
};

} // namespace korva::engine
