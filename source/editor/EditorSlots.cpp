#include "editor/PluginEditor.h"

#include "state/SlotSnapshot.h"

#include <cmath>

namespace
{
constexpr const char* defaultPresetId = "Factory/Default";

/** Finds a property by name in the tree or, depth first, in its children. */
bool findPropertyRecursive (const juce::ValueTree& tree, const juce::Identifier& name, juce::var& out)
{
    if (! tree.isValid())
        return false;

    if (tree.hasProperty (name))
    {
        out = tree.getProperty (name);
        return true;
    }

    for (const auto& child : tree)
        if (findPropertyRecursive (child, name, out))
            return true;

    return false;
}

/** A stored value as a number, when it is one: an int, a double, or a text that reads
    as a finite number. */
bool readNumber (const juce::var& value, double& out)
{
    if (value.isInt() || value.isInt64() || value.isDouble())
    {
        out = (double) value;
        return true;
    }

    if (! value.isString())
        return false;

    const auto text = value.toString().trim();
    if (text.isEmpty())
        return false;

    double parsed = 0.0;
    if (! korva::state::parseStrictDecimal (text, parsed) || ! std::isfinite (parsed))
        return false;

    out = parsed;
    return true;
}
} // namespace

void KorvaAudioProcessorEditor::refreshSlotNames (unsigned int slot)
{
    if (slot >= 2)
        return;

    const auto name = processorRef.getSlotPresetIds()[slot].trim();

    if (name.isNotEmpty())
    {
        slotPresetIds[slot] = name;
        return;
    }

    // Older states carried the preset's name on the parameter tree.
    const auto& state = processorRef.getParameterTree().state;
    if (state.isValid() && state.hasProperty ("presetName"))
        if (const auto legacy = state.getProperty ("presetName").toString().trim(); legacy.isNotEmpty())
            slotPresetIds[slot] = legacy;
}

void KorvaAudioProcessorEditor::ensureSlotSnapshot (unsigned int slot)
{
    if (slot >= 2)
        return;

    if (! slotCacheValid[slot])
    {
        if (slotPresetIds[slot].trim().isEmpty())
            slotPresetIds[slot] = defaultPresetId;

        if (! processorRef.slotHasBaseline ((int) slot))
            processorRef.captureSlotBaseline ((int) slot);

        slotValueCache[slot] = processorRef.getSlotBaseline ((int) slot);
        slotDirty[slot] = processorRef.isSlotEdited ((int) slot);
        slotCacheValid[slot] = processorRef.slotHasBaseline ((int) slot);
    }

    updatePresetLabel();
}

bool KorvaAudioProcessorEditor::applySlotState (unsigned int slot)
{
    if (slot >= 2)
        return false;

    juce::MemoryBlock block;
    if (! processorRef.getSlotBlob ((int) slot, block))
        return false;

    const auto xml = korva::state::readBinaryXmlSafely (block.getData(), block.getSize());
    if (xml == nullptr)
        return false;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid() || tree.getType() != juce::Identifier (korva::state::parameterStateType))
        return false;

    korva::state::stripSnapshotOnlyState (tree);

    const auto id = processorRef.getSlotPresetIds()[slot].trim();
    slotPresetIds[slot] = id.isNotEmpty() ? id : juce::String (defaultPresetId);

    auto& cache = slotValueCache[slot];

    if (processorRef.slotHasBaseline ((int) slot))
    {
        cache = processorRef.getSlotBaseline ((int) slot);
    }
    else
    {
        for (size_t i = 0; i < cache.size(); ++i)
        {
            auto* parameter = trackedParameterPointers[i];
            if (parameter == nullptr)
            {
                cache[i] = 0.0f;
                continue;
            }

            juce::var stored;
            double plain = 0.0;

            if (findPropertyRecursive (tree, parameter->paramID, stored) && readNumber (stored, plain))
            {
                auto normalised = parameter->getNormalisableRange().convertTo0to1 ((float) plain);
                if (! std::isfinite (normalised) || std::abs (normalised) < 1.0e-12f)
                    normalised = 0.0f;
                cache[i] = juce::jlimit (0.0f, 1.0f, normalised);
            }
            else
            {
                cache[i] = parameter->getValue();
            }
        }
    }

    slotCacheValid[slot] = true;
    slotDirty[slot] = processorRef.isSlotEdited ((int) slot);
    return true;
}

void KorvaAudioProcessorEditor::selectStateSlot (unsigned int slot)
{
    if (slot >= 2)
        return;

    if (! applySlotState (slot))
    {
        refreshSlotNames (slot);
        slotDirty[slot] = processorRef.isSlotEdited ((int) slot);
        slotCacheValid[slot] = processorRef.slotHasBaseline ((int) slot);
        if (slotCacheValid[slot])
            slotValueCache[slot] = processorRef.getSlotBaseline ((int) slot);
    }

    updatePresetLabel();
    repaint();
}
