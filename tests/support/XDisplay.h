#pragma once

#include <juce_graphics/juce_graphics.h>

/*  Xlib reached at run time (through the libraries JUCE itself loads), so the tests need
    no X headers to build. */
namespace korva::test
{

/** Under a bare X server (no window manager) putting a window on the desktop can raise X
    errors (BadAtom from XChangeProperty) that JUCE handles only inside a JUCEApplication;
    without a handler Xlib ends the process. Installs a handler that lets them pass. */
void ignoreXErrors();

/** A connection of its own to the X server, clicking through the XTest extension with the
    server's one pointer, as a real mouse would. */
class XTestPointer
{
public:
    XTestPointer();
    ~XTestPointer();

    XTestPointer (const XTestPointer&) = delete;
    XTestPointer& operator= (const XTestPointer&) = delete;

    /** False when there is no display or no XTest. */
    bool isReady() const { return display != nullptr; }

    /** Moves the pointer to a point on the screen and clicks the left button there,
        running the message loop between the steps. */
    void clickAt (juce::Point<int> screenPoint);

private:
    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    using Sync = int (*) (void*, int);
    using FakeMotion = int (*) (void*, int, int, int, unsigned long);
    using FakeButton = int (*) (void*, unsigned int, int, unsigned long);

    void* x11 = nullptr;
    void* xtst = nullptr;
    void* display = nullptr;
    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    Sync sync = nullptr;
    FakeMotion motion = nullptr;
    FakeButton button = nullptr;
};

} // namespace korva::test
