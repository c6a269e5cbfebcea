#include "support/XDisplay.h"

#include <juce_events/juce_events.h>

#include <dlfcn.h>

namespace korva::test
{

void ignoreXErrors()
{
    // Xlib's handler is process-wide, so setting it through the same shared library that
    // JUCE loads later covers JUCE's own calls (and a hosted plug-in's).
    auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
    if (x11 == nullptr)
        return;

    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

    if (auto setHandler = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
        setHandler ([] (void*, void*)
                    { return 0; });
}

//==============================================================================
XTestPointer::XTestPointer()
{
    x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
    xtst = dlopen ("libXtst.so.6", RTLD_LAZY | RTLD_GLOBAL);
    if (x11 == nullptr || xtst == nullptr)
        return;

    openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
    sync = reinterpret_cast<Sync> (dlsym (x11, "XSync"));
    motion = reinterpret_cast<FakeMotion> (dlsym (xtst, "XTestFakeMotionEvent"));
    button = reinterpret_cast<FakeButton> (dlsym (xtst, "XTestFakeButtonEvent"));

    if (openDisplay != nullptr && closeDisplay != nullptr && sync != nullptr && motion != nullptr && button != nullptr)
        display = openDisplay (nullptr);
}

XTestPointer::~XTestPointer()
{
    if (display != nullptr)
        closeDisplay (display);
    if (xtst != nullptr)
        dlclose (xtst);
    // libX11 stays loaded: JUCE uses it too.
}

void XTestPointer::clickAt (juce::Point<int> screenPoint)
{
    // XSync returns once the server has taken each step, so the order reaches the windows.
    motion (display, -1, screenPoint.x, screenPoint.y, 0);
    sync (display, 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30); // the hover reaches the window
    button (display, 1, 1, 0);
    sync (display, 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    button (display, 1, 0, 0);
    sync (display, 0);
}

} // namespace korva::test
