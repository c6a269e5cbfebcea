#pragma once

#include "processor/ParameterLayout.h"
#include "support/QuietProcessor.h"

namespace korva::test
{

/** A processor that only owns the plug-in's parameter tree, for testing the layout and the
    code that works on the tree without the rest of the plug-in. */
class ParameterTreeHost : public QuietProcessor
{
public:
    ParameterTreeHost()
        : QuietProcessor ("ParameterTreeHost"),
          parameters (*this, nullptr, "KORVAParamsV1", korva::params::createParameterLayout())
    {
    }

    juce::AudioProcessorValueTreeState parameters;
};

} // namespace korva::test
