#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/Clock.h"

#include <functional>
#include <memory>

namespace zovrin::ui
{

/*  A full-editor layer that darkens what lies under it and fades a body in and out.

    The body lives in contentLayer; the fade is that layer's alpha, so the body is never
    repainted for it. The backdrop is a black veil of up to 55 % drawn by this host
    while paintsBackdrop is set; when dialogs stack, only the newest open one draws it.
    Opening and closing fades run on a 16 ms timer for 250 ms (smoothstep) and stop.

    The members are written by the code that opens a host and by the editor's dialog
    stack, which starts the closing fade (closing, closeStartAlpha, dimFrom,
    onFadeOutFinished, then startFade).
*/
class ModalTransitionHost : public juce::Component,
                            public juce::Timer
{
public:
    ModalTransitionHost();
    ~ModalTransitionHost() override;

    std::unique_ptr<juce::Component> contentLayer;
    std::function<void()> onFadeOutFinished; // called once when a closing fade ends
    double fadeStartMs = 0.0;
    float closeStartAlpha = 0.0f;
    float dimFrom = 0.0f;
    float dim = 0.0f;
    bool closing = false;
    bool paintsBackdrop = true;

    /** The fades' time source (juce::Time::getMillisecondCounterHiRes); tests replace it. */
    HiResClock clock;

    static constexpr int fadeTimerIntervalMs = 16;
    static constexpr double fadeDurationMs = 250.0;
    static constexpr float fullBackdropAlpha = 0.55f;

    /** Starts the running fade (opening or, with closing set, closing) from now. */
    void startFade();

    void paint (juce::Graphics&) override;
    void timerCallback() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalTransitionHost)
};

} // namespace zovrin::ui
