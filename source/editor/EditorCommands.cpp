/*
 * Turns command ids and button clicks into changes of the processor and the editor. The two entry
 * points lean on each other: the next and previous preset commands go through buttonClicked, while
 * a click on the preset display goes through handleCommandMessage, so keys and mouse share one
 * path. Both do nothing once isClosing is set. After a slot switch or a change of the shortcuts
 * setting, the display is read back from the processor instead of being assumed from the request.
 */
#include "editor/PluginEditor.h"

#include "editor/SiteLinks.h"

namespace commands = korva::commands;

namespace
{
const juce::Colour shortcutOnFill { 0xffd368ac };
} // namespace

//==============================================================================
void KorvaAudioProcessorEditor::handleCommandMessage (int commandId)
{
    if (isClosing)
        return;

    switch (commandId)
    {
        case commands::toggleExtraControls:
        {
            // Setting the toggle state by code is silent here, so the panel has to be opened or
            // closed by the explicit call that follows.
            const bool open = ! header.extraControlsButton.getToggleState();
            header.extraControlsButton.setToggleState (open, juce::dontSendNotification);
            setExtraControlsOpen (open);
            break;
        }

        case commands::switchSlot:
            processorRef.switchToSlot (processorRef.isSlotAActive() ? KorvaAudioProcessor::SlotId::B
                                                                    : KorvaAudioProcessor::SlotId::A);
            afterSlotSwitch();
            break;

        case commands::toggleBypass:
            if (auto* bypass = processorRef.getParameterTree().getParameter (korva::params::bypassOn))
            {
                // The gesture pair lets the host record the change as one user edit. The value is
                // normalised, so anything below 0.5 becomes 1 and the rest becomes 0.
                bypass->beginChangeGesture();
                bypass->setValueNotifyingHost (bypass->getValue() < 0.5f ? 1.0f : 0.0f);
                bypass->endChangeGesture();
            }
            break;

        case commands::copySlotToOther:
            copyActiveSlotToOther();
            break;

        case commands::presetBrowser:
            // The guard decides from whether the callout is open now and from the time; on none,
            // the request leaves the browser as it is.
            switch (presetBrowserGuard.next (presetCalloutHolder != nullptr, panelClock()))
            {
                case commands::PresetBrowserToggleGuard::Action::close: dismissPresetCallouts(); break;
                case commands::PresetBrowserToggleGuard::Action::open: showPresetCalloutMenu(); break;
                case commands::PresetBrowserToggleGuard::Action::none: break;
            }
            break;

        case commands::nextPreset:
            // Sent as a click so that the button on the bar flashes for the command too.
            buttonClicked (&header.nextPresetButton);
            break;

        case commands::previousPreset:
            buttonClicked (&header.previousPresetButton);
            break;

        case commands::toggleTuningPanel:
            toggleTuningPanel();
            break;

        default:
            break;
    }
}

void KorvaAudioProcessorEditor::afterSlotSwitch()
{
    // The switch may not have happened (a failed load of the other slot): show the slot
    // the processor actually has active.
    showActiveSlot (processorRef.getSlotsView().activeSlot());
    updatePresetLabel();
}

void KorvaAudioProcessorEditor::copyActiveSlotToOther()
{
    // Read once, so that the source and the target of the copy come from the same answer.
    const auto active = processorRef.getSlotsView().activeSlot();
    bool copied = false;

    // An exception counts as a failed copy and must not leave the message handler.
    try
    {
        copied = processorRef.copySlot (active, korva::state::otherSlot (active));
    }
    catch (...)
    {
        copied = false;
    }

    // A failed copy changes nothing and so shows nothing: the pulse means "copied".
    if (! copied)
        return;

    const auto other = korva::state::otherSlot (shownSlot());
    selectStateSlot (other);
    moveSlotHighlight (korva::state::indexOf (other));
}

//==============================================================================
void KorvaAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (isClosing || button == nullptr)
        return;

    // The cast gives null for buttons that are not bar buttons, such as those of another type on a
    // panel, and these get no flash.
    if (auto* barButton = dynamic_cast<BarButton*> (button); barButton != nullptr && barButton != &header.presetDisplay)
        flashHighlightFrame (*barButton, 0.4f);

    if (button == &header.slotAButton || button == &header.slotBButton)
    {
        processorRef.switchToSlot (button == &header.slotAButton ? KorvaAudioProcessor::SlotId::A : KorvaAudioProcessor::SlotId::B);
        afterSlotSwitch();
    }
    else if (button == &header.previousPresetButton)
    {
        stepPreset (-1);
    }
    else if (button == &header.nextPresetButton)
    {
        stepPreset (+1);
    }
    else if (button == &header.presetDisplay)
    {
        handleCommandMessage (commands::presetBrowser);
    }
    else if (button == &infoPanel.manualButton)
    {
        korva::site::openManual();
    }
    else if (button == &infoPanel.websiteButton)
    {
        korva::site::openProductPage();
    }
    else if (button == &infoPanel.shortcutsButton)
    {
        // Passes the opposite of the present setting; updateShortcutsButton then asks the
        // processor again, so the button shows what really took effect.
        zovUiShortcuts::setUiShortcutsEnabled (processorRef.getUiShortcutsSwitch(), processorRef.wrapperType, "KORVA",
                                               ! processorRef.areUiShortcutsOn());
        updateShortcutsButton();
    }
    else if (button == &extraControlsPanel.limiterModeButton)
    {
        cycleChoiceParameter (processorRef.getParameterTree(), korva::params::limiterButton);
        updateLimiterButton();
    }
    else if (button == &extraControlsPanel.channelModeButton)
    {
        // The click itself toggles "channelMode" through the attachment; restyle after it.
        juce::Component::SafePointer<KorvaAudioProcessorEditor> self (this);
        juce::MessageManager::callAsync ([self]
                                         {
            if (self != nullptr && ! self->isClosing)
                self->updateChannelModeButton(); });
    }
}

void KorvaAudioProcessorEditor::stepPreset (int step)
{
    // The list is built on the first step that needs it.
    if (! presetListBuilt)
        rebuildPresetList();

    // An empty list must stop here: front() would be invalid and the modulo below would divide by
    // zero.
    if (presetManager == nullptr || presetList.empty())
        return;

    // The id as it stands: "User/Lead " is the preset listed after "User/Lead".
    auto id = processorRef.getSlotsView().presetId (shownSlot());
    // Trimming serves only the test for a blank id. With no preset named, stepping starts at the
    // first entry, so a step forward loads the second.
    if (id.trim().isEmpty())
        id = presetList.front().id;

    // The exact id first: two presets whose names differ only in case can both be listed.
    const int index = korva::presets::findPresetIndex (presetList, id);
    const int n = (int) presetList.size();
    // An id that is not in the list gives a negative index and is treated as the first entry.
    const int from = juce::jmax (index, 0);
    // Wraps at both ends: with 5 presets, next from 4 is 5 % 5 = 0 and previous from 0 is (0 - 1 +
    // 5) % 5 = 4. Without the added n, -1 % 5 would stay -1 in C++ and index far outside the list.
    const int to = step > 0 ? (from + 1) % n : (from - 1 + n) % n;

    loadPresetByName (presetList[(size_t) to].id);
}

void KorvaAudioProcessorEditor::cycleChoiceParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    auto* parameter = state.getParameter (id);
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    float current = 0.0f;

    // A choice parameter gives its index directly; for other types the normalised value is
    // converted back to the parameter's own range.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        current = (float) choice->getIndex();
    else
        current = range.convertFrom0to1 (parameter->getValue());

    // Assumes three choices, 0 to 2. The cycle runs 0, 1, 2 and back: at 2, 2 + 1 is not below 3,
    // so next is 2 - 2 = 0.
    const int index = juce::jlimit (0, 2, juce::roundToInt (current));
    const int next = index + 1 < 3 ? index + 1 : index - 2;
    // The host takes values from 0 to 1: on a linear range of 0 to 2, index 1 is sent as 0.5.
    const auto normalised = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 ((float) next));

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
}

void KorvaAudioProcessorEditor::updateShortcutsButton()
{
    const bool on = processorRef.areUiShortcutsOn();
    // Silent, because this only shows the setting and must not act as another click.
    infoPanel.shortcutsButton.setToggleState (on, juce::dontSendNotification);

    const auto colours = on ? std::pair { shortcutOnFill, juce::Colour (0xffffffff) } : headerToggleColours (false, false);
    infoPanel.shortcutsButton.customFillColour = colours.first;
    infoPanel.shortcutsButton.customTextColour = colours.second;
    infoPanel.shortcutsButton.useCustomColours = true;
    infoPanel.shortcutsButton.repaint();
}
