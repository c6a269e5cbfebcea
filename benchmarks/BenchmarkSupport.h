#pragma once

// Shared by the benchmark programs: their main, and what those that put windows up need
// from the X server they run on.

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <stdlib.h>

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

/** Runs the benchmarks with the framework up and HOME in a scratch folder of their own
    (the processor writes its preset folders under HOME: they stay out of the user's).
    registerMore adds benchmarks that need the framework to decide on them. */
inline int runBenchmarksInScratchHome (int argc, char** argv, const std::function<void()>& registerMore = {})
{
    char scratchTemplate[] = "/tmp/korva-bench-XXXXXX";
    if (const char* scratch = mkdtemp (scratchTemplate))
        setenv ("HOME", scratch, 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        if (registerMore)
            registerMore();

        benchmark::Initialize (&argc, argv);
        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            result = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

    juce::File (scratchTemplate).deleteRecursively();
    return result;
}
} // namespace korva::bench
