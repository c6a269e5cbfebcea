#pragma once

#include "ui/dialogs/DialogLookAndFeel.h"
#include "ui/dialogs/ModalTransitionHost.h"

#include <functional>
#include <memory>
#include <vector>

namespace ZovDialog
{

/*  The body of an in-editor dialog: a glass panel that the host centres and fades.
    Contents own the dialog look-and-feel; the code that opens a dialog installs it on
    the host, so the host, the body and its children all draw with it.
*/
class ZovModalContent : public juce::Component
{
public:
    ZovModalContent() = default;

    LookAndFeel dialogLookAndFeel;

    /** Asked when Return is pressed: true lets Return confirm the dialog. */
    virtual bool handleReturnKey() { return true; }

    /** Called about every 16 ms with juce::Time::getMillisecondCounter while the
        dialog is open. */
    virtual void tick (juce::uint32 nowMs) { juce::ignoreUnused (nowMs); }

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZovModalContent)
};

/*  The host of one open dialog: covers the whole editor, takes the keys (Escape gives 0,
    Return 1 when the content agrees or with Ctrl / Command held) and ticks the content
    every 16 ms for as long as the host lives.
*/
class EmbeddedDialogHost : public zovrin::ui::ModalTransitionHost,
                           public juce::MultiTimer
{
public:
    explicit EmbeddedDialogHost (std::unique_ptr<ZovModalContent> contentToOwn);
    ~EmbeddedDialogHost() override;

    std::unique_ptr<ZovModalContent> content;
    std::function<void (int)> closeFunction; // set by showOwnedModal

    /** The content tick's time source (juce::Time::getMillisecondCounter). */
    zovrin::ui::MillisecondClock tickClock;

    static constexpr int tickTimerId = 1;
    static constexpr int tickIntervalMs = 16;
    static constexpr int defaultContentWidth = 480;
    static constexpr int defaultContentHeight = 384;

    /** Posts a call of (a copy of) the close function with the code to the message
        thread. */
    void requestCloseAsync (int resultCode);

    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    using zovrin::ui::ModalTransitionHost::timerCallback;
    void timerCallback (int timerId) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmbeddedDialogHost)
};

/*  What the dialogs need from the component they open over (the editor): it keeps the
    open hosts in opening order, keeps the top one in front with the focus, and starts a
    host's closing fade when its dialog ends, deleting the host afterwards. The editor's
    dialog stack implements it; the dialog functions find it on the parent component.
*/
class DialogStackOwner
{
public:
    virtual ~DialogStackOwner() = default;

    /** The open hosts, in opening order; the last one is the top. */
    virtual std::vector<std::unique_ptr<EmbeddedDialogHost>>& getDialogHosts() = 0;

    /** Called after a host was pushed. */
    virtual void refreshDialogStack() = 0;

    /** Starts the closing of a host whose dialog has delivered its result. */
    virtual void releaseDialogHost (juce::Component* host) = 0;
};

} // namespace ZovDialog
