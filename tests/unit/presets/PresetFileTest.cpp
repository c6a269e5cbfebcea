// Naming, loading and saving preset files.

#include <gtest/gtest.h>

#include "PresetTestSupport.h"
#include "support/TestHelpers.h"

using namespace korva::test;

namespace
{
/** A preset text with the given root tag, root attributes and PARAM values. */
juce::String presetText (const juce::String& rootTag, const juce::String& rootAttributes,
                         const std::vector<std::pair<const char*, const char*>>& params)
{
    // The pieces are joined as they are, with nothing escaped, so ids and values must already be
    // valid inside a quoted XML attribute. The attributes follow the tag name directly and have to
    // bring their own leading blank.
    juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<" + rootTag + rootAttributes + ">\n");
    for (auto& [id, value] : params)
        text << "  <PARAM id=\"" << id << "\" value=\"" << value << "\"/>\n";
    return text + "</" + rootTag + ">\n";
}

// Begins with a blank because presetText puts it right behind the tag name. Passing "" instead
// gives a preset without the marker.
const juce::String marker (" filterOffSentinelsVersion=\"1\"");

class PresetFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = host.makePresetManager();
        // Tests compare the whole list of ids, so it has to start empty whatever was recorded
        // while the manager was made.
        host.loadedIds.clear();
    }

    float value (const char* id) { return getPlainValue (host.parameters, id); }
    void set (const char* id, float v) { setPlainValue (host.parameters, id, v); }

    // The last arguments ask for UTF-8 without a byte order mark and leave the line ends alone, so
    // the file holds exactly the given text; the size test counts on that. A failed write is an
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    juce::File writeUserPreset (const juce::String& name, const juce::String& text)
    {
        const auto file = manager->userDir.getChildFile (name);
        EXPECT_TRUE (file.replaceWithText (text, false, false, nullptr));
        return file;
    }

    // Declared first so that it is in place before the host and the manager are built, and goes
    // away only after both are destroyed.
    ScopedFreshHome home;
    ParameterHost host;
    std::unique_ptr<PresetManager> manager;
};

/** Records the state-replacement counters each time a parameter changes. */
struct CounterProbe : juce::AudioProcessorValueTreeState::Listener
{
    // The parameters keep a plain pointer to the listener, so the destructor must take it off
    // again, and the host has to outlive the probe. A probe local to a test body does, since the
    // host belongs to the fixture.
    explicit CounterProbe (ParameterHost& h) : host (h) { host.parameters.addParameterListener ("korvaDrive", this); }
    ~CounterProbe() override { host.parameters.removeParameterListener ("korvaDrive", this); }

    void parameterChanged (const juce::String&, float) override
    {
        // Both counters are read inside the callback because they are back at 0 once the load
        // returns. Each further change of the parameter overwrites them, so the values of the last
        // one remain.
        seenLoading = host.slots.getLoadingCounter().load();
        seenMuted = host.slots.getDirtyTrackingMuteCounter().load();
    }

    ParameterHost& host;
    // -1 means that no change was seen, which keeps a probe that was never called apart from a
    // counter that stood at 0.
    int seenLoading = -1, seenMuted = -1;
};
} // namespace

TEST_F (PresetFileTest, FactoryPresetFileNamesIgnoreSurroundingSpaces)
{
    EXPECT_EQ (manager->getFactoryPresetFile ("  Heat \t"), manager->factoryDir.getChildFile ("Heat.zov"));
    EXPECT_EQ (manager->getFactoryPresetFile ("Default"), manager->factoryDir.getChildFile ("Default.zov"));
}

TEST_F (PresetFileTest, LoadingAFactoryPresetKeepsTheBypass)
{
    // Bypass is switched on beforehand, so a load that wrote it along with the other parameters
    // could show up as a changed value at the end.
    set ("bypassOn", 1.0f);
    CounterProbe probe (host);

    ASSERT_TRUE (host.load (*manager, manager->getFactoryPresetFile ("Heat")));

    EXPECT_FLOAT_EQ (value ("korvaDrive"), 4.8f);
    EXPECT_FLOAT_EQ (value ("korvaTone"), 5.2f);
    EXPECT_NEAR (value ("korvaLevel"), -2.16f, 1e-5);
    EXPECT_FLOAT_EQ (value ("korvaBite"), 4.0f);
    EXPECT_FLOAT_EQ (value ("hpfHz"), 20.0f);
    EXPECT_FLOAT_EQ (value ("lpfHz"), 18000.0f);
    EXPECT_FLOAT_EQ (value ("bypassOn"), 1.0f);
    EXPECT_EQ (host.loadedIds, juce::StringArray ("Factory/Heat"));

    // The replacement counted as a state load while it ran, and only then.
    EXPECT_EQ (probe.seenLoading, 1);
    EXPECT_EQ (probe.seenMuted, 1);
    EXPECT_EQ (host.slots.getLoadingCounter().load(), 0);
    EXPECT_EQ (host.slots.getDirtyTrackingMuteCounter().load(), 0);
}

TEST_F (PresetFileTest, RefusedFilesChangeNothing)
{
    // 9.0 differs from the 5.0 the drive stands at, so a refused file that was applied after all
    // would be noticed.
    const std::vector<std::pair<const char*, const char*>> heat { { "korvaDrive", "9.0" } };
    juce::String deep;
    for (int i = 0; i < 40; ++i)
        deep << "<PARAM>";

    struct Case
    {
        const char* what;
        juce::File file;
    };

    // The files are all written while this list is built, before the first load. One host serves
    // every case, so each must leave it as it was for the next.
    const std::vector<Case> cases {
        { "missing file", manager->userDir.getChildFile ("Nothing.zov") },
        { "a folder", manager->userDir },
        { "no path", juce::File() },
        { "root tag in other letter case", writeUserPreset ("Case.zov", presetText ("korvaparamsv1", marker, heat)) },
        { "other root", writeUserPreset ("Other.zov", presetText ("KORVAStateV1", marker, heat)) },
        { "not xml", writeUserPreset ("Text.zov", "drive 9") },
        { "unknown parameter", writeUserPreset ("Unknown.zov", presetText ("KORVAParamsV1", marker, { { "korvaFuzz", "1.0" } })) },
        { "not a number", writeUserPreset ("Nan.zov", presetText ("KORVAParamsV1", marker, { { "korvaDrive", "nan" } })) },
        { "nested too deeply", writeUserPreset ("Deep.zov", "<KORVAParamsV1>" + deep) },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (host.load (*manager, c.file));
        EXPECT_FLOAT_EQ (value ("korvaDrive"), 5.0f);
        EXPECT_TRUE (host.loadedIds.isEmpty());
        // A refusal must also leave the loading counter at 0, or the host would go on looking as
        // if a load were running.
        EXPECT_EQ (host.slots.getLoadingCounter().load(), 0);
    }
}

TEST_F (PresetFileTest, FilesOverOneMebibyteAreRefused)
{
    const std::vector<std::pair<const char*, const char*>> params { { "korvaDrive", "9.0" } };
    const auto text = presetText ("KORVAParamsV1", marker, params);
    // 1048576 bytes. The padding is worked out from the number of characters, which equals the
    // number of bytes only because the text is plain ASCII.
    const int limit = 1024 * 1024;

    // Padded with white space after the element: the largest allowed file still loads.
    const auto atLimit = writeUserPreset ("AtLimit.zov", text + juce::String::repeatedString (" ", limit - text.length()));
    const auto overLimit = writeUserPreset ("OverLimit.zov", text + juce::String::repeatedString (" ", limit + 1 - text.length()));
    ASSERT_EQ (atLimit.getSize(), limit);
    ASSERT_EQ (overLimit.getSize(), limit + 1);

    // The file that is too large goes first, while the drive is still at 5.0. After the other load
    // it would be at 9.0 already, and a wrongly accepted file would change nothing visible.
    EXPECT_FALSE (host.load (*manager, overLimit));
    EXPECT_FLOAT_EQ (value ("korvaDrive"), 5.0f);

    EXPECT_TRUE (host.load (*manager, atLimit));
    EXPECT_FLOAT_EQ (value ("korvaDrive"), 9.0f);
}

TEST_F (PresetFileTest, PresetIdsComeFromThePathBelowThePresetsFolder)
{
    const auto text = presetText ("KORVAParamsV1", marker, { { "korvaDrive", "6.0" } });
    const auto outside = home.home().getChildFile ("Elsewhere.zov");
    ASSERT_TRUE (outside.replaceWithText (text));

    ASSERT_TRUE (host.load (*manager, writeUserPreset ("Twice.zov.zov", text)));
    ASSERT_TRUE (host.load (*manager, writeUserPreset ("Upper.ZOV", text)));
    ASSERT_TRUE (host.load (*manager, outside));

    // Only one ".zov" in lower case is taken off the end: "Twice.zov.zov" keeps its first, and
    // "Upper.ZOV" stays whole. A file outside may be loaded too; its id climbs one ".." for each
    // of the four folders between the home folder and the Presets folder.
    EXPECT_EQ (host.loadedIds, juce::StringArray ({ "User/Twice.zov", "User/Upper.ZOV", "../../../../Elsewhere" }));

#if ! JUCE_WINDOWS
    // Where a backslash is an ordinary character of a file name it stays in the id.
    host.loadedIds.clear();
    ASSERT_TRUE (host.load (*manager, writeUserPreset ("Back\\slash.zov", text)));
    EXPECT_EQ (host.loadedIds, juce::StringArray ("User/Back\\slash"));
#endif
}

TEST_F (PresetFileTest, OlderPresetsAreMigratedAndMarkedOnLoad)
{
    const std::vector<std::pair<const char*, const char*>> filters { { "hpfHz", "10.0" }, { "lpfHz", "20000.0" } };

    // Without the marker, 10 Hz and 20 kHz were the filters' "off" values.
    ASSERT_TRUE (host.load (*manager, writeUserPreset ("Legacy.zov", presetText ("KORVAParamsV1", "", filters))));
    // The old "off" values move to new ones outside the earlier numbers: 10 becomes 0 and 20000
    // becomes 20001.
    EXPECT_FLOAT_EQ (value ("hpfHz"), 0.0f);
    EXPECT_FLOAT_EQ (value ("lpfHz"), 20001.0f);
    EXPECT_EQ ((int) host.parameters.state.getProperty ("filterOffSentinelsVersion"), 1);

    // With it, the same numbers are ordinary cut-offs.
    ASSERT_TRUE (host.load (*manager, writeUserPreset ("Current.zov", presetText ("KORVAParamsV1", marker, filters))));
    EXPECT_FLOAT_EQ (value ("hpfHz"), 10.0f);
    EXPECT_FLOAT_EQ (value ("lpfHz"), 20000.0f);
}

TEST_F (PresetFileTest, OnlyTheEncodingMarkerIsKeptFromTheRoot)
{
    const auto file = writeUserPreset ("Extra.zov", presetText ("KORVAParamsV1", marker + " isStateA=\"0\" presetName=\"x\" colour=\"red\"",
                                                                { { "korvaDrive", "7.0" } }));
    ASSERT_TRUE (host.load (*manager, file));

    const auto& state = host.parameters.state;
    // The count and the name together show that the marker is the one property left, and that the
    // three others were dropped.
    EXPECT_EQ (state.getNumProperties(), 1);
    EXPECT_TRUE (state.hasProperty ("filterOffSentinelsVersion"));
    EXPECT_FLOAT_EQ (value ("korvaDrive"), 7.0f);
}

TEST_F (PresetFileTest, SavedPresetsLoadBackWithCrLfLineEnds)
{
    const std::vector<std::pair<const char*, float>> changes {
        { "korvaDrive", 7.25f },
        { "korvaTone", 2.5f },
        { "korvaLevel", -6.0f },
        { "korvaMode", 1.0f },
        { "inputGain", 3.5f },
        { "outputGain", -2.0f },
        { "hpfHz", 80.0f },
        { "lpfHz", 12000.0f },
        { "filterButton", 1.0f },
        { "limiterButton", 2.0f },
        { "globalMix", 75.0f },
        { "msDelayForPhase", 1.5f },
    };
    for (auto& [id, v] : changes)
        set (id, v);

    // Saving into a folder that does not exist yet creates it.
    const auto target = manager->userDir.getChildFile ("New Folder/Round Trip.zov");
    const auto result = manager->savePresetFile (target);
    ASSERT_EQ (result.code, 0);
    EXPECT_TRUE (result.reason.isEmpty());

    const auto text = target.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<KORVAParamsV1 filterOffSentinelsVersion=\"1\">\r\n"));
    // With the CR LF pairs taken out, a remaining line feed must have stood alone: "a\r\nb\nc"
    // would become "ab\nc" and fail.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1);
    // The preset must be the only name listed, with no temporary file left beside it.
    EXPECT_EQ (fileNamesIn (target.getParentDirectory()), juce::StringArray ("Round Trip.zov"));

    // Puts the parameters back to their defaults, so that the values checked below can only come
    // from the file. The ids must match those in changes: one left out here would keep its value
    // and pass without being loaded. getDefaultValue is normalised to 0..1, while set takes plain
    // values, hence the conversion.
    for (auto* id : { "korvaDrive", "korvaTone", "korvaLevel", "korvaMode", "inputGain", "outputGain", "hpfHz",
                      "lpfHz", "filterButton", "limiterButton", "globalMix", "msDelayForPhase" })
        set (id, host.parameters.getParameter (id)->convertFrom0to1 (host.parameters.getParameter (id)->getDefaultValue()));

    ASSERT_TRUE (host.load (*manager, target));
    for (auto& [id, v] : changes)
        EXPECT_NEAR (value (id), v, 1e-4) << id;
    EXPECT_EQ (host.loadedIds[host.loadedIds.size() - 1], "User/New Folder/Round Trip");
}

TEST_F (PresetFileTest, SaveReportsAFolderThatCannotBeMade)
{
    // An ordinary file holds the name the folder would need. The target itself lies inside the
    // user folder, so the save gets past the refusal of outside targets (code 1) and fails at
    // making the folder.
    ASSERT_TRUE (manager->userDir.getChildFile ("Blocker").replaceWithText ("a file, not a folder"));
    const auto result = manager->savePresetFile (manager->userDir.getChildFile ("Blocker/Mine.zov"));
    EXPECT_EQ (result.code, 2);
    EXPECT_EQ (result.reason, "Failed to create preset parent directory.");
}

TEST_F (PresetFileTest, SaveReportsATargetThatCannotBeReplaced)
{
    // A folder with content in the target's place survives the move.
    const auto target = manager->userDir.getChildFile ("Taken.zov");
    // Creating the inner file also creates "Taken.zov" as a folder around it.
    ASSERT_TRUE (target.getChildFile ("inside").create().wasOk());

    const auto result = manager->savePresetFile (target);
    EXPECT_EQ (result.code, 6);
    EXPECT_EQ (result.reason, "Failed to replace preset target with temporary file.");
    EXPECT_TRUE (target.isDirectory());
    // "Taken.zov" is a folder and not counted as a file, so an empty list means that the failed
    // save left no temporary file.
    EXPECT_EQ (fileNamesIn (manager->userDir), juce::StringArray());
}

TEST_F (PresetFileTest, LoadAndSaveWaitForTheOwnersOperationLock)
{
    const auto file = manager->userDir.getChildFile ("Locked.zov");

    // Starts at -1 so that the 0 expected below can only come from a save that ran to its end.
    PresetSaveResult saved { -1, {} };
    EXPECT_TRUE (waitsForTheLock (host.slots.getOperationLock(), [&]
                                  { saved = manager->savePresetFile (file); }))
        << "the save did not wait for the lock";
    EXPECT_EQ (saved.code, 0);

    // Loads the file saved above, so the save has to come first.
    bool loaded = false;
    EXPECT_TRUE (waitsForTheLock (host.slots.getOperationLock(), [&]
                                  { loaded = host.load (*manager, file); }))
        << "the load did not wait for the lock";
    EXPECT_TRUE (loaded);
}
