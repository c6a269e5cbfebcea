// Renders the reference scenario through the in-process processor (the same library the
// plug-ins are built from) and writes the output samples to the file named on the
// command line. The format test runs it to compare the hosted plug-ins against it.

#include "processor/PluginProcessor.h"
#include "../unit/engine/FormatReferenceScenario.h"
#include "support/ScratchHome.h"

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;

    korva::test::useScratchHome();
    juce::ScopedJuceInitialiser_GUI juce;
    namespace reference = korva::reference;

    KorvaAudioProcessor processor;
    const auto output = reference::render (processor, [&processor]
                                           {
        processor.setRateAndBufferSizeDetails (reference::sampleRate, reference::blockSize);
        processor.prepareToPlay (reference::sampleRate, reference::blockSize); });

    return reference::writeReference (juce::File (juce::String (argv[1])), output) ? 0 : 1;
}
