// The in-process processor against the stored reference output that the format tests
// also check the built VST3 and LV2 plug-ins against. After a deliberate change to the
// sound, rewrite the file with KORVA_WRITE_FORMAT_REFERENCE=1 and review the difference.

#include "EngineTestSupport.h"
#include "FormatReferenceScenario.h"

namespace reference = korva::reference;

TEST (FormatReference, InProcessOutputMatchesTheStoredReference)
{
    KorvaAudioProcessor processor;
    const auto output = reference::render (processor, [&processor]
    {
        processor.setRateAndBufferSizeDetails (reference::sampleRate, reference::blockSize);
        processor.prepareToPlay (reference::sampleRate, reference::blockSize);
    });

    const auto file = juce::File (__FILE__).getParentDirectory().getChildFile ("data").getChildFile (reference::fileName);

    if (juce::SystemStats::getEnvironmentVariable ("KORVA_WRITE_FORMAT_REFERENCE", {}).isNotEmpty())
    {
        ASSERT_TRUE (reference::writeReference (file, output));
    }

    const auto stored = reference::readReference (file);
    ASSERT_EQ (stored.size(), output.size()) << file.getFullPathName();
    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_NEAR (output[i], stored[i], 1.0e-5f) << "sample " << i;
}
