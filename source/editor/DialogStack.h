#pragma once

#include "ui/dialogs/EmbeddedDialogHost.h"
#include "ui/toolkit/Clock.h"
#include "ui/toolkit/Overlays.h"

#include <functional>
#include <memory>
#include <vector>

/*  The editor's open dialogs, in opening order; the last one is the top.

    The editor owns one of these and forwards ZovDialog::DialogStackOwner to it. The top
    host covers the editor, sits in front and has the keyboard focus. A host whose
    dialog has ended fades out and is deleted at the end of its fade; while another
    dialog stays open under it, the backdrop is handed down so the dim does not change.

    While any dialog is open the bypass dimming layer is hidden (the dialog's own veil
    would stack on it). When the last dialog has gone and the pedal is bypassed, the
    layer fades back in at once, as when bypass is switched on, instead of waiting for
    the next change of bypass.

    Message thread only; releaseDialogHost and destroyDialogHost move themselves there.
*/
class DialogStack
{
public:
    explicit DialogStack (juce::Component& editor);
    ~DialogStack();

    std::vector<std::unique_ptr<ZovDialog::EmbeddedDialogHost>> dialogHosts;
    int openDialogCount = 0;
    juce::WeakReference<juce::Component> topDialogHost;

    /** How many dialogs are open (fading-out ones are not counted). */
    int openCount() const noexcept { return openDialogCount; }
    /** The dialogs' hosts in opening order, fading-out ones included. */
    const std::vector<std::unique_ptr<ZovDialog::EmbeddedDialogHost>>& hosts() const noexcept { return dialogHosts; }
    /** The topmost open dialog's host, or nullptr. */
    juce::Component* top() const noexcept { return topDialogHost.get(); }

    /** The editor's bypass dimming layer (may be null) and whether the pedal is bypassed
        now; restackOverlays puts the layer back in its place after it was shown. */
    EphemeralOverlay* bypassOverlay = nullptr;
    std::function<bool()> isBypassOn;
    std::function<void()> restackOverlays;

    /** Stamps the start of the bypass layer's fade; tests replace it. */
    zovrin::ui::MillisecondClock clock;

    /** The bypass layer's hold: fades in to this strength and stays. */
    static constexpr int bypassFadeInMs = 250;
    static constexpr float bypassPeakAlpha = 0.72f;

    /** Takes in a change of dialogHosts: the count, the top, the focus. */
    void refreshDialogStack();

    /** Starts the closing fade of a host whose dialog has ended (from any thread). */
    void releaseDialogHost (juce::Component* host);

    /** Removes and deletes a host (from any thread: off the message thread the host
        is released first, so it fades out before it goes). */
    void destroyDialogHost (juce::Component* host);

    /** Brings the top dialog back in front with the focus, after something else was
        brought forward over it (a flash). */
    void keepTopDialogInFront();

    /** For the editor's destructor: removes every host from the editor and deletes
        them, newest first, without a fade and without showing the bypass layer again.
        Without UI access the component tree is not touched. */
    void closeAllAtOnce (bool withUiAccess);

private:
    void removeAndDeleteHost (juce::Component* host);
    void showBypassDimAgain();

    juce::Component& editor;
    bool closingDown = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DialogStack)
    JUCE_DECLARE_NON_COPYABLE (DialogStack)
};
