#pragma once

#include "editor/presets/MenuCallOutBox.h"
#include "ui/toolkit/BarButton.h"
#include "ui/toolkit/ClockedAnimator.h"
#include "ui/toolkit/LookAndFeels.h"
#include "ui/toolkit/Typefaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <map>
#include <memory>

namespace korva::test
{

/*  Stands in for the editor where the preset browser and the slot menu hang: 512 x 528,
    with the header buttons where the editor has them and the editor's bookkeeping of
    the two open call-outs (holders, hover locks, dismissal), and the frame timer that
    ticks the call-outs' fades on its clock. */
class StandInEditor : public juce::Component,
                      public juce::ComponentListener,
                      private juce::Timer
{
public:
    StandInEditor()
    {
        setSize (512, 528);
        startTimer (16);

        for (auto* button : { &slotAButton, &slotBButton, &previousPresetButton, &presetDisplay, &nextPresetButton })
            addAndMakeVisible (*button);

        slotAButton.setBounds (20, 17, 40, 32);
        slotBButton.setBounds (64, 17, 40, 32);
        previousPresetButton.setBounds (134, 17, 24, 32);
        presetDisplay.setBounds (160, 17, 192, 32);
        nextPresetButton.setBounds (354, 17, 24, 32);
    }

    ~StandInEditor() override
    {
        stopTimer();
        isClosing = true;
        dismissPresetCallouts();
        dismissStateContextMenu();

        // As the editor does: a box still hanging from here is closed and let go.
        korva::presets::closeHangingCallouts (*this, this);
    }

    void dismissPresetCallouts()
    {
        korva::presets::closeCalloutNow (presetCalloutHolder.get(), this, &animator);
        presetCalloutHolder = nullptr;
        for (auto* button : headerButtons())
            button->getProperties().set ("menuHoverLock", false);
    }

    void dismissStateContextMenu()
    {
        auto* box = dynamic_cast<juce::CallOutBox*> (stateMenuHolder.get());
        stateMenuHolder = nullptr;
        if (box != nullptr)
            korva::presets::fadeOutCallout (*box, this, isClosing, animator);
    }

    void componentBeingDeleted (juce::Component& component) override
    {
        if (isClosing)
            return;
        if (presetCalloutHolder.get() == &component)
            presetCalloutHolder = nullptr;
        if (stateMenuHolder.get() == &component)
            stateMenuHolder = nullptr;
        ++boxesDeleted;
    }

    /** Runs a frame's work at once, as the timer does. */
    void timerCallback() override { animator.tick(); }

    std::array<BarButton*, 3> headerButtons() { return { &previousPresetButton, &presetDisplay, &nextPresetButton }; }

    BarButton slotAButton { "A", makeMontserratFont (16.0f) };
    BarButton slotBButton { "B", makeMontserratFont (16.0f) };
    BarButton previousPresetButton { "<", makeMontserratFont (16.0f) };
    BarButton presetDisplay { "Default", makeMontserratFont (16.0f) };
    BarButton nextPresetButton { ">", makeMontserratFont (16.0f) };

    std::shared_ptr<TransparentCalloutLookAndFeel> calloutLookAndFeel = getSharedCalloutLookAndFeel();
    std::map<juce::String, bool> expandedPresetCategories;
    juce::WeakReference<juce::Component> presetCalloutHolder, stateMenuHolder;
    bool isClosing = false;
    int boxesDeleted = 0;
    /** The fades' and delayed steps' time; tests may set it by hand. */
    zovrin::ui::MillisecondClock clock;
    zovrin::ui::ClockedAnimator animator { clock };
};

} // namespace korva::test
