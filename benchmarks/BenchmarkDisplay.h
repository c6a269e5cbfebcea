#pragma once

// What the benchmarks that put windows up need from the X server they run on.

#include <cstdlib>
#include <dlfcn.h>

namespace korva::bench
{
inline bool hasDisplay() { return std::getenv ("DISPLAY") != nullptr; }

/** A bare X server without a window manager can raise X errors that only a
    JUCEApplication handles; ignoring them lets a window go up. Installed once. */
inline void ignoreXErrors()
{
    static const bool installed = []
    {
        if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        {
            using ErrorHandler = int (*) (void*, void*);
            using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
            if (auto setHandler = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
            {
                setHandler ([] (void*, void*)
                            { return 0; });
                return true;
            }
        }
        return false;
    }();
    (void) installed;
}
} // namespace korva::bench
