#include "state/SlotSnapshot.h"
#include "params/ParameterTable.h"
#include "state/PresetIds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

namespace korva::state
{
namespace
{
const juce::Identifier paramType { "PARAM" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };
const juce::Identifier filterOffSentinelsVersion { "filterOffSentinelsVersion" };

//==============================================================================
void migrateNode (juce::ValueTree node)
{
    if (node.hasType (paramType))
    {
        const auto id = node.getProperty (idProperty).toString();
        const auto v = (float) (double) node.getProperty (valueProperty);

        using namespace korva::params;

        if (id == hpfHz && std::abs (v - highPassScale.legacyOffValue) <= 0.0001f)
            node.setProperty (valueProperty, (double) highPassScale.offValue, nullptr);
        else if (id == lpfHz && std::abs (v - lowPassScale.legacyOffValue) <= 0.0001f)
            node.setProperty (valueProperty, (double) lowPassScale.offValue, nullptr);
    }

    for (auto child : node)
        migrateNode (child);
}

bool hasStateType (const juce::ValueTree& tree)
{
    return tree.isValid() && tree.getType() == juce::Identifier (parameterStateType);
}

bool isParamTag (const juce::ValueTree& child)
{
    return child.getType().toString().equalsIgnoreCase ("PARAM");
}

juce::ValueTree makeParamNode (const juce::String& id, double value)
{
    juce::ValueTree node (paramType);
    node.setProperty (idProperty, id, nullptr);
    node.setProperty (valueProperty, value, nullptr);
    return node;
}

/** The root of a parameter tree with only the property the plug-in writes on it: the
    filter-off marker, whose value is never read (its presence is what counts). */
juce::ValueTree emptyCopyOfRoot (const juce::ValueTree& tree)
{
    juce::ValueTree copy (tree.getType());

    if (tree.hasProperty (filterOffSentinelsVersion))
        copy.setProperty (filterOffSentinelsVersion, 1, nullptr);

    return copy;
}

} // namespace

//==============================================================================
void stripSnapshotOnlyState (juce::ValueTree& tree)
{
    tree.removeProperty ("isStateA", nullptr);
    tree.removeProperty ("presetName", nullptr);
    removeParamById (tree, korva::params::bypassOn);
}

void removeParamById (juce::ValueTree& tree, const juce::String& id)
{
    const auto matches = [&] (const juce::ValueTree& child)
    {
        return child.hasType (paramType) && child.getProperty (idProperty).toString() == id;
    };

    if (std::none_of (tree.begin(), tree.end(), matches))
        return;

    // Rebuilt rather than removed one by one: an outside tree may repeat the id
    // thousands of times, and each single removal moves every later child.
    std::vector<juce::ValueTree> kept;
    for (const auto& child : tree)
        if (! matches (child))
            kept.push_back (child);

    tree.removeAllChildren (nullptr);
    for (auto& child : kept)
        tree.appendChild (child, nullptr);
}

void migrateLegacyFilterBoundaryValues (juce::ValueTree& tree)
{
    if (! tree.isValid() || tree.hasProperty (filterOffSentinelsVersion))
        return;

    migrateNode (tree);
    tree.setProperty (filterOffSentinelsVersion, 1, nullptr);
}

bool isValidStateTree (const juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& parameters)
{
    if (! xml.getTagName().equalsIgnoreCase (parameterStateType))
        return false;

    std::vector<std::pair<juce::String, double>> seen;

    for (const auto* child : xml.getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("PARAM") || child->getNumChildElements() > 0)
            return false;

        if (! child->hasAttribute ("id") || ! child->hasAttribute ("value"))
            return false;

        const auto id = child->getStringAttribute ("id");

        if (id.isEmpty() || parameters.getParameter (id) == nullptr)
            return false;

        double value = 0.0;

        if (! parseStrictDecimal (child->getStringAttribute ("value"), value))
            return false;

        const auto earlier = std::find_if (seen.begin(), seen.end(), [&] (const auto& entry)
                                           { return entry.first == id; });

        if (earlier != seen.end())
        {
            if (earlier->second != value)
                return false;
        }
        else
        {
            seen.emplace_back (id, value);
        }
    }

    return true;
}

bool sanitiseParamList (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& parameters,
                        const juce::StringArray& excludedIds)
{
    if (! hasStateType (tree))
        return false;

    // The copy is built child by child, leaving out what is dropped: removing from a
    // full copy would move every later child on each removal. It carries only what the
    // plug-in writes itself, so nothing an outside document adds reaches the live state.
    auto copy = emptyCopyOfRoot (tree);
    std::set<juce::String> kept;

    for (const auto& child : tree)
    {
        // The validator takes the tag in any letter case; from here on it is "PARAM",
        // so every later step (and the framework, which binds a parameter to any child
        // with its id) sees the same children. Other children (which the validator
        // refuses in outside documents) stay as they are.
        if (! isParamTag (child))
        {
            copy.appendChild (child.createCopy(), nullptr);
            continue;
        }

        const auto id = child.getProperty (idProperty).toString();
        auto* parameter = parameters.getParameter (id);

        if (parameter == nullptr || excludedIds.contains (id) || kept.count (id) > 0)
            continue; // the first occurrence of an id wins

        double parsed = 0.0;

        if (! parseStrictDecimal (child.getProperty (valueProperty).toString(), parsed))
            return false;

        const auto& range = parameter->getNormalisableRange();
        const auto clamped = (float) juce::jlimit ((double) range.start, (double) range.end, parsed);
        copy.appendChild (makeParamNode (id, (double) range.snapToLegalValue (clamped)), nullptr);
        kept.insert (id);
    }

    for (auto* p : parameters.processor.getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            const auto& id = ranged->paramID;

            if (! excludedIds.contains (id) && kept.count (id) == 0)
                mergeParamNode (copy, id, ranged->convertFrom0to1 (ranged->getDefaultValue()));
        }
    }

    tree = copy;
    return true;
}

juce::ValueTree normaliseSnapshotTree (const juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& parameters)
{
    if (! hasStateType (tree))
        return {};

    auto copy = emptyCopyOfRoot (tree);
    std::set<juce::String> kept;

    for (const auto& child : tree)
    {
        if (! isParamTag (child))
            continue;

        const auto id = child.getProperty (idProperty).toString();
        auto* parameter = parameters.getParameter (id);

        if (parameter == nullptr || kept.count (id) > 0)
            continue;

        // The number grammar of the state documents; a value past the range (even an
        // infinite one) is clamped, as the parameter itself would.
        const auto text = child.getProperty (valueProperty).toString().trim();
        const auto number = NumberText::scan (text, NumberText::Form::decimal);

        if (number.mantissaDigits == 0 || number.start != 0 || number.end != text.length())
            continue;

        auto reader = withBoundedExponent (text).getCharPointer();
        const auto value = juce::CharacterFunctions::readDoubleValue (reader);
        const auto& range = parameter->getNormalisableRange();

        if (std::isnan (value))
            continue;

        copy.appendChild (makeParamNode (id, juce::jlimit ((double) range.start, (double) range.end, value)), nullptr);
        kept.insert (id);
    }

    // A parameter the snapshot lacks takes its default, as in a host state. Left out,
    // the framework would keep the live value but give its tree node no value at all,
    // and every state and preset saved after that would fail to load.
    for (auto* p : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (kept.count (ranged->paramID) == 0)
                copy.appendChild (makeParamNode (ranged->paramID, ranged->convertFrom0to1 (ranged->getDefaultValue())), nullptr);

    return copy;
}

juce::String storablePresetId (const juce::String& id)
{
    // Kept as it stands: blanks at the ends of an id belong to the file name it names.
    return id.trim().isEmpty() || id.length() > maxPresetIdChars ? fallbackPresetId : id;
}

void mergeParamNode (juce::ValueTree& tree, const juce::String& id, double value)
{
    auto node = tree.getChildWithProperty (idProperty, id);

    if (! node.isValid())
    {
        node = juce::ValueTree (paramType);
        node.setProperty (idProperty, id, nullptr);
        tree.appendChild (node, nullptr);
    }

    node.setProperty (valueProperty, value, nullptr);
}

} // namespace korva::state
