// The processor's side: it builds its preset manager and starts from the factory
// default preset; instances constructed at once share one install.

#include <gtest/gtest.h>

#include "PresetTestSupport.h"
#include "processor/PluginProcessor.h"
#include "support/TestHelpers.h"

#include <thread>
#include <vector>

using korva::state::SlotId;

using namespace korva::test;

TEST (ProcessorPresets, StartsFromTheFactoryDefault)
{
    // Declared before the processor, so the fresh home is in place while the constructor runs and
    // is torn down only after the processor is destroyed.
    ScopedFreshHome home;
    KorvaAudioProcessor processor;

    ASSERT_NE (processor.getPresetManager(), nullptr);
    EXPECT_TRUE (processor.getPresetManager()->getFactoryPresetFile ("Default").existsAsFile());
    EXPECT_EQ (processor.getSlotPresetName (SlotId::A), "Factory/Default");
    EXPECT_TRUE (processor.slotHasBaseline (SlotId::A));
    EXPECT_EQ (processor.getSlots().getLoadingCounter().load(), 0);

    for (auto* p : processor.getParameters())
    {
        // The values compared are normalised (0 to 1). The cast gives access to the parameter ID
        // for the failure message; a parameter of another type is skipped.
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            EXPECT_FLOAT_EQ (ranged->getValue(), ranged->getDefaultValue()) << ranged->getParameterID();
        }
    }
}

TEST (ProcessorPresets, LoadsWaitForTheSlotOperationLock)
{
    ScopedFreshHome home;
    KorvaAudioProcessor processor;
    auto& manager = *processor.getPresetManager();

    bool loaded = false;
    // The lambda writes `loaded` by reference and the checks below read it, so they rely on the
    // load having ended by the time the helper returns.
    EXPECT_TRUE (waitsForTheLock (processor.getSlots().getOperationLock(), [&]
                                  { loaded = processor.loadPresetFile (manager.getFactoryPresetFile ("Heat")); }))
        << "the load did not wait for the lock";
    EXPECT_TRUE (loaded);
    EXPECT_EQ (processor.getSlotPresetName (SlotId::A), "Factory/Heat");
}

TEST (ProcessorPresets, InstancesConstructedAtOnceInstallOnce)
{
    // The install state is static and the install runs once per process, so an earlier test here
    // could already have done it. The parent only checks the exit code; the child, started with
    // the fresh home, runs the rest.
    if (! isTestChild())
    {
        ScopedFreshHome home;
        EXPECT_EQ (runCurrentTestInChild (home.home()), 0);
        return;
    }

    constexpr int numInstances = 8;
    // Sized up front with null pointers: each thread fills its own element, so the vector never
    // reallocates and needs no lock.
    std::vector<std::unique_ptr<KorvaAudioProcessor>> processors (numInstances);
    // Counts down from 8 as threads arrive; the last decrement brings it to 0 and releases them
    // all.
    std::atomic<int> waiting { numInstances };
    std::vector<std::thread> threads;

    for (int i = 0; i < numInstances; ++i)
        threads.emplace_back ([&, i]
                              {
            // Start together, so the constructions overlap.
            --waiting;
            while (waiting.load() > 0)
                std::this_thread::yield();
            processors[(size_t) i] = std::make_unique<KorvaAudioProcessor>(); });

    // Joining first makes every instance and the install's results visible to the checks below.
    for (auto& t : threads)
        t.join();

    EXPECT_TRUE (PresetManager::factoryPresetsInstalled.load());
    EXPECT_FALSE (PresetManager::factoryPresetUpdateFailed.load());

    const auto root = presetsRootIn (juce::File ("~"));
    for (auto& name : shippedPresetFileNames())
    {
        juce::MemoryBlock onDisk;
        EXPECT_TRUE (root.getChildFile ("Factory").getChildFile (name).loadFileAsData (onDisk));
        EXPECT_EQ (onDisk, embeddedPreset (name)) << name;
    }

    EXPECT_EQ (root.getChildFile (PresetManager::shippedListFileName).loadFileAsString(), expectedShippedListText());
    // The loop above proves only that each shipped file is present; the exact count also catches
    // extra files left behind.
    EXPECT_EQ (fileNamesIn (root.getChildFile ("Factory")).size(), 10);
    EXPECT_EQ (fileNamesIn (root), juce::StringArray (PresetManager::shippedListFileName));

    for (auto& p : processors)
        EXPECT_EQ (p->getSlotPresetName (SlotId::A), "Factory/Default");

    processors.clear();
}
