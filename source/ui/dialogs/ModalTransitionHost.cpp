/*
 * Drives a fade by clock time: startFade stamps the start and starts the timer, and each tick
 * turns the elapsed time into the content layer's alpha and the backdrop's dim. The tick that
 * reaches the end stops the timer and, when closing, hands control to the completion callback. The
 * values that describe a fade must be set before startFade, since the first tick reads them.
 */
#include "ui/dialogs/ModalTransitionHost.h"

namespace zovrin::ui
{

namespace
{
float smoothstep (float t)
{
    return (3.0f - 2.0f * t) * t * t;
}

juce::uint8 backdropAlphaByte (float alpha)
{
    if (alpha <= 0.0f)
        return 0;

    if (alpha >= 1.0f)
        return 255;

    return (juce::uint8) juce::roundToInt (alpha * 255.0f);
}
} // namespace

ModalTransitionHost::ModalTransitionHost()
    : contentLayer (std::make_unique<juce::Component>())
{
    setOpaque (false);
    setInterceptsMouseClicks (true, true); // nothing under the host can be clicked
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);

    contentLayer->setAlpha (0.0f);
    addAndMakeVisible (*contentLayer);
}

ModalTransitionHost::~ModalTransitionHost()
{
    stopTimer();
}

void ModalTransitionHost::startFade()
{
    fadeStartMs = clock();
    startTimer (fadeTimerIntervalMs);
}

void ModalTransitionHost::paint (juce::Graphics& g)
{
    if (! paintsBackdrop)
        return;

    g.fillAll (juce::Colours::black.withAlpha (backdropAlphaByte (dim * fullBackdropAlpha)));
}

void ModalTransitionHost::timerCallback()
{
    const auto t = (float) juce::jlimit (0.0, 1.0, (clock() - fadeStartMs) / fadeDurationMs);
    const auto s = smoothstep (t);

    if (contentLayer != nullptr)
        contentLayer->setAlpha (closing ? (1.0f - s) * closeStartAlpha : s);

    // Opening starts at dimFrom: 0.4 at s = 0.5 gives 0.7. Closing from 0.4 gives 0.2.
    dim = closing ? (1.0f - s) * dimFrom
                  : dimFrom + (1.0f - dimFrom) * s;
    repaint();

    if (t < 1.0f)
        return;

    stopTimer();

    if (closing && onFadeOutFinished)
    {
        // The callback usually deletes this host: nothing may touch it afterwards.
        auto finished = std::move (onFadeOutFinished);
        // A moved-from std::function has an unspecified value, so it is emptied explicitly.
        onFadeOutFinished = nullptr;
        finished();
    }
}

} // namespace zovrin::ui
