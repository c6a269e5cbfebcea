// The pedal's biquad designs, when they are recomputed and cleared, and the cut filters'
// cut-offs, glides and coefficient refresh.

#include "EngineTestSupport.h"

#include <complex>

using namespace korva::enginetest;
using Designs = juce::dsp::IIR::ArrayCoefficients<float>;
using Pair = korva::engine::FilterPair;

namespace
{
// The values are copied out, so a snapshot taken before a block still holds the old design after
// the engine has rewritten the pair.
std::vector<float> coefficientsOf (const Pair& pair)
{
    const auto& c = pair.coefficients->coefficients;
    return { c.begin(), c.end() };
}

// The design arrives as six raw values, b0, b1, b2, a0, a1, a2. The JUCE constructor divides by a0
// and drops it, which leaves the five values that a filter in use holds.
std::vector<float> normalised (const std::array<float, 6>& design)
{
    const juce::dsp::IIR::Coefficients<float> c (design);
    return { c.coefficients.begin(), c.coefficients.end() };
}

// The tolerance is absolute up to a magnitude of 1 and relative above it: an expected -1.9 may be
// off by 1.9e-6. The sizes are asserted first because the loop indexes both vectors; a failure
// there leaves this helper, not the calling test.
void expectDesign (const Pair& pair, const std::array<float, 6>& design, const char* what)
{
    const auto actual = coefficientsOf (pair);
    const auto expected = normalised (design);
    ASSERT_EQ (actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1.0e-6f * std::max (1.0f, std::abs (expected[i]))) << what << " [" << i << "]";
}

/** Largest pole radius of a normalised biquad {b0, b1, b2, a1, a2}. */
double poleRadius (const Pair& pair)
{
    // The poles are the roots of z² + a1 z + a2. Complex arithmetic keeps the square root valid
    // when the discriminant is negative: a1 = 0 and a2 = 0.25 give -1, the roots ±0.5i and a
    // radius of 0.5.
    const auto c = coefficientsOf (pair);
    const std::complex<double> a1 (c[3]), a2 (c[4]);
    const auto root = std::sqrt (a1 * a1 - 4.0 * a2);
    return std::max (std::abs ((-a1 + root) / 2.0), std::abs ((-a1 - root) / 2.0));
}

// The order matters: the rate test saves coefficients by this index and reads 1 as the mid peak
// and 2 as the fixed low-pass. The pointers refer into the processor's engine and must not outlive
// it.
std::array<const Pair*, 5> pedalPairs (KorvaAudioProcessor& p)
{
    auto& e = p.getEngine();
    return { &e.pedalFilter (PedalStage::inputHighPass), &e.pedalFilter (PedalStage::midPeak),
             &e.pedalFilter (PedalStage::fixedLowPass), &e.pedalFilter (PedalStage::toneLowPass),
             &e.pedalFilter (PedalStage::presencePeak) };
}

// An exact comparison, so a decaying tail counts as state however small it is, and so does NaN.
bool stateIsZero (const Pair& pair)
{
    for (const auto& channel : pair.state)
        for (const float z : channel)
            if (z != 0.0f)
                return false;
    return true;
}

// The samples go through as one block, so a length of 1 makes the engine pick up changed
// parameters while advancing by a single sample.
void processSilence (Engine& engine, int samples)
{
    juce::AudioBuffer<float> buffer (2, samples);
    buffer.clear();
    engine.process (buffer);
}

void processSignal (Engine& engine, int samples)
{
    auto buffer = testSignal (2, samples);
    engine.process (buffer);
}
} // namespace

// No block is processed, so these are the designs that prepare leaves behind. The peak gains are
// linear factors: 1.1885022 is 1.5 dB and 2.8183830 is 9 dB. The tone low-pass has its own test
// below.
TEST (PedalFilters, DesignsAtTheDefaultRate)
{
    Engine engine;
    expectDesign (engine.dsp().pedalFilter (PedalStage::inputHighPass), Designs::makeHighPass (44100.0, 300.0f, 0.7f), "input high-pass");
    expectDesign (engine.dsp().pedalFilter (PedalStage::midPeak), Designs::makePeakFilter (44100.0, 1200.0f, 0.8f, 1.1885022f), "mid peak");
    expectDesign (engine.dsp().pedalFilter (PedalStage::fixedLowPass), Designs::makeLowPass (44100.0, 5000.0f, 0.7f), "fixed low-pass");
    expectDesign (engine.dsp().pedalFilter (PedalStage::presencePeak), Designs::makePeakFilter (44100.0, 2300.0f, 0.7f, 2.8183830f), "presence peak");
}

TEST (PedalFilters, ToneSweepsFrequencyAndQ)
{
    struct Case
    {
        float tone, hz, q;
    };
    // The three points lie on straight lines: 300 + 870 × tone in hertz and 0.7 + 0.05 × tone for
    // Q. Tone 5 gives 4650 Hz and 0.95, so a curved sweep would fail in the middle.
    const Case cases[] { { 0.0f, 300.0f, 0.7f }, { 5.0f, 4650.0f, 0.95f }, { 10.0f, 9000.0f, 1.2f } };

    for (const auto& c : cases)
    {
        Engine engine;
        engine.set (ids::korvaTone, c.tone);
        engine.prepare (44100.0, 512);
        expectDesign (engine.dsp().pedalFilter (PedalStage::toneLowPass), Designs::makeLowPass (44100.0, c.hz, c.q), "tone");
    }
}

TEST (PedalFilters, ModeMovesTheInputHighPassWithoutClearingState)
{
    Engine engine;
    processSignal (engine, 512);
    const auto midBefore = coefficientsOf (engine.dsp().pedalFilter (PedalStage::midPeak));

    engine.set (ids::korvaMode, 1.0f);
    // One silent sample is enough to apply the mode, and too short for the states left by the
    // signal to die away. States at zero afterwards would therefore mean that they had been
    // cleared.
    processSilence (engine, 1);

    expectDesign (engine.dsp().pedalFilter (PedalStage::inputHighPass), Designs::makeHighPass (44100.0, 80.0f, 0.7f), "vintage high-pass");
    EXPECT_EQ (coefficientsOf (engine.dsp().pedalFilter (PedalStage::midPeak)), midBefore);
    for (const auto* pair : pedalPairs (*engine))
        EXPECT_FALSE (stateIsZero (*pair));
}

TEST (PedalFilters, TinyToneChangesLeaveTheCoefficientsAlone)
{
    Engine engine;
    const auto before = coefficientsOf (engine.dsp().pedalFilter (PedalStage::toneLowPass));

    // Written raw because the parameter's own snapping could swallow so small a step. A move of
    // 0.00005 from the default 5 must be ignored and one of about 0.001 must not, so the engine's
    // threshold has to lie between them.
    engine.setRaw (ids::korvaTone, 5.00005f);
    processSilence (engine, 16);
    EXPECT_EQ (coefficientsOf (engine.dsp().pedalFilter (PedalStage::toneLowPass)), before);

    engine.setRaw (ids::korvaTone, 5.001f);
    processSilence (engine, 16);
    EXPECT_NE (coefficientsOf (engine.dsp().pedalFilter (PedalStage::toneLowPass)), before);
}

TEST (PedalFilters, RateChangesRecomputeAndClearOnlyWhenTheyMatter)
{
    Engine engine;
    engine.set (ids::filterButton, 1.0f); // post: silence reaches the pedal as exact zeros
    engine.prepare (44100.0, 512);
    processSignal (engine, 512);

    // Half a hertz alone is not a new rate.
    std::vector<std::vector<float>> before;
    for (const auto* pair : pedalPairs (*engine))
        before.push_back (coefficientsOf (*pair));
    // The host rate changes without a prepare, so whatever follows is the work of the next block
    // alone.
    engine.setHostRate (44100.5);
    processSilence (engine, 64);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (coefficientsOf (*pedalPairs (*engine)[i]), before[i]) << "pair " << i;

    // With a tone change, the rate-following stages pick up the new rate; the fixed ones
    // and the filter states stay.
    engine.set (ids::korvaTone, 6.0f);
    processSilence (engine, 64);
    expectDesign (engine.dsp().pedalFilter (PedalStage::inputHighPass), Designs::makeHighPass (44100.5, 300.0f, 0.7f), "input high-pass");
    expectDesign (engine.dsp().pedalFilter (PedalStage::presencePeak), Designs::makePeakFilter (44100.5, 2300.0f, 0.7f, 2.8183830f), "presence");
    // Compared exactly with the snapshot from before the rate moved, because these two stages must
    // not have been redesigned at all.
    EXPECT_EQ (coefficientsOf (engine.dsp().pedalFilter (PedalStage::midPeak)), before[1]);
    EXPECT_EQ (coefficientsOf (engine.dsp().pedalFilter (PedalStage::fixedLowPass)), before[2]);
    EXPECT_FALSE (stateIsZero (engine.dsp().pedalFilter (PedalStage::inputHighPass)));

    // A real rate change recomputes every stage and starts them from silence.
    engine.setHostRate (48000.0);
    processSilence (engine, 64);
    expectDesign (engine.dsp().pedalFilter (PedalStage::midPeak), Designs::makePeakFilter (48000.0, 1200.0f, 0.8f, 1.1885022f), "mid peak");
    expectDesign (engine.dsp().pedalFilter (PedalStage::fixedLowPass), Designs::makeLowPass (48000.0, 5000.0f, 0.7f), "fixed low-pass");
    // The 64 samples of the block were exact zeros, so cleared states are still zero here, while
    // states that had been kept would still be ringing.
    for (const auto* pair : pedalPairs (*engine))
        EXPECT_TRUE (stateIsZero (*pair));
}

TEST (PedalFilters, StayBelowNyquistAndStableAtLowRates)
{
    // The tone sweep reaches 9 kHz, so at low rates it is held at 0.49 fs like the fixed
    // low-pass; at 8 kHz the unheld design would have poles outside the unit circle.
    Engine engine (8000.0, 512);
    // 0.49 × 8000 is 3920 Hz, which replaces the usual 5000 Hz. The tone stage would ask for 4650
    // Hz at its default and is held at the same limit, but keeps the Q of 0.95 that belongs to
    // tone 5.
    expectDesign (engine.dsp().pedalFilter (PedalStage::fixedLowPass), Designs::makeLowPass (8000.0, 3920.0f, 0.7f), "fixed low-pass");
    expectDesign (engine.dsp().pedalFilter (PedalStage::toneLowPass), Designs::makeLowPass (8000.0, 3920.0f, 0.95f), "tone at 5");

    // The rates lie on both sides of the limit. At 16000 Hz it is 7840 Hz and cuts the top of the
    // tone sweep short; at 18400 Hz it is 9016 Hz, so the full 9000 Hz just fits under a Nyquist
    // of 9200 Hz.
    for (const double rate : { 8000.0, 11025.0, 16000.0, 18400.0, 44100.0 })
    {
        Engine e (rate, 512);
        for (int tone = 0; tone <= 10; ++tone)
        {
            e.set (ids::korvaTone, (float) tone);
            e.prepare (rate, 512);
            for (const auto* pair : pedalPairs (*e))
                EXPECT_LT (poleRadius (*pair), 1.0) << rate << " Hz, tone " << tone;
        }
    }
}

TEST (CutFilters, CutOffsFollowTheParametersAndStayBelowNyquist)
{
    struct Case
    {
        double rate;
        float hpf, lpf, expectedHigh, expectedLow;
    };
    // A high-pass at 0 and a low-pass at 20001 mean off, and their cut-offs then rest at 10 and
    // 20000 Hz unless the limit is lower. In the third row the low-pass is off, yet its resting
    // value is still held at 0.49 × 32000 = 15680 Hz.
    const Case cases[] {
        { 44100.0, 120.0f, 8000.0f, 120.0f, 8000.0f },
        { 32000.0, 0.0f, 18000.0f, 10.0f, 15680.0f },        // low-pass held at 0.49 fs
        { 32000.0, 20000.0f, 20001.0f, 15680.0f, 15680.0f }, // high-pass held the same way
        { 44100.0, 0.0f, 20001.0f, 10.0f, 20000.0f },        // both off
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        Engine engine;
        engine.set (ids::hpfHz, c.hpf);
        engine.set (ids::lpfHz, c.lpf);
        engine.prepare (c.rate, 512);
        EXPECT_FLOAT_EQ (engine.dsp().smoother (Ramp::highPassCutoff).getTargetValue(), c.expectedHigh);
        EXPECT_FLOAT_EQ (engine.dsp().smoother (Ramp::lowPassCutoff).getTargetValue(), c.expectedLow);
        EXPECT_FLOAT_EQ (engine.dsp().cutFilter (CutStage::preHighPass).getCutoffFrequency(), c.expectedHigh);
        EXPECT_FLOAT_EQ (engine.dsp().cutFilter (CutStage::postLowPass).getCutoffFrequency(), c.expectedLow);
        // Engagement is separate from the cut-off, and prepare puts it straight at 0 or 1 without
        // a fade. The boundary values 10 and 20000 themselves count as on.
        EXPECT_EQ (engine.dsp().smoother (Ramp::highPassOn).getCurrentValue(), c.hpf >= 10.0f ? 1.0f : 0.0f);
        EXPECT_EQ (engine.dsp().smoother (Ramp::lowPassOn).getCurrentValue(), c.lpf <= 20000.0f ? 1.0f : 0.0f);
    }
}

TEST (CutFilters, SwitchingOnGlidesTheCutOffAndFadesTheFilterIn)
{
    Engine engine (44100.0, 1);
    engine.set (ids::hpfHz, 120.0f);

    // The cut-off glides over floor(0.02 fs) = 882 samples, the engagement over 1764.
    for (int n = 1; n <= 1764; ++n)
    {
        processSilence (engine, 1);
        // The comparison pins the exact end: still smoothing after sample 881, finished after
        // sample 882.
        ASSERT_EQ (engine.dsp().smoother (Ramp::highPassCutoff).isSmoothing(), n < 882) << n;
        ASSERT_EQ (engine.dsp().smoother (Ramp::highPassOn).isSmoothing(), n < 1764) << n;
    }
    EXPECT_EQ (engine.dsp().smoother (Ramp::highPassCutoff).getCurrentValue(), 120.0f);
    EXPECT_EQ (engine.dsp().cutFilter (CutStage::preHighPass).getCutoffFrequency(), 120.0f);

    // Switched off, the cut-off stays where it was while the filter fades out.
    engine.set (ids::hpfHz, 0.0f);
    // One sample starts the fade-out. The cut-off target must stay at 120 Hz, or the filter would
    // sweep audibly while it is still partly heard.
    processSilence (engine, 1);
    EXPECT_EQ (engine.dsp().smoother (Ramp::highPassCutoff).getTargetValue(), 120.0f);
    EXPECT_EQ (engine.dsp().smoother (Ramp::highPassOn).getTargetValue(), 0.0f);
}

TEST (CutFilters, GlidingCoefficientsRefreshEvery32SamplesAndWhereTheGlideLands)
{
    Engine engine (44100.0, 1);
    engine.set (ids::lpfHz, 1000.0f); // from off (20000 Hz) down to 1000 Hz over 882 samples

    std::vector<int> refreshes;
    float applied = engine.dsp().cutFilter (CutStage::preLowPass).getCutoffFrequency();
    // The loop runs 18 samples past the end of the glide, so a late change of the cut-off would be
    // recorded as well.
    for (int n = 1; n <= 900; ++n)
    {
        processSilence (engine, 1);
        const float now = engine.dsp().cutFilter (CutStage::preLowPass).getCutoffFrequency();
        if (now != applied)
            refreshes.push_back (n);
        applied = now;
        ASSERT_EQ (engine.dsp().cutFilter (CutStage::postLowPass).getCutoffFrequency(), now);
    }

    // Guards the calls to front and back, and makes sure that the loop below has at least one full
    // interval to check.
    ASSERT_GE (refreshes.size(), 3u);
    EXPECT_EQ (refreshes.front(), 1) << "a new target refreshes on the next sample";
    // The last gap is left out because it is shorter. Refreshes fall at 1, 33, 65 and so on up to
    // 865, and the landing at 882 follows after 17 samples.
    for (size_t i = 1; i + 1 < refreshes.size(); ++i)
        EXPECT_EQ (refreshes[i] - refreshes[i - 1], 32);
    EXPECT_EQ (refreshes.back(), 882) << "and once more where the glide ends";
    EXPECT_EQ (applied, 1000.0f);
}
