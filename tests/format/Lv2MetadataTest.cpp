// Reads the built LV2 bundle's metadata with lilv, as LV2 hosts do, and checks it against
// the processor's own parameters: a host that offers a choice's scale points must write
// the plain value that selects that choice.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "FormatHost.h"
#include "processor/PluginProcessor.h"

#include <lilv/lilv.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

// One selectable entry of a parameter. Both fields are copies, so they stay valid after the lilv
// nodes they came from are freed.
struct ScalePoint
{
    juce::String label;
    float value = 0.0f;
};

/** The bundle loaded into a lilv world of its own. */
class Lv2Bundle
{
public:
    // Load errors are not reported here. A bundle that could not be read shows up later, as
    // hasPlugin() returning false or as empty query results.
    Lv2Bundle()
    {
        auto bundleUri = juce::URL (juce::File (korva::formattest::bundlePath (korva::formattest::FormatKind::lv2)))
                             .toString (false);
        // LV2 names a bundle by its directory URI, which must end in a slash, because relative
        // URIs inside the bundle resolve against it.
        if (! bundleUri.endsWithChar ('/'))
            bundleUri << "/";

        const Node bundle { lilv_new_uri (world.get(), bundleUri.toRawUTF8()) };
        lilv_world_load_bundle (world.get(), bundle.get());
        // Loading the bundle reads its manifest. This call also pulls in the data files the
        // manifest links to for the plug-in, so that the node queries below can see the
        // parameters' descriptions.
        lilv_world_load_resource (world.get(), plugin.get());
    }

    bool hasPlugin() const
    {
        return lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world.get()), plugin.get()) != nullptr;
    }

    // An id the bundle does not describe gives an empty list, since lilv treats a null collection
    // as one without elements.
    std::vector<ScalePoint> scalePointsOf (const juce::String& parameterId) const
    {
        const Node parameter = parameterNode (parameterId);
        std::vector<ScalePoint> points;
        auto* nodes = lilv_world_find_nodes (world.get(), parameter.get(), uris.scalePoint.get(), nullptr);

        // The first "nodes" is a part of lilv's function names that the macro pastes together; the
        // last is the local variable.
        LILV_FOREACH (nodes, i, nodes)
        {
            // The point is borrowed from the collection, whereas lilv_world_get returns new nodes
            // that the caller must free, hence the Node wrappers.
            const auto* point = lilv_nodes_get (nodes, i);
            const Node label { lilv_world_get (world.get(), point, uris.label.get(), nullptr) };
            const Node value { lilv_world_get (world.get(), point, uris.value.get(), nullptr) };

            if (label != nullptr && value != nullptr)
                points.push_back ({ lilv_node_as_string (label.get()), lilv_node_as_float (value.get()) });
        }

        lilv_nodes_free (nodes);

        // lilv keeps no order among the points; list them by value, as hosts do.
        std::sort (points.begin(), points.end(), [] (auto& a, auto& b)
                   { return a.value < b.value; });
        return points;
    }

    // Returns false and leaves both outputs untouched unless the metadata states both bounds.
    bool rangeOf (const juce::String& parameterId, float& minimum, float& maximum) const
    {
        const Node parameter = parameterNode (parameterId);
        const Node low { lilv_world_get (world.get(), parameter.get(), uris.minimum.get(), nullptr) };
        const Node high { lilv_world_get (world.get(), parameter.get(), uris.maximum.get(), nullptr) };

        if (low == nullptr || high == nullptr)
            return false;

        minimum = lilv_node_as_float (low.get());
        maximum = lilv_node_as_float (high.get());
        return true;
    }

    /** Every foaf:mbox given for the plug-in's maintainers, as written. */
    juce::StringArray maintainerMailboxes() const
    {
        juce::StringArray result;
        auto* maintainers = lilv_world_find_nodes (world.get(), plugin.get(), uris.maintainer.get(), nullptr);

        LILV_FOREACH (nodes, i, maintainers)
        {
            // Each maintainer is in turn the subject of a second query, so the inner collection is
            // freed on every pass and the outer one after the loop.
            auto* boxes = lilv_world_find_nodes (world.get(), lilv_nodes_get (maintainers, i), uris.mbox.get(), nullptr);
            LILV_FOREACH (nodes, j, boxes)
            result.add (lilv_node_as_uri (lilv_nodes_get (boxes, j)));
            lilv_nodes_free (boxes);
        }

        lilv_nodes_free (maintainers);
        return result;
    }

    int numMaintainers() const
    {
        auto* maintainers = lilv_world_find_nodes (world.get(), plugin.get(), uris.maintainer.get(), nullptr);
        const auto count = (int) lilv_nodes_size (maintainers);
        lilv_nodes_free (maintainers);
        return count;
    }

private:
    struct NodeDeleter
    {
        void operator() (LilvNode* n) const { lilv_node_free (n); }
    };
    using Node = std::unique_ptr<LilvNode, NodeDeleter>;
    struct WorldDeleter
    {
        void operator() (LilvWorld* w) const { lilv_world_free (w); }
    };

    Node uri (const char* text) const { return Node { lilv_new_uri (world.get(), text) }; }

    Node parameterNode (const juce::String& parameterId) const
    {
        // For "limiterButton" this gives the plug-in URI followed by ":limiterButton". The
        // temporary string lives until uri() has built its node from it.
        return uri ((juce::String (KORVA_LV2_URI) + ":" + parameterId).toRawUTF8());
    }

    // Must stay declared before the nodes: their initialisers call uri(), which needs the world,
    // and members are destroyed in reverse order, so the nodes are freed while their world still
    // exists.
    std::unique_ptr<LilvWorld, WorldDeleter> world { lilv_world_new() };
    Node plugin = uri (KORVA_LV2_URI);

    // The initialisers match the members by position. All have the same type, so a swapped pair
    // would compile and query the wrong property.
    struct
    {
        Node scalePoint, label, value, minimum, maximum, maintainer, mbox;
    } uris { uri (LILV_NS_LV2 "scalePoint"), uri (LILV_NS_RDFS "label"), uri (LILV_NS_RDF "value"),
             uri (LILV_NS_LV2 "minimum"), uri (LILV_NS_LV2 "maximum"), uri (LILV_NS_DOAP "maintainer"),
             uri (LILV_NS_FOAF "mbox") };
};

} // namespace

TEST (Lv2Metadata, EveryChoiceHasOneScalePointAtThePlainValueThatSelectsIt)
{
    const Lv2Bundle bundle;
    ASSERT_TRUE (bundle.hasPlugin()) << korva::formattest::bundlePath (korva::formattest::FormatKind::lv2);

    KorvaAudioProcessor processor;
    int choicesSeen = 0, choicesBeyondOne = 0;

    for (auto* parameter : processor.getParameters())
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter);
        if (choice == nullptr)
            continue;

        const auto id = choice->getParameterID();
        const auto& range = choice->getNormalisableRange();
        ++choicesSeen;
        // A choice's range runs from 0 to its last index: two entries span 1 and are not counted,
        // three span 2 and are. With two entries plain and normalised values coincide at 0 and 1;
        // with three, the middle entry is 1 plain but 0.5 normalised, so only longer lists reveal
        // a mix-up.
        choicesBeyondOne += range.end - range.start > 1.0f ? 1 : 0;

        float minimum = 0.0f, maximum = 0.0f;
        ASSERT_TRUE (bundle.rangeOf (id, minimum, maximum)) << id;
        EXPECT_EQ (minimum, range.start) << id;
        EXPECT_EQ (maximum, range.end) << id;

        const auto points = bundle.scalePointsOf (id);
        // Stops the test before the loop could index past the end of the points.
        ASSERT_EQ ((int) points.size(), choice->choices.size()) << id;

        for (int i = 0; i < choice->choices.size(); ++i)
        {
            // The points are sorted by value, so position i must belong to choice i.
            const auto& point = points[(size_t) i];
            EXPECT_EQ (point.label, choice->choices[i]) << id;

            // What the plug-in does with the value a host writes: plain to normalised.
            choice->setValueNotifyingHost (choice->convertTo0to1 (point.value));
            // Reading the index back closes the round trip: with three entries, a point at 1
            // becomes 0.5 normalised and must select index 1.
            EXPECT_EQ (choice->getIndex(), i) << id << " " << point.label << " at " << point.value;
        }
    }

    // Without these counts the test would pass if the loop had skipped every parameter.
    EXPECT_GT (choicesSeen, 0);
    EXPECT_GT (choicesBeyondOne, 0) << "no choice with more than two entries: the case that went wrong is not covered";
}

TEST (Lv2Metadata, LimiterModeListsOffSafeAggroAtZeroOneTwo)
{
    const Lv2Bundle bundle;
    const auto points = bundle.scalePointsOf ("limiterButton");

    // Also catches a bundle that failed to load, which would yield no points.
    ASSERT_EQ (points.size(), 3u);
    const struct
    {
        const char* label;
        float value;
    } expected[] { { "Off", 0.0f }, { "Safe", 1.0f }, { "Aggro", 2.0f } };

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (points[i].label, expected[i].label);
        EXPECT_EQ (points[i].value, expected[i].value) << expected[i].label;
    }
}

TEST (Lv2Metadata, MaintainerHasNoMailboxPointingIntoTheBundle)
{
    const Lv2Bundle bundle;
    ASSERT_TRUE (bundle.hasPlugin());
    // The loop below accepts a maintainer without any mailbox, so this count shows that an empty
    // list does not come from a missing maintainer entry.
    EXPECT_EQ (bundle.numMaintainers(), 1);

    // An empty "<>" resolves to the turtle file itself; only a real mailto: address may stand.
    for (const auto& mailbox : bundle.maintainerMailboxes())
        EXPECT_TRUE (mailbox.startsWith ("mailto:")) << mailbox;
}
