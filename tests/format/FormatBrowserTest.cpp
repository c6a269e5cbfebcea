// The built VST3's preset browser used as a user would: real pointer clicks (through the X
// server's XTest extension) on the preset display and then on a preset's row, and the
// preset's values read back through the hosting API.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "FormatHost.h"
#include "editor/PluginEditor.h"
#include "editor/presets/MenuCallOutBox.h"
#include "editor/presets/PresetBrowser.h"
#include "processor/PluginProcessor.h"
#include "state/PresetManager.h"
#include "support/FindComponent.h"
#include "support/PrivateDisplay.h"
#include "support/TestHelpers.h"
#include "support/XDisplay.h"

#include <cstdlib>
#include <map>
#include <set>

namespace
{
using korva::test::pumpMessagesUntil;

/** Where the preset display and a preset's browser row lie in the editor, read from the
    same editor code built into this test: the plug-in lays itself out identically. */
struct BrowserMap
{
    juce::Point<int> presetDisplayCentre;
    juce::Point<int> rowCentre;
    bool found = false;
};

BrowserMap mapBrowserRow (const juce::String& presetId)
{
    BrowserMap map;
    KorvaAudioProcessor processor;
    KorvaAudioProcessorEditor editor (processor);
    map.presetDisplayCentre = korva::test::requireById<juce::Component> (editor, "presetDisplay").getBounds().getCentre();

    editor.showPresetCalloutMenu();
    auto* box = dynamic_cast<korva::presets::MenuCallOutBox*> (editor.presetBrowser());
    if (box == nullptr)
        return map;

    auto& content = dynamic_cast<ZovDialog::PresetCalloutContent&> (box->getContent());
    const auto& rows = content.visibleRows;

    for (size_t i = 0; i < rows.size(); ++i)
    {
        if (rows[i].kind != ZovDialog::PresetCalloutContent::RowKind::preset || rows[i].key != presetId)
            continue;

        const auto viewY = content.list.getViewport()->getViewPositionY();
        const juce::Point<int> inList (content.list.getWidth() / 2,
                                       (int) i * ZovDialog::PresetCalloutContent::rowHeight
                                           + ZovDialog::PresetCalloutContent::rowHeight / 2 - viewY);
        map.rowCentre = editor.getLocalPoint (&content.list, inList);
        map.found = content.list.getLocalBounds().contains (inList);
        break;
    }

    editor.dismissPresetCallouts();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return map;
}

/** The plug-in's parameter values (by name) after loading a preset file into a processor of our own. */
std::map<juce::String, float> valuesOfPreset (const juce::String& factoryName)
{
    KorvaAudioProcessor processor;
    auto& manager = *processor.getPresetManager();
    const auto file = manager.factoryDir.getChildFile (factoryName + ".zov");
    EXPECT_TRUE (processor.loadPresetFile (file)) << file.getFullPathName();

    std::map<juce::String, float> values;
    for (auto* parameter : processor.getParameters())
        values[parameter->getName (256)] = parameter->getValue();
    return values;
}

int countDiffering (juce::AudioPluginInstance& instance, const std::map<juce::String, float>& expected)
{
    int differing = 0;
    std::set<juce::String> matched;
    // Matched by name: a VST3 host sees numbers, not the plug-in's parameter ids. (The
    // wrapper's own bypass parameter shares its name with the plug-in's and follows it.)
    for (auto* parameter : instance.getParameters())
    {
        const auto entry = expected.find (parameter->getName (256));
        if (entry == expected.end())
            continue;
        matched.insert (entry->first);
        if (std::abs (parameter->getValue() - entry->second) > 1.0e-4f)
            ++differing;
    }
    // Every parameter must have been found, or the comparison proves nothing.
    return matched.size() == expected.size() ? differing : -1;
}

TEST (FormatBrowser, ClickingThePresetDisplayAndARowLoadsThatPreset)
{
    // The pointer is the X server's: a window of another test program could take the
    // clicks, so the case runs once more on a server of its own.
    KORVA_RUN_ON_PRIVATE_DISPLAY()

    korva::test::ignoreXErrors();
    korva::test::XTestPointer pointer;
    ASSERT_TRUE (pointer.isReady()) << "no XTest on this X server";

    const auto map = mapBrowserRow ("Factory/Heat");
    ASSERT_TRUE (map.found) << "no \"Heat\" row in the browser";
    const auto heat = valuesOfPreset ("Heat");

    juce::String error;
    auto instance = korva::formattest::loadPlugin (korva::formattest::FormatKind::vst3, error);
    ASSERT_NE (instance, nullptr) << error;

    // The plug-in starts on its default preset, which differs from Heat.
    ASSERT_GT (countDiffering (*instance, heat), 0) << "-1: the hosted parameters do not match by name";

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return editor->isShowing() && editor->getWidth() == 512; },
                                    5000))
        << editor->getBounds().toString();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300); // the plug-in's window maps

    // The browser fades in over 250 ms; a click on the row before then would miss it, so
    // the pair of clicks is tried again until the values arrive.
    bool loaded = false;
    for (int attempt = 0; attempt < 3 && ! loaded; ++attempt)
    {
        pointer.clickAt (editor->localPointToGlobal (map.presetDisplayCentre));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
        pointer.clickAt (editor->localPointToGlobal (map.rowCentre));
        loaded = pumpMessagesUntil ([&]
                                    { return countDiffering (*instance, heat) == 0; },
                                    3000);
    }

    EXPECT_TRUE (loaded) << countDiffering (*instance, heat) << " parameters differ from Heat's";

    editor->removeFromDesktop();
    editor.reset();
}

} // namespace
