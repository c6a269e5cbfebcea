// The in-process processor against the stored reference output that the format tests
// also check the built VST3 and LV2 plug-ins against. After a deliberate change to the
// sound, rewrite the file with scripts/record-references.sh (never as part of a test run)
// and review the difference.

#include "EngineTestSupport.h"
#include "FormatReferenceScenario.h"

namespace reference = korva::reference;

namespace
{
std::vector<float> renderInProcess()
{
    KorvaAudioProcessor processor;
    return reference::render (processor, [&processor]
                              {
        processor.setRateAndBufferSizeDetails (reference::sampleRate, reference::blockSize);
        processor.prepareToPlay (reference::sampleRate, reference::blockSize); });
}

juce::File referenceFile()
{
    return juce::File (KORVA_SOURCE_DIR).getChildFile ("tests/unit/engine/data").getChildFile (reference::fileName);
}
} // namespace

TEST (FormatReference, InProcessOutputMatchesTheStoredReference)
{
    const auto output = renderInProcess();
    const auto file = referenceFile();
    const auto stored = reference::readReference (file);
    ASSERT_EQ (stored.size(), output.size()) << file.getFullPathName();
    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_NEAR (output[i], stored[i], 1.0e-5f) << "sample " << i;
}

// Writes the reference instead of checking it. Disabled, so no test run ever records;
// scripts/record-references.sh runs it on purpose.
TEST (FormatReference, DISABLED_RecordReference)
{
    ASSERT_TRUE (reference::writeReference (referenceFile(), renderInProcess()));
}
