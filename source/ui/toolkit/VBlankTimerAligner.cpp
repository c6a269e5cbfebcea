#include "ui/toolkit/VBlankTimerAligner.h"

#include <cmath>

namespace zovrin::ui
{
namespace
{
/** Callbacks of one wake-up run back to back, well within this. */
constexpr double sameWakeUpMs = 1.0;
/** JUCE's blank rate where the screen states none. */
constexpr int fallbackBlankHz = 100;
} // namespace

VBlankTimerAligner::VBlankTimerAligner (juce::Component& ownerIn, int timerIntervalMs, std::function<void()> restartTimers)
    : owner (ownerIn), intervalMs (timerIntervalMs), restart (std::move (restartTimers))
{
}

void VBlankTimerAligner::start()
{
    restartAtNextBlank = true;
    ticksApart = 0;
    restarts = 0;
    attachment = juce::VBlankAttachment (&owner, [this]
                                         { onBlank(); });
}

void VBlankTimerAligner::stop()
{
    attachment = {};
    restartAtNextBlank = false;
}

void VBlankTimerAligner::noteTick()
{
    const auto now = nowMs();
    lastTickMs = now;

    if (attachment.isEmpty())
        return;

    // A blank in this wake-up ran before the tick; one that runs after it resets the count.
    if (now - lastBlankMs < sameWakeUpMs)
        ticksApart = 0;
    else if (++ticksApart >= ticksApartBeforeRealigning && blanksHaveTheTimersPeriod())
        restartAtNextBlank = true;
}

void VBlankTimerAligner::onBlank()
{
    const auto now = nowMs();
    lastBlankMs = now;

    if (now - lastTickMs < sameWakeUpMs)
        ticksApart = 0;

    if (! restartAtNextBlank)
        return;

    restartAtNextBlank = false;
    ticksApart = 0;
    ++restarts;
    restart();
}

bool VBlankTimerAligner::blanksHaveTheTimersPeriod() const
{
    // The peer times its blanks at 1000 / (the screen's rate, rounded) ms.
    int hz = fallbackBlankHz;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (owner.getScreenBounds()))
        if (const auto rate = display->verticalFrequencyHz.value_or (0.0); std::isfinite (rate) && rate >= 1.0)
            hz = juce::roundToInt (rate);

    return 1000 / hz == intervalMs;
}

} // namespace zovrin::ui
