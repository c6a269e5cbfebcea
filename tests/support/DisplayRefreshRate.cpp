// Xlib's headers define macros (None, Status, Bool) that clash with names of the
// framework's: they come after it, and this file uses them only below.
#include "DisplayRefreshRate.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <string>

namespace korva::test
{
namespace
{
/** The framework reads the screens once and keeps them; windows made afterwards see the
    list as it is read now. */
void refreshFrameworkScreens()
{
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()).refresh();
}

/** Sets the first CRTC to `mode` and reports whether the server took it. */
bool setCrtcMode (Display* display, RRMode mode)
{
    const auto root = DefaultRootWindow (display);
    auto* resources = XRRGetScreenResources (display, root);
    if (resources == nullptr)
        return false;

    bool ok = false;
    if (resources->ncrtc > 0 && resources->noutput > 0)
    {
        if (auto* crtc = XRRGetCrtcInfo (display, resources, resources->crtcs[0]))
        {
            XRRAddOutputMode (display, resources->outputs[0], mode);
            ok = XRRSetCrtcConfig (display, resources, resources->crtcs[0], CurrentTime, crtc->x, crtc->y, mode,
                                   crtc->rotation, resources->outputs, 1)
                 == RRSetConfigSuccess;
            XRRFreeCrtcInfo (crtc);
        }
    }

    XRRFreeScreenResources (resources);
    XSync (display, False);
    return ok;
}
} // namespace

ScopedDisplayRefreshRate::ScopedDisplayRefreshRate (int hertz)
{
    auto* x = XOpenDisplay (nullptr);
    if (x == nullptr)
        return;

    display = x;
    const auto root = DefaultRootWindow (x);
    auto* resources = XRRGetScreenResources (x, root);
    if (resources == nullptr || resources->ncrtc < 1)
    {
        if (resources != nullptr)
            XRRFreeScreenResources (resources);
        return;
    }

    auto* crtc = XRRGetCrtcInfo (x, resources, resources->crtcs[0]);
    previousMode = crtc != nullptr ? crtc->mode : 0;

    // The screen's size at the requested rate; blanking as a monitor's timing would have it.
    XRRModeInfo mode {};
    mode.width = crtc != nullptr ? crtc->width : 1280;
    mode.height = crtc != nullptr ? crtc->height : 1024;
    mode.hTotal = mode.width + mode.width / 4;
    mode.vTotal = mode.height + 42;
    mode.dotClock = (unsigned long) mode.hTotal * mode.vTotal * (unsigned long) hertz;
    std::string name = std::to_string (mode.width) + "x" + std::to_string (mode.height) + "_" + std::to_string (hertz);
    mode.name = name.data();
    mode.nameLength = (unsigned int) name.size();

    if (crtc != nullptr)
        XRRFreeCrtcInfo (crtc);
    XRRFreeScreenResources (resources);

    const auto created = XRRCreateMode (x, root, &mode);
    set = created != 0 && setCrtcMode (x, created);

    // The framework reads the screens' modes only where a window manager has described the
    // desktop's work area, as every desktop's does; a bare X server has none.
    if (set)
    {
        const long workArea[] = { 0, 0, (long) mode.width, (long) mode.height };
        XChangeProperty (x, root, XInternAtom (x, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (workArea), 4);
        XSync (x, False);
        refreshFrameworkScreens();
    }
}

ScopedDisplayRefreshRate::~ScopedDisplayRefreshRate()
{
    auto* x = static_cast<Display*> (display);
    if (x == nullptr)
        return;

    if (set)
    {
        XDeleteProperty (x, DefaultRootWindow (x), XInternAtom (x, "_NET_WORKAREA", False));
        if (previousMode != 0)
            setCrtcMode (x, previousMode);
    }

    XCloseDisplay (x);
    refreshFrameworkScreens();
}
} // namespace korva::test
