#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zovrin::ui
{

/*  A dialog's message: wrapped and centred, vertically centred when it fits, and
    scrolled with its own thin scroll bar (and the wheel) when it does not. The 14 px on
    the right are kept free for the scroll bar.
*/
class ModalMessageLabel : public juce::Label,
                          public juce::ScrollBar::Listener
{
public:
    ModalMessageLabel();
    ~ModalMessageLabel() override;

    juce::TextLayout textLayout; // rebuilt on every resized
    juce::ScrollBar scrollBar { true };

    static constexpr int scrollBarStrip = 14;
    static constexpr int scrollBarWidth = 10;
    static constexpr double smoothWheelStep = 512.0;
    static constexpr double notchedWheelStep = 140.0;

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;
    void colourChanged() override;

protected:
    void textWasChanged() override;

private:
    float lineWidth() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalMessageLabel)
};

} // namespace zovrin::ui
