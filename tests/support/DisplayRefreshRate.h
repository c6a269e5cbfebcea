#pragma once

namespace korva::test
{
/** Makes the X server's screen look like a desktop's monitor for as long as it lives: a
    display mode with a real refresh rate, and the work area a window manager announces.
    Xvfb's own mode states no rate and a bare server has no work area, and JUCE's windows
    then time their vertical blanks at a 100 Hz fallback; a common monitor runs at 60 Hz.
    Restores the previous state afterwards. Windows created while it lives see the rate
    (it refreshes the framework's list of screens). Every program on the server
    sees the change: use it on a server of its own (a benchmark's, or a private display). */
class ScopedDisplayRefreshRate
{
public:
    explicit ScopedDisplayRefreshRate (int hertz);
    ~ScopedDisplayRefreshRate();

    bool isSet() const noexcept { return set; }

    ScopedDisplayRefreshRate (const ScopedDisplayRefreshRate&) = delete;
    ScopedDisplayRefreshRate& operator= (const ScopedDisplayRefreshRate&) = delete;

private:
    void* display = nullptr;
    unsigned long previousMode = 0;
    bool set = false;
};
} // namespace korva::test
