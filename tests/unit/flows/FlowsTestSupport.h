#pragma once

#include "support/TestHelpers.h"

#include "editor/DialogStack.h"
#include "ui/dialogs/DialogContents.h"
#include "ui/dialogs/DialogFactory.h"

#include <gtest/gtest.h>

#include <atomic>

/*  A stand-in for the editor: a plain 512 x 528 component that owns the real dialog
    stack and forwards the dialogs' requests to it, as the editor does. */
namespace korva::test
{
struct StackEditor : juce::Component, ZovDialog::DialogStackOwner
{
    StackEditor()
    {
        setSize (512, 528);
        addChildComponent (bypassOverlay);
        bypassOverlay.setBounds (0, 64, 512, 464);
        stack.bypassOverlay = &bypassOverlay;
        stack.isBypassOn = [this]
        { return bypassOn; };
        stack.clock.source = [this]
        { return overlayNowMs; };
    }

    ~StackEditor() override { stack.closeAllAtOnce (true); }

    std::vector<std::unique_ptr<ZovDialog::EmbeddedDialogHost>>& getDialogHosts() override { return stack.dialogHosts; }
    void refreshDialogStack() override { stack.refreshDialogStack(); }
    void releaseDialogHost (juce::Component* host) override { stack.releaseDialogHost (host); }

    /** The newest host whose dialog has not ended, or null. */
    ZovDialog::EmbeddedDialogHost* topOpenHost() const
    {
        for (auto it = stack.hosts().rbegin(); it != stack.hosts().rend(); ++it)
            if (*it != nullptr && ! (*it)->closing)
                return it->get();

        return nullptr;
    }

    int numOpenDialogs() const
    {
        return (int) std::count_if (stack.hosts().begin(), stack.hosts().end(),
                                    [] (const auto& h)
                                    { return h != nullptr && ! h->closing; });
    }

    template <typename ContentType>
    ContentType* topContent() const
    {
        auto* host = topOpenHost();
        return host != nullptr ? dynamic_cast<ContentType*> (host->content.get()) : nullptr;
    }

    EphemeralOverlay bypassOverlay;
    bool bypassOn = false;
    juce::uint32 overlayNowMs = 70000;
    DialogStack stack { *this };
};

/** A clock that the test moves by hand, shared by every host it drives. */
struct ManualFadeClock
{
    double now = 50000.0;

    /** Takes over the host's fade clock and restarts its fade now, as if it had opened
        at this moment. */
    void drive (zovrin::ui::ModalTransitionHost& host)
    {
        host.clock.source = [this]
        { return now; };
        host.startFade();
    }

    /** Moves the clock on and runs one fade step of the host, as its timer would. */
    void step (zovrin::ui::ModalTransitionHost& host, double milliseconds)
    {
        now += milliseconds;
        host.timerCallback();
    }
};

} // namespace korva::test
