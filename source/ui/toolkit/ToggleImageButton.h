#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A two-state button drawn from pictures laid over the background picture: the foot
    switch (shown only while held) and the mode lever (drawn only in one position). The
    owner sets the members after construction and repaints. */
class ToggleImageButton : public juce::Button
{
public:
    explicit ToggleImageButton (const juce::String& name);

    juce::Image imageOn;
    juce::Image imageOff;
    juce::String textOn;
    juce::String textOff;
    bool drawOnlyWhileDown = false;
    bool noImageFallback = false; // a missing picture draws nothing, not the other one

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    const juce::Image* pictureForState() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleImageButton)
};
