#pragma once

#include "support/TestHelpers.h"
#include "ui/dialogs/DialogFactory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

/*  A stand-in for the editor that dialogs open over: a plain 512 x 528 component that
    keeps the pushed hosts and records what the dialogs ask of it. Releasing a host only
    records the request (the editor's stack would fade it out and delete it). */
namespace korva::test
{
struct StandInEditor : juce::Component, ZovDialog::DialogStackOwner
{
    StandInEditor() { setSize (512, 528); }

    ~StandInEditor() override
    {
        for (auto& host : hosts)
        {
            host->setLookAndFeel (nullptr);
            removeChildComponent (host.get());
        }

        while (! hosts.empty())
            hosts.pop_back();
    }

    std::vector<std::unique_ptr<ZovDialog::EmbeddedDialogHost>>& getDialogHosts() override { return hosts; }
    void refreshDialogStack() override { ++refreshCount; }
    void releaseDialogHost (juce::Component* host) override { released.push_back (host); }

    ZovDialog::EmbeddedDialogHost& top() { return *hosts.back(); }

    std::vector<std::unique_ptr<ZovDialog::EmbeddedDialogHost>> hosts;
    std::vector<juce::Component*> released;
    int refreshCount = 0;
};

/** A clock that the test moves by hand. */
struct ManualHiResClock
{
    double now = 50000.0;

    void drive (zovrin::ui::HiResClock& clock)
    {
        clock.source = [this]
        { return now; };
    }
};

/** Takes over a just-opened host's fade clock and restarts its fade at the manual "now",
    as if the dialog had opened then. */
inline void driveFade (zovrin::ui::ModalTransitionHost& host, ManualHiResClock& clock)
{
    clock.drive (host.clock);
    host.startFade();
}

/** A key press as the editor's window would deliver it. */
inline juce::KeyPress key (int code, int modifiers = 0)
{
    return juce::KeyPress (code, juce::ModifierKeys (modifiers), 0);
}

/** The stand-in editor on the desktop with the keyboard focus, for cases that need a
    real window. */
struct ShownEditor
{
    ShownEditor()
    {
        editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor.setVisible (true);
        editor.toFront (true);
    }

    ~ShownEditor() { editor.removeFromDesktop(); }

    bool waitUntilShowing()
    {
        return pumpMessagesUntil ([this]
                                  { return editor.isShowing(); });
    }

    StandInEditor editor;
};
} // namespace korva::test
