#pragma once

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "ui/dialogs/DialogFactory.h"
#include "support/DisplayRefreshRate.h"
#include "support/FindComponent.h"
#include "support/PrivateDisplay.h"
#include "support/TestHelpers.h"
#include "support/TestProcesses.h"
#include "support/TimerStamps.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace korva::editortest
{

/** HOME for the test's lifetime: the processor writes its preset folders there and the
    editor reads its shortcut preference file from there. */
using korva::test::ScopedFreshHome;

/** Makes the next processor report the given wrapper type (as the format wrappers do),
    and sets it back afterwards. */
struct ScopedWrapperType
{
    explicit ScopedWrapperType (juce::AudioProcessor::WrapperType type)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    }
    ~ScopedWrapperType() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }
};

using korva::test::requireById;

/** True when an X display is there to put windows on. */
using korva::test::hasDisplay;

#define KORVA_REQUIRE_DISPLAY()   \
 if (! korva::test::hasDisplay()) \
 GTEST_SKIP() << "needs an X display (run under Xvfb)"

/** A processor and, on demand, its editor, with HOME redirected. */
class EditorFixture : public ::testing::Test
{
protected:
    ScopedFreshHome home;
    std::unique_ptr<KorvaAudioProcessor> processor = std::make_unique<KorvaAudioProcessor>();
    std::unique_ptr<KorvaAudioProcessorEditor> editor;

    KorvaAudioProcessorEditor& openEditor()
    {
        editor = std::make_unique<KorvaAudioProcessorEditor> (*processor);
        return *editor;
    }

    /** Puts the editor in a window of its own, so isShowing() is true. */
    void showOnDesktop()
    {
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        ASSERT_TRUE (korva::test::pumpMessagesUntil ([this]
                                                     { return editor->isShowing(); }));
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
    }

    juce::AudioProcessorValueTreeState& params() { return processor->getParameterTree(); }

    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* p = params().getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    void setNormalised (const juce::String& id, float value) { param (id).setValueNotifyingHost (value); }

    float plain (const juce::String& id) { return korva::test::getPlainValue (params(), id); }

    /** The open editor's part with that component id, which must be there. */
    template <typename ComponentType>
    ComponentType& part (juce::StringRef id)
    {
        return korva::test::requireById<ComponentType> (*editor, id);
    }

    /** Runs the 16 ms timer's work once, as a tick would. */
    void tick() { editor->timerCallback(); }

    /** Opens blank dialogs over the open editor as the flows open theirs, the last on
        top; their hosts, which the editor owns. */
    std::vector<juce::Component::SafePointer<juce::Component>> openDialogHosts (int count)
    {
        std::vector<juce::Component::SafePointer<juce::Component>> hosts;
        for (int i = 0; i < count; ++i)
        {
            ZovDialog::Factory::showOwnedModal (editor.get(), std::make_unique<ZovDialog::ZovModalContent>(), {}, {});
            hosts.emplace_back (editor->dialogs().hosts().back().get());
        }
        return hosts;
    }

    /** Destroys the editor on a thread of its own, as a host may, while this thread runs
        the message loop (the destructor takes the message-manager lock, which the loop
        grants) and does what else the test asks meanwhile. True when the editor was gone
        within five seconds. */
    bool closeEditorOnWorkerThread (const std::function<void()>& meanwhile = [] {})
    {
        std::atomic<bool> done { false };
        std::thread worker ([&]
                            {
            editor.reset();
            done = true; });

        const bool finished = korva::test::pumpMessagesUntil ([&]
                                                              {
            if (done.load())
                return true;
            meanwhile();
            return false; },
                                                              5000, 1);
        worker.join();
        return finished;
    }
};

/** Records a parameter's gesture and value events in order. */
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    std::vector<juce::String> events;

    void parameterValueChanged (int, float) override { events.push_back ("value"); }
    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }

    int count (const juce::String& what) const { return (int) std::count (events.begin(), events.end(), what); }
};

/** Paints a component, with its children, into a cleared ARGB image of its size. */
inline juce::Image render (juce::Component& component, float scale = 1.0f)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

} // namespace korva::editortest
