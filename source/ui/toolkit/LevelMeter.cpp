/*
 * Turns a polled level into a bar that moves smoothly. Each tick() on a visible meter with a
 * source reads the level, gates out silence, applies the peak hold, smooths the displayed level
 * towards the result and asks for a repaint if it has moved enough. paint() works from that
 * displayed level alone and never calls the sources. Without a level source, tick() does nothing.
 */
#include "ui/toolkit/LevelMeter.h"

#include <cmath>

namespace
{
// Shared by the silence gate, the repaint test and paint(), so the level at which the bar vanishes
// is also the one that triggers the repaint to remove it.
constexpr float silenceFloor = 0.0005f;
constexpr float holdTime = 0.1f;
// Time constants in seconds: after one of them the meter has covered about 63 % of the gap, if no
// rate limit cuts in.
constexpr float attackTau = 0.04f;
constexpr float releaseTau = 0.42f;
constexpr float maxRisePerSecond = 24.0f;
constexpr float maxFallPerSecond = 5.0f;
constexpr float longestStep = 0.25f;
constexpr float repaintStep = 0.002f;

bool isFinite (float v)
{
    return std::isfinite (v);
}
} // namespace

SimpleVUMeter::SimpleVUMeter()
{
    lastTickTime = clock();
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

// The count starts past the gate's limit, so an inactive, silent source reads zero from the first
// tick. A last painted level of -1 lies outside the range and makes the next visible tick repaint.
void SimpleVUMeter::resetBallistics (juce::uint32 tickTime)
{
    lastTickTime = tickTime;
    silentTicks = 3;
    targetLevel = 0.0f;
    displayLevel = 0.0f;
    holdSeconds = 0.0f;
    lastPaintedLevel = -1.0f;
}

void SimpleVUMeter::setLevelSource (std::function<float()> newLevelSource, std::function<bool()> newActivitySource)
{
    levelSource = std::move (newLevelSource);
    activitySource = std::move (newActivitySource);
    resetBallistics (clock());

    if (juce::MessageManager::existsAndIsCurrentThread())
        repaint();
}

void SimpleVUMeter::clearLevelSource()
{
    levelSource = nullptr;
    activitySource = nullptr;
    // Zero marks that there is no previous tick, so a later first step would count as 1/60 s.
    resetBallistics (0);

    if (juce::MessageManager::existsAndIsCurrentThread())
        repaint();
}

float SimpleVUMeter::readLevel()
{
    const auto level = levelSource();
    return isFinite (level) ? juce::jlimit (0.0f, 1.0f, level) : 0.0f;
}

void SimpleVUMeter::applySilenceGate (float& level)
{
    // A path that has gone quiet may leave a tiny last level behind: show it for two more
    // ticks, then force the meter down.
    if (activitySource != nullptr && ! activitySource() && level <= silenceFloor)
    {
        // Counting from 0, the first two quiet ticks see 0 and 1 and let the level through; the
        // third sees 2 and cuts it. A level above the floor or an active path starts the count
        // again.
        if (silentTicks >= 2)
            level = 0.0f;
        silentTicks = juce::jmin (silentTicks + 1, 3);
    }
    else
    {
        silentTicks = 0;
    }
}

// The share of the gap covered depends on the elapsed time, so the speed hardly changes with the
// timer rate. At 1/60 s a jump from 0 to 1 moves by about 0.34, under the rise limit of 0.4; a
// drop from 1 to 0 moves by about 0.04, under the fall limit of 0.083.
float SimpleVUMeter::smoothTowards (float level, float dt) const
{
    const auto tau = level > displayLevel ? attackTau : releaseTau;
    auto k = 1.0f - std::exp (-dt / tau);
    k = isFinite (k) ? juce::jlimit (0.0f, 1.0f, k) : 1.0f;

    const auto change = (level - displayLevel) * k;
    auto next = displayLevel + change;

    if (change > maxRisePerSecond * dt)
        next = displayLevel + maxRisePerSecond * dt;
    if (change < -maxFallPerSecond * dt)
        next = displayLevel - maxFallPerSecond * dt;

    return isFinite (next) ? juce::jlimit (0.0f, 1.0f, next) : 0.0f;
}

void SimpleVUMeter::repaintIfMoved()
{
    // Crossing the floor forces a repaint even for a tiny move such as 0.0006 to 0.0004, or a
    // faint bar could stay on screen. Comparing with the last painted level lets slow drifts add
    // up until they show.
    const auto crossedFloor = (displayLevel > silenceFloor) != (lastPaintedLevel > silenceFloor);

    if (crossedFloor || std::abs (displayLevel - lastPaintedLevel) >= repaintStep)
    {
        repaint();
        lastPaintedLevel = displayLevel;
    }
}

void SimpleVUMeter::tick()
{
    if (levelSource == nullptr)
        return;

    const auto now = clock();
    if (! isVisible())
    {
        // Keeps the time current while hidden, so the first step after showing is not one long
        // jump.
        lastTickTime = now;
        return;
    }

    const auto dt = lastTickTime == 0 ? 0.016666668f : (float) (now - lastTickTime) / 1000.0f;
    lastTickTime = now;

    auto level = readLevel();
    applySilenceGate (level);
    targetLevel = level;

    const auto step = juce::jmin (longestStep, dt);

    // Peak hold: a falling level waits before the meter follows it down.
    if (level >= displayLevel)
    {
        holdSeconds = holdTime;
    }
    else if (holdSeconds > 0.0f)
    {
        holdSeconds = juce::jmax (0.0f, holdSeconds - step);
        // Aiming at the present level makes the smoothing below leave the bar where it is. The
        // tick that uses up the hold still stands still; the fall begins on the next one.
        level = displayLevel;
        targetLevel = displayLevel;
    }

    displayLevel = smoothTowards (level, step);
    repaintIfMoved();
}

void SimpleVUMeter::paint (juce::Graphics& g)
{
    static const juce::Colour troughColour (0xFF2D2D2D);
    static const juce::Colour red (0xFFC01C2C);

    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    g.setColour (troughColour);
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, 3.0f);

    const auto level = juce::jlimit (0.0f, 1.0f, displayLevel);
    const auto barHeight = level * height;
    if (level <= silenceFloor || barHeight <= 0.5f)
        return;

    juce::Path bar;
    bar.addRoundedRectangle (0.0f, height - barHeight, width, barHeight, 3.0f);

    // Quiet levels are dimmer; the red marks the top 8 px of the whole meter and blends
    // into white over the next 16, so only a bar near full scale turns red.
    const auto brightness = juce::jlimit (0.0f, 1.0f, 0.18f + 0.82f * level * level * (3.0f - 2.0f * level));
    const auto redTint = red.withAlpha (brightness);
    const auto white = juce::Colours::white.withAlpha (brightness);
    const auto span = juce::jmax (1.0f, height);

    juce::ColourGradient gradient (redTint, width / 2.0f, 0.0f, white, width / 2.0f, height, false);
    // The stops are fractions of the meter's height: at 160 px they fall at 0.05 and 0.15. The
    // limit of 1 covers meters shorter than 8 or 24 px.
    gradient.addColour (juce::jmin (1.0, 8.0 / span), redTint);
    gradient.addColour (juce::jmin (1.0, 24.0 / span), white);

    // Rounded down to a whole pixel, so the clip keeps the partly covered row at the bar's top.
    const auto barTop = (int) std::floor (height - barHeight);
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (0, barTop, getWidth(), getHeight() - barTop);
    g.setGradientFill (gradient);
    g.fillPath (bar);
}
