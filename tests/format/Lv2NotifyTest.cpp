// Runs the built LV2 bundle through nothing but the plain LV2 interface (lilv, a URID
// map, the two atom ports), as a DAW's generic controls do, and reads what the plug-in
// writes to its notify port. Such a host never asks for a value: it learns the
// parameters only from the patch:Set messages the plug-in sends, so after activation and
// after a state restore every parameter has to be announced, changed or not.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "FormatHost.h"
#include "processor/PluginProcessor.h"

#include <lilv/lilv.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** The parameter id that ends a parameter's URI ("<plug-in URI>:korvaDrive"). */
juce::String parameterIdOf (const juce::String& uri)
{
    const auto prefix = juce::String (KORVA_LV2_URI) + ":";
    return uri.startsWith (prefix) ? uri.substring (prefix.length()) : juce::String();
}

/** The host's URID map and unmap, as one table. */
class UridTable
{
public:
    LV2_URID map (const char* uri)
    {
        const auto [it, added] = ids.emplace (uri, (LV2_URID) (uris.size() + 1));
        if (added)
            uris.push_back (uri);
        return it->second;
    }

    const char* unmap (LV2_URID id) const { return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr; }

    LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri)
                              { return static_cast<UridTable*> (h)->map (uri); } };
    LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle h, LV2_URID id)
                                  { return static_cast<UridTable*> (h)->unmap (id); } };

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

/** The parameter values a block's notify port announced, by parameter id. */
using Announced = std::map<juce::String, float>;

/** One instance of the built bundle, driven block by block. */
class PlainLv2Host
{
public:
    PlainLv2Host()
    {
        auto bundleUri = juce::URL (juce::File (korva::formattest::bundlePath (korva::formattest::FormatKind::lv2)))
                             .toString (false);
        if (! bundleUri.endsWithChar ('/'))
            bundleUri << "/";

        auto* bundle = lilv_new_uri (world.get(), bundleUri.toRawUTF8());
        lilv_world_load_bundle (world.get(), bundle);
        lilv_node_free (bundle);

        auto* pluginUri = lilv_new_uri (world.get(), KORVA_LV2_URI);
        const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world.get()), pluginUri);
        lilv_node_free (pluginUri);

        if (plugin == nullptr)
            return;

        maxBlock = blockSize;
        options[0] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
                       urids.map (LV2_ATOM__Int), &maxBlock };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };

        instance.reset (lilv_plugin_instantiate (plugin, sampleRate, features.data()));
        if (instance == nullptr)
            return;

        for (auto& channel : audio)
            channel.assign ((size_t) blockSize, 0.0f);

        for (uint32_t port = 0; port < 4; ++port)
            lilv_instance_connect_port (instance.get(), port, audio[port].data());

        lilv_instance_connect_port (instance.get(), 4, input.data());
        lilv_instance_connect_port (instance.get(), 5, output.data());
        lilv_instance_connect_port (instance.get(), 6, &latency);
        lilv_instance_connect_port (instance.get(), 7, &freeWheeling);
        lilv_instance_connect_port (instance.get(), 8, &enabled);
        lilv_instance_activate (instance.get());
        active = true;
    }

    ~PlainLv2Host()
    {
        if (active)
            lilv_instance_deactivate (instance.get());
    }

    bool isRunning() const { return active; }

    /** Runs one block with nothing on the input port; returns what the notify port carried. */
    Announced runBlock()
    {
        auto* in = reinterpret_cast<LV2_Atom_Sequence*> (input.data());
        in->atom = { (uint32_t) sizeof (LV2_Atom_Sequence_Body), urids.map (LV2_ATOM__Sequence) };
        in->body = { 0, 0 };

        // The host gives the output port its capacity; the plug-in writes its sequence there.
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (output.data());
        out->atom = { (uint32_t) (output.size() * sizeof (output[0]) - sizeof (LV2_Atom)), urids.map (LV2_ATOM__Chunk) };

        lilv_instance_run (instance.get(), (uint32_t) blockSize);

        Announced announced;
        if (out->atom.type != urids.map (LV2_ATOM__Sequence))
            return announced;

        const auto patchSet = urids.map (LV2_PATCH__Set);
        const auto property = urids.map (LV2_PATCH__property);
        const auto value = urids.map (LV2_PATCH__value);
        const auto urid = urids.map (LV2_ATOM__URID);
        const auto floatType = urids.map (LV2_ATOM__Float);
        const auto objectType = urids.map (LV2_ATOM__Object);
        const auto blankType = urids.map (LV2_ATOM__Blank);

        LV2_ATOM_SEQUENCE_FOREACH (out, event)
        {
            if (event->body.type != objectType && event->body.type != blankType)
                continue;

            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != patchSet)
                continue;

            const LV2_Atom* key = nullptr;
            const LV2_Atom* number = nullptr;
            lv2_atom_object_get (object, property, &key, value, &number, 0);

            if (key != nullptr && number != nullptr && key->type == urid && number->type == floatType)
                if (const auto* name = urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (key)->body))
                    announced[parameterIdOf (name)] = reinterpret_cast<const LV2_Atom_Float*> (number)->body;
        }

        return announced;
    }

    /** Gives the plug-in a saved state through its state interface, as a host restoring a
        project does. */
    bool restore (const juce::MemoryBlock& pluginState)
    {
        const auto* state = static_cast<const LV2_State_Interface*> (
            lilv_instance_get_extension_data (instance.get(), LV2_STATE__interface));
        if (state == nullptr)
            return false;

        struct Stored
        {
            LV2_URID key, type;
            std::string text;
        } stored { urids.map ((juce::String (KORVA_LV2_URI) + ":StateString").toRawUTF8()), urids.map (LV2_ATOM__String),
                   pluginState.toBase64Encoding().toStdString() };

        const auto retrieve = [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                                  uint32_t* flags) -> const void*
        {
            const auto& s = *static_cast<const Stored*> (handle);
            if (key != s.key)
                return nullptr;

            *size = s.text.size() + 1;
            *type = s.type;
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            return s.text.c_str();
        };

        return state->restore (lilv_instance_get_handle (instance.get()), retrieve, &stored, 0, features.data())
               == LV2_STATE_SUCCESS;
    }

private:
    struct WorldDeleter
    {
        void operator() (LilvWorld* w) const { lilv_world_free (w); }
    };
    struct InstanceDeleter
    {
        void operator() (LilvInstance* i) const { lilv_instance_free (i); }
    };

    UridTable urids;
    int32_t maxBlock = 0;
    std::array<LV2_Options_Option, 2> options {};
    const LV2_Feature mapFeature { LV2_URID__map, &urids.mapFeature };
    const LV2_Feature unmapFeature { LV2_URID__unmap, &urids.unmapFeature };
    const LV2_Feature boundedBlocks { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, options.data() };
    const std::array<const LV2_Feature*, 5> features { &mapFeature, &unmapFeature, &boundedBlocks, &optionsFeature,
                                                       nullptr };

    std::array<std::vector<float>, 4> audio;
    // Atom buffers, 8-byte aligned; the output holds a patch:Set for each parameter many times over.
    std::vector<uint64_t> input = std::vector<uint64_t> (1024);
    std::vector<uint64_t> output = std::vector<uint64_t> (4096);
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;

    std::unique_ptr<LilvWorld, WorldDeleter> world { lilv_world_new() };
    std::unique_ptr<LilvInstance, InstanceDeleter> instance;
    bool active = false;
};

/** Each parameter's plain value, as the plug-in's own processor holds it. */
Announced plainValuesOf (KorvaAudioProcessor& processor)
{
    Announced values;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->getParameterID()] = ranged->convertFrom0to1 (ranged->getValue());
    return values;
}

void expectAnnounced (const Announced& announced, const Announced& expected, const char* when)
{
    ASSERT_EQ (expected.size(), 16u);

    for (const auto& [id, value] : expected)
    {
        const auto found = announced.find (id);
        if (found == announced.end())
            ADD_FAILURE() << id << " was not announced " << when;
        else
            EXPECT_EQ (found->second, value) << id << " " << when;
    }

    EXPECT_EQ (announced.size(), expected.size()) << when;
}

} // namespace

TEST (Lv2Notify, EveryParameterIsAnnouncedAfterActivationAndAfterARestore)
{
    PlainLv2Host host;
    ASSERT_TRUE (host.isRunning()) << korva::formattest::bundlePath (korva::formattest::FormatKind::lv2);

    // A new instance starts from the factory default preset, as one in this process does.
    KorvaAudioProcessor fresh;
    expectAnnounced (host.runBlock(), plainValuesOf (fresh), "after activation");
    EXPECT_TRUE (host.runBlock().empty()) << "announced again with nothing changed";

    // A project's state in which most parameters keep the values the instance has: those
    // must be announced too, since the host may have shown anything before the restore.
    KorvaAudioProcessor saved;
    const std::pair<const char*, float> edits[] { { "korvaDrive", 7.25f }, { "limiterButton", 2.0f } };
    for (const auto& [id, plain] : edits)
    {
        auto* parameter = saved.getParameterTree().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    juce::MemoryBlock state;
    saved.getStateInformation (state);
    ASSERT_TRUE (host.restore (state));

    KorvaAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    const auto expected = plainValuesOf (restored);
    for (const auto& [id, plain] : edits)
        ASSERT_EQ (expected.at (id), plain) << "the saved state does not carry the edit";

    expectAnnounced (host.runBlock(), expected, "after the restore");
}
