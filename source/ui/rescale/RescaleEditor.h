#pragma once

#include "ui/rescale/RescaleSurface.h"
#include "ui/toolkit/TeardownLock.h"

namespace zovRescale
{

/*  The editor the host holds: a thin wrapper whose only child is the scale surface, which
    owns the real editor. Its size changes only through the surface's steps; the host is
    never offered a resizable window. What a host asks of the editor about parameters is
    passed on to the real one. A host may destroy it on a thread of its own: the whole
    teardown, the surface and the real editor included, then runs under the message-
    manager lock, so that none of their timers fires into a part that is going.
*/
class Editor : private zovrin::ui::TeardownLock,
               public juce::AudioProcessorEditor,
               public juce::Timer
{
public:
    Editor (juce::AudioProcessor& processor, std::unique_ptr<juce::AudioProcessorEditor> contentEditor,
            const juce::String& productName, const juce::Font& rowFont);
    ~Editor() override;

    void resized() override;

    void setControlHighlight (ParameterControlHighlightInfo) override;
    int getControlParameterIndex (juce::Component&) override;
    bool supportsHostMIDIControllerPresence (bool hostMIDIControllerIsAvailable) override;

    void timerCallback() override;

    Surface& getSurface() noexcept { return surface; }
    juce::AudioProcessorEditor* getContentEditor() const;

private:
    Surface surface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};

} // namespace zovRescale
