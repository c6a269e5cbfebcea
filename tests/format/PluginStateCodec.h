#pragma once

#include "FormatHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

/*  A host sees only parameters and the format's state blob; the plug-in's own state sits
    inside that blob: for VST3 at the start of the component state ("IComponent", base-64,
    followed by the wrapper's private data), for LV2 as the base-64 literal of the
    "StateString" property in the Turtle text. */
namespace korva::formattest
{

/** Finds and replaces the plug-in's own state inside a format's state blob. */
struct PluginStateCodec
{
    explicit PluginStateCodec (FormatKind k) : kind (k) {}

    bool extract (const juce::MemoryBlock& formatState, juce::MemoryBlock& pluginState) const
    {
        return kind == FormatKind::vst3 ? extractVst3 (formatState, pluginState) : extractLv2 (formatState, pluginState);
    }

    juce::MemoryBlock replace (const juce::MemoryBlock& formatState, const juce::MemoryBlock& pluginState) const
    {
        return kind == FormatKind::vst3 ? replaceVst3 (formatState, pluginState) : replaceLv2 (formatState, pluginState);
    }

private:
    FormatKind kind;

    static size_t binaryXmlSize (const juce::MemoryBlock& block)
    {
        if (block.getSize() < 9)
            return 0;
        return 9 + (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4));
    }

    static bool componentState (const juce::MemoryBlock& formatState, juce::MemoryBlock& component)
    {
        const auto outer = juce::AudioProcessor::getXmlFromBinary (formatState.getData(), (int) formatState.getSize());
        if (outer == nullptr || outer->getChildByName ("IComponent") == nullptr)
            return false;
        return component.fromBase64Encoding (outer->getChildByName ("IComponent")->getAllSubText().trim());
    }

    static bool extractVst3 (const juce::MemoryBlock& formatState, juce::MemoryBlock& pluginState)
    {
        juce::MemoryBlock component;
        if (! componentState (formatState, component))
            return false;

        const auto size = binaryXmlSize (component);
        if (size == 0 || size > component.getSize())
            return false;

        pluginState = juce::MemoryBlock (component.getData(), size);
        return true;
    }

    static juce::MemoryBlock replaceVst3 (const juce::MemoryBlock& formatState, const juce::MemoryBlock& pluginState)
    {
        juce::MemoryBlock component;
        if (! componentState (formatState, component))
            return {};

        // Keep the wrapper's private data that follows the plug-in's own state.
        const auto oldSize = binaryXmlSize (component);
        juce::MemoryBlock newComponent (pluginState);
        newComponent.append (juce::addBytesToPointer (component.getData(), oldSize), component.getSize() - oldSize);

        auto outer = juce::AudioProcessor::getXmlFromBinary (formatState.getData(), (int) formatState.getSize());
        auto* child = outer->getChildByName ("IComponent");
        child->deleteAllChildElements();
        child->addTextElement (newComponent.toBase64Encoding());

        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*outer, result);
        return result;
    }

    /** The character range of the base-64 literal that follows "StateString". */
    static juce::Range<int> lv2Literal (const juce::String& turtle)
    {
        const auto property = turtle.indexOf ("StateString");
        if (property < 0)
            return {};
        const auto open = turtle.indexOfChar (property, '"');
        const auto close = open < 0 ? -1 : turtle.indexOfChar (open + 1, '"');
        return close < 0 ? juce::Range<int>() : juce::Range<int> (open + 1, close);
    }

    static bool extractLv2 (const juce::MemoryBlock& formatState, juce::MemoryBlock& pluginState)
    {
        const auto turtle = formatState.toString();
        const auto literal = lv2Literal (turtle);
        return ! literal.isEmpty() && pluginState.fromBase64Encoding (turtle.substring (literal.getStart(), literal.getEnd()));
    }

    static juce::MemoryBlock replaceLv2 (const juce::MemoryBlock& formatState, const juce::MemoryBlock& pluginState)
    {
        auto turtle = formatState.toString();
        const auto literal = lv2Literal (turtle);
        turtle = turtle.replaceSection (literal.getStart(), literal.getLength(), pluginState.toBase64Encoding());
        return juce::MemoryBlock (turtle.toRawUTF8(), turtle.getNumBytesAsUTF8());
    }
};

} // namespace korva::formattest
